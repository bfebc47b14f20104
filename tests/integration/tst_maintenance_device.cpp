/*
 * Drives the maintenance operations (erase, unbrick, clock check and satellite teach) against the
 * emulated logger of a DeviceFixture. Each test connects through connectTo, then calls an
 * operation's But_*_Click with the fixture's context. It checks the bytes the fixture saw written,
 * the texts of the prompts shown and the log lines. Yes/no questions are answered from the queued
 * answers of the scripted prompts. Every operation that finishes must leave the link's idle
 * polling switched back on.
 */
#include "fakes/testenv.h"
#include "operations/controlmodel.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "fakes/scriptedtransport.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/maintenance.h"

#include <QRegularExpression>
#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {
// Stops the shell's own settings read after connecting. Prompts and written bytes are cleared, so
// each test sees only what its operation does.
void connectTo(DeviceFixture &f)
{
    f.shell.onReadSettings = [] {};
    But_Connect_Click(f.ctx);
    QVERIFY(f.ctx.logger.connected);
    f.prompts.clear();
    f.written.clear();
}
} // namespace

class TestMaintenanceDevice : public QObject
{
    Q_OBJECT
private slots:
    // eraseMs is how long the emulator takes to erase, and attempts is how many TXER commands go
    // out. "done at once" and "never" each cost a second attempt. Batch runs skip the question and
    // the success box, but a failure is still shown.
    void erase_data()
    {
        QTest::addColumn<int>("eraseMs");
        QTest::addColumn<bool>("replyLost");
        QTest::addColumn<int>("batch");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastLog");
        QTest::newRow("done after 10 s") << 10000 << false << 0 << 1 << "Data successfully erased."
                                         << "Data erased successfully";
        QTest::newRow("done at once") << 0 << false << 0 << 2
                                      << "Erase time very short, check that memory is actually erased."
                                      << "Data erase failed";
        QTest::newRow("never") << 100000000 << true << 0 << 2
                               << "Positive response missing. Check device and connection." << "Data erase failed";
        QTest::newRow("batch run: no question, no success box") << 10000 << false << 2 << 1 << ""
                                                                << "Data erased successfully";
        QTest::newRow("batch run: failures still shown") << 0 << false << 2 << 2
                                                         << "Erase time very short, check that memory is actually erased."
                                                         << "Data erase failed";
    }
    void erase()
    {
        QFETCH(int, eraseMs);
        QFETCH(bool, replyLost);
        QFETCH(int, batch);
        QFETCH(int, attempts);
        QFETCH(QString, message);
        QFETCH(QString, lastLog);
        emu::LoggerConfig cfg;
        cfg.eraseMs = eraseMs;
        // The "never" row puts TXER among the emulator's late commands with -1, so the success
        // reply never arrives.
        if (replyLost)
            cfg.lateCommands.insert("TXER", -1);
        DeviceFixture f(cfg);
        TROVIK_CHECKED(connectTo(f));
        // The row's batch value is turned into a BatchState before the operation runs.
        f.ctx.batch_state = BatchState(batch);
        f.prompts.answers.enqueue(true);
        const EraseRun erase = But_EraseData_Click(f.ctx);
        QCOMPARE(f.written.count("TXER\r\n"), attempts);
        QStringList expected;
        // Batch value 2 is the row where no confirmation is asked.
        if (batch != 2)
            expected << "Are you sure you want to erase the data in the device?";
        if (!message.isEmpty())
            expected << message;
        QCOMPARE(f.prompts.texts(), expected);
        if (!message.isEmpty()) {
            const auto &box = f.prompts.shown.last();
            // Success is taken from the expected last log line, which also decides the expected
            // box title and icon.
            const bool ok = lastLog == "Data erased successfully";
            QCOMPARE(box.title, ok ? QString("Success!") : QString("Problem occured"));
            QCOMPARE(box.icon, ok ? Prompts::Icon::Information : Prompts::Icon::Error);
        }
        QCOMPARE(erase.endedWell(), lastLog == "Data erased successfully");
        // Each attempt logs one "Data erase start", so this count must equal the TXER count.
        QCOMPARE(f.logText().count("Data erase start"), attempts);
        // The status line after it may repeat a query the erasing logger leaves unanswered.
        QStringList events = f.logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Drops the status line's repeated queries, so the last remaining line is the erase's own
        // result.
        events.removeIf([](const QString &line) { return line.contains(QLatin1String(": Repeating ")); });
        QVERIFY2(!events.isEmpty() && events.last().endsWith(lastLog), qPrintable(events.join(QLatin1Char('\n'))));
        QVERIFY(f.link->idle_poll);
    }

    // Declining the question sends no TXER and still counts as ending well.
    void eraseAnsweredNo()
    {
        DeviceFixture f(emu::LoggerConfig{});
        TROVIK_CHECKED(connectTo(f));
        f.prompts.answers.enqueue(false);
        const EraseRun erase = But_EraseData_Click(f.ctx);
        QVERIFY(!f.written.contains("TXER"));
        QVERIFY(erase.endedWell());
    }

