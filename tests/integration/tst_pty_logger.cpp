/*
 * Runs the built virtual logger as a child process and reads the pseudo-terminal path it prints as
 * its first line. The tests then drive that logger through a DeviceLink over the real
 * SerialTransport. An in-process VirtualLogger made from the same options supplies the bytes each
 * reply must match. The tests run in their declared order and share the one process, so
 * bootloaderBytes comes last because it leaves the logger in its bootloader.
 */
#include "common/textnum.h"
#include "common/waits.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "settings/settingsimage.h"
#include "virtuallogger.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace trovik;

namespace {
// Sets a memory of 2, which gives a total of 2 * 4096 pages, and a battery of 3.70, which
// read_voltage reports as "3.7".
const QStringList kOptions{"--sw", "62", "--serial", "777", "--name", "PTY Test", "--positions", "80",
                           "--memory", "2", "--battery", "3.70"};
}

// The real serial port against the virtual logger on a pseudo-terminal:
// termios, baud changes and chunked delivery as a USB adapter would give them.
class TestPtyLogger : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#if !defined(Q_OS_UNIX)
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        // Fails with a clear message when the emulator executable has not been built.
        const QString exe = QStringLiteral(TROVIK_BINARY_DIR) + QStringLiteral("/emulator/trovik-virtual-logger");
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(exe + " is not built"));
        m_logger.start(exe, kOptions);
        QVERIFY(m_logger.waitForStarted(5000));
        QVERIFY(m_logger.waitForReadyRead(5000));
        // The first line the child prints is the device path, which is checked to lie under /dev/.
        m_path = QString::fromLocal8Bit(m_logger.readLine()).trimmed();
        QVERIFY2(m_path.startsWith(QLatin1String("/dev/")), qPrintable(m_path));
        // The same configuration in-process gives the expected bytes.
        emu::LoggerConfig c;
        QString error;
        QVERIFY(emu::LoggerConfig::fromArguments(kOptions, c, &error));
        m_expected = std::make_unique<emu::VirtualLogger>(c);
    }

    void cleanupTestCase()
    {
        // Killed rather than asked to quit, because the last test leaves it in its bootloader.
        m_logger.kill();
        m_logger.waitForFinished(3000);
    }

    void queriesAndSettingsAt9600()
    {
        DeviceLink link([] { return QStringLiteral("1"); });
        link.setTransport(std::make_unique<SerialTransport>(m_path));
        QVERIFY2(link.openPort(), qPrintable(link.portError()));
        // Polling is switched off so no status query mixes into the exchanges below.
        link.idle_poll = false;
        DeviceQueries q(link);
        QVERIFY(q.Device_ID());
        // Compares only the first six identity bytes with the expected logger's.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(q.id_bytes.data()), 6), m_expected->identityBytes().left(6));
        QCOMPARE(q.softwareText(), QStringLiteral("6.2"));
        QCOMPARE(q.memoryMegabytes(), 2);
        QCOMPARE(q.read_voltage(), QStringLiteral("3.7"));
        QCOMPARE(q.read_mem(), DeviceQueries::memPercentText(m_expected->data().usedPages(), 2 * 4096));
        QCOMPARE(q.mem_used, m_expected->data().usedPages());
        QCOMPARE(q.mem_total, 2 * 4096);
        const QString seconds = q.read_datetime();
        // The device clock may differ from the computer's by at most 2 s.
        QVERIFY2(qAbs(seconds.toDouble() - double(q.pc_seconds)) <= 2, qPrintable(seconds));
        SettingsImage image;
        link.idle_poll = false; // the status commands above turned it back on
        QVERIFY(q.read_settings_memory(image));
        // Copies 64 bytes starting at element 1 of a block, skipping its first element.
        auto bytes = [](const SettingsImage::Block &b) { return QByteArray(reinterpret_cast<const char *>(&b[1]), 64); };
        // Image a is expected from address 0x1000, image b from 0x1080 and image c from 0x1040.
        QCOMPARE(bytes(image.image_a), m_expected->memory(0x1000, 64));
        QCOMPARE(bytes(image.image_b), m_expected->memory(0x1080, 64));
        QCOMPARE(bytes(image.image_c), m_expected->memory(0x1040, 64));
        QVERIFY(link.closePort());
    }

    // Follows the speed change step by step. The logger announces 115200 at the old speed, ignores
    // a query sent at 9600, and answers BDOK with TRDY once the local side has switched as well.
    void pageAt115200()
    {
        DeviceLink link([] { return QStringLiteral("1"); });
        link.setTransport(std::make_unique<SerialTransport>(m_path));
        QVERIFY2(link.openPort(), qPrintable(link.portError()));
        link.idle_poll = false;
        // Raise the speed the way the download does, with short pauses.
        link.clearReceived();
        link.send_command("BDH3\r\n");
        QCOMPARE(link.wait_reply(), 1);
        QVERIFY(link.received().contains("BAUD 115200"));
        // At the old speed the logger hears garbage and says nothing useful.
        QVERIFY(link.setLineSettings(QStringLiteral("9600,N,8,1")));
        link.clearReceived();
        link.setTickMs(40); // this one times out; keep it short
        link.send_command("VCC\r\n");
        link.wait_reply();
        link.setTickMs(DeviceLink::kDefaultTickMs);
        QVERIFY(!link.received().contains("Bat:"));
        QVERIFY(link.setLineSettings(QStringLiteral("115200,N,8,1")));
        link.clearReceived();
        link.send_command("BDOK\r\n");
        QCOMPARE(link.wait_reply(), 1);
        QVERIFY(link.received().contains("TRDY"));

        // Each page frame is the page address and a colon, then each record in angle brackets with
        // its XOR check byte and "XX", then a line end and TRDY.
        const int per = m_expected->data().recordsPerPage();
        for (int page : {0, 3}) {
            link.clearReceived();
            const QByteArray address = hexAddress(page).toLatin1();
            link.send_command("XB" + address + "\r\n");
            QCOMPARE(link.wait_page(), 1);
            QByteArray expected = address + ":";
            for (int r = 0; r < per; ++r) {
                const QByteArray data = m_expected->data().record(page * per + r);
                expected += "<" + data + char(xor_crc(data)) + ">XX";
            }
            QCOMPARE(link.received(), expected + "\r\nTRDY\r\n");
        }

        link.clearReceived();
        link.send_command("BDLO\r\n");
        QCOMPARE(link.wait_reply(), 1);
        // A short pause before the local side goes back to 9600.
        wait_seconds(0.05, link.pace());
        QVERIFY(link.setLineSettings(QStringLiteral("9600,N,8,1")));
        link.clearReceived();
        link.send_command("VCC\r\n");
        QCOMPARE(link.wait_reply(), 1);
        // Back at 9600, the battery query is answered again.
        QVERIFY(link.received().startsWith("Bat:189"));
    }

    // Last: it leaves the logger in its bootloader. Raw bytes 0..255 pass unchanged.
    void bootloaderBytes()
    {
        DeviceLink link([] { return QStringLiteral("1"); });
        link.setTransport(std::make_unique<SerialTransport>(m_path));
        QVERIFY2(link.openPort(), qPrintable(link.portError()));
        link.idle_poll = false;
        link.clearReceived();
        // PRG is answered with "OK?", and POK must then give exactly "ER".
        link.send_command("PRG\r\n");
        QCOMPARE(link.wait_reply(), 1);
        QVERIFY(link.received().contains("OK?"));
        link.clearReceived();
        link.send_command("POK\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(link.received().contains("R"), 3000);
        QCOMPARE(link.received(), QByteArray("ER"));
        // Each pair is sent as two separate writes; the pair 0x80 0x80 must be answered with "F"
        // and the other pairs with "P".
        for (const QByteArray &pair : {QByteArray("\xC8\x37"), QByteArray("\x80\x80"), QByteArray("\x00\xFF", 2)}) {
            link.clearReceived();
            QVERIFY(link.writeRaw(pair.left(1)));
            QVERIFY(link.writeRaw(pair.mid(1)));
            QTRY_VERIFY_WITH_TIMEOUT(link.received().size() >= 1, 2000);
            QCOMPARE(link.received().left(1), QByteArray(pair == "\x80\x80" ? "F" : "P"));
        }
    }

private:
    // The emulator child process, running from initTestCase until cleanupTestCase.
    QProcess m_logger;
    QString m_path;
    // The in-process logger with the child's configuration, used only for expected bytes.
    std::unique_ptr<emu::VirtualLogger> m_expected;
};

// A console-only application; the serial port needs no GUI.
QTEST_GUILESS_MAIN(TestPtyLogger)
#include "tst_pty_logger.moc"
