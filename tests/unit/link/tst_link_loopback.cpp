/*
 * Runs DeviceLink and DeviceQueries against the virtual logger through LoopbackTransport, with
 * replies arriving only through the event loop after line time. The queries read the id, software
 * version, settings memory, voltage, memory and clock, once at real pace and once at 0.1. cleanup
 * resets the pace to 1.0 after each test so a scaled row leaves nothing behind.
 */
#include "operations/programpace.h"
#include "fakes/loopbacklogger.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "demo/loopbacktransport.h"
#include "settings/settingsimage.h"
#include "virtuallogger.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;

class TestLinkLoopback : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { setProgramPace(Pace(1.0)); }

    void deliveredThroughTheEventLoop()
    {
        LoopbackTransport t(LoopbackTransport::makeLogger({}));
        QVERIFY(t.open());
        QSignalSpy spy(&t, &Transport::received);
        // The line time runs from the write on.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(t.write("VCC\r\n"));
        // write returns before any reply exists: no signal has fired and nothing can be read yet.
        QVERIFY(spy.isEmpty());
        QVERIFY(t.readAll().isEmpty());
        QByteArray got;
        // Replies arrive in pieces, so they are gathered until the TRDY line or until 2 s have
        // passed.
        while (!got.endsWith("TRDY\r\n") && clock.elapsed() < 2000) {
            QVERIFY(spy.wait(1000));
            got += t.readAll();
        }
        QCOMPARE(got, QByteArray("Bat:200\r\nTRDY\r\n"));
        // 5 bytes out, 15 back at 9600 baud: about 21 ms of line time.
        QVERIFY2(clock.elapsed() >= 18, qPrintable(QString::number(clock.elapsed())));
    }

    void queriesAgainstTheLogger_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("real time") << 1.0;
        QTest::newRow("scaled") << 0.1;
    }
    void queriesAgainstTheLogger()
    {
        QFETCH(double, scale);
        // The same queries run at full and at a tenth of program pace.
        setProgramPace(Pace(scale));
        emu::LoggerConfig c;
        c.softwareVersion = 39;
        c.serial = 1234;
        c.name = "Loop";
        test::LoopbackLogger rig(c, QStringLiteral("1"));
        auto logger = rig.logger;
        DeviceLink &link = rig.link;
        QVERIFY(link.isOpen());
        link.idle_poll = false;
        DeviceQueries &q = rig.queries;
        QVERIFY(q.Device_ID());
        // A software version of 39 shows as 3.9.
        QCOMPARE(q.softwareText(), QStringLiteral("3.9"));
        SettingsImage image;
        QVERIFY(q.read_settings_memory(image));
        // Each settings image, from index 1, must match 64 bytes of logger memory. image_b and
        // image_c come from the addresses shown here.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&image.image_a[1]), 64), logger->memory(0x1000, 64));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&image.image_b[1]), 64), logger->memory(0x1080, 64));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&image.image_c[1]), 64), logger->memory(0x1040, 64));
        QCOMPARE(q.read_voltage(), QStringLiteral("3.9"));
        QVERIFY(!q.read_mem().isEmpty());
        QCOMPARE(q.mem_total, 4 * 4096);
        // The logger clock must be within 5 seconds of pc_seconds.
        QVERIFY(qAbs(q.read_datetime().toDouble() - double(q.pc_seconds)) < 5);
    }
};

QTEST_GUILESS_MAIN(TestLinkLoopback)
#include "tst_link_loopback.moc"