    // Only versions 3.0, 3.4, 3.6 and 6.2 send a command; 2.9, 3.1 and 3.5 send nothing and show
    // no prompt.
    void unbrickByVersion_data()
    {
        QTest::addColumn<QString>("sw");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("2.9") << "2.9" << QByteArray();
        QTest::newRow("3.0") << "3.0" << QByteArray("TW02AF00\r\n");
        QTest::newRow("3.1") << "3.1" << QByteArray();
        QTest::newRow("3.4") << "3.4" << QByteArray("TW02B600\r\n");
        QTest::newRow("3.5") << "3.5" << QByteArray();
        QTest::newRow("3.6") << "3.6" << QByteArray("RST\r\n");
        QTest::newRow("6.2") << "6.2" << QByteArray("RST\r\n");
    }
    void unbrickByVersion()
    {
        QFETCH(QString, sw);
        QFETCH(QByteArray, command);
        // Only the answered path is tested here: real time costs nothing (the
        // wait ends with the reply) and keeps a busy machine from turning the
        // reply into a time-out.
        DeviceFixture f(emu::LoggerConfig{}, 1.0);
        TROVIK_CHECKED(connectTo(f));
        // The command is chosen from the version text shown in Text_SW, so setting it here
        // overrides the connected logger's version.
        f.main.setText("Text_SW", sw);
        But_Unbrick_Click(f.ctx);
        QCOMPARE(f.written, command);
        // The "Done!" message appears only when a command was sent.
        QCOMPARE(f.prompts.texts(),
                 command.isEmpty() ? QStringList() : QStringList{"Done! Disconnect device, unplug and reconnect."});
    }

    // The final capture is the computer's year in the logger's own year count.
    void checkTimeTexts_data()
    {
        QTest::addColumn<int>("software");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("3.0: slots and years since 2000")
            << 30 << "^Device time: \\d+h,  \\d+d,  \\d+m,  \\d+a\r\nComputer time: \\d+t,  \\d+h,  \\d+d,  \\d+m,  (\\d+)a$";
        QTest::newRow("6.2: seconds to years since 2015")
            << 62 << "^Device time: \\d+s,  \\d+m,  \\d+h,  \\d+d,  \\d+m,  \\d+a\r\nComputer time: \\d+s,  \\d+m,  \\d+h,  \\d+d,  \\d+m,  (\\d+)a$";
    }
    void checkTimeTexts()
    {
        QFETCH(int, software);
        QFETCH(QString, pattern);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = software;
        DeviceFixture f(cfg);
        TROVIK_CHECKED(connectTo(f));
        const ClockComparison compared = But_Check_Time_Click(f.ctx);
        QVERIFY(compared.made);
        // Software below 31 gives the hours-only form, so row 30 expects true and row 62 expects
        // false.
        QCOMPARE(compared.hoursOnly, software < 31);
        QCOMPARE(f.prompts.shown.size(), 1);
        const QString text = f.prompts.shown[0].text;
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const int year = QDateTime::currentDateTimeUtc().date().year();
        // In a year Y the capture must be Y - 2000 for software 30 and Y - 2015 for software 62.
        QCOMPARE(m.captured(1).toInt(), software < 31 ? year - 2000 : year - 2015);
        QVERIFY(f.link->idle_poll);
    }

    void checkTimeWithoutAnswerShowsNothing_data()
    {
        QTest::addColumn<bool>("cutOff");
        QTest::newRow("never answered") << false;
        QTest::newRow("reply without its line end") << true;
    }
    void checkTimeWithoutAnswerShowsNothing()
    {
        // A timed-out RDTM is no device time: no stale one shown, and no
        // re-parse of whatever part of a reply is in the buffer.
        QFETCH(bool, cutOff);
        emu::LoggerConfig cfg;
        DeviceFixture f(cfg);
        TROVIK_CHECKED(connectTo(f));
        // Makes a successful reading first, so a stale device time exists that must not be shown
        // later.
        QVERIFY(f.queries->read_datetime().toDouble() > 0); // an earlier reading
        // The scripted transport answers RDTM only in the cut-off row, and then only with a reply
        // that lacks its line end; the other row gets no reply at all.
        auto port = std::make_unique<test::ScriptedTransport>();
        if (cutOff)
            port->expect("RDTM", "TIME: 5,4,3,2,1,10a");
        f.link->setTransport(std::move(port));
        QVERIFY(f.link->openPort());
        // The comparison is not made, no prompt appears, and polling is back on.
        QVERIFY(!But_Check_Time_Click(f.ctx).made);
        QVERIFY(f.prompts.shown.isEmpty());
        QVERIFY(f.link->idle_poll);
    }

    // Answering yes sends GPO first, shows the "please disconnect" message as the second prompt
    // and leaves the logger disconnected. A separate fixture answering no writes nothing and stays
    // connected.
    void satelliteTeachDisconnects()
    {
        DeviceFixture f(emu::LoggerConfig{});
        TROVIK_CHECKED(connectTo(f));
        f.prompts.answers.enqueue(true);
        But_GPS_Click(f.ctx);
        QVERIFY(f.written.startsWith("GPO\r\n"));
        QCOMPARE(f.prompts.texts().value(1), QString("GPS aqcuisition enabled, please disconnect device."));
        QCOMPARE(f.prompts.shown[0].title, QString("GPS Activation"));
        QVERIFY(!f.ctx.logger.connected);

        DeviceFixture g(emu::LoggerConfig{});
        TROVIK_CHECKED(connectTo(g));
        g.prompts.answers.enqueue(false);
        But_GPS_Click(g.ctx);
        QVERIFY(g.written.isEmpty());
        QVERIFY(g.ctx.logger.connected);
    }
};

// A console-only application is enough; the prompts are scripted.
QTEST_GUILESS_MAIN(TestMaintenanceDevice)
#include "tst_maintenance_device.moc"
