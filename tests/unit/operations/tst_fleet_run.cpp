// Batch Mode on several ports at once, in process: one virtual logger per
// port, each with its own fault, all served by one run at the same time.
#include "operations/controlmodel.h"
#include "operations/programpace.h"
#include "operations/controls/mainwindowcontrols.h"
#include "demo/loopbacktransport.h"
#include "fakes/testenv.h"
#include "loggerconfig.h"
#include "operations/batchrun.h"
#include "operations/fleetrun.h"
#include "operations/settingsfileform.h"
#include "settings/settingsfile.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"
#include "virtuallogger.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;
using State = FleetRow::State;
using Detail = FleetRow::Detail;

namespace {

// A small virtual logger: 1 MB of memory, 60 positions and an eraseMs of 4000. A config with
// eraseMs 0 ends the erase step as EraseTooShort.
emu::LoggerConfig fleetLogger(int serial, const char *name)
{
    emu::LoggerConfig c;
    c.serial = quint16(serial);
    c.name = name;
    c.memoryMegabytes = 1;
    c.positions = 60;
    c.eraseMs = 4000;
    return c;
}

// The defaults of a fresh window, as a settings file; or with the scheduler
// on and not one hour chosen.
QByteArray defaultSettingsFile(bool emptyScheduler = false)
{
    // Builds the main window's controls, loads their defaults for today's UTC date and saves them
    // in settings-file form. With emptyScheduler, the scheduler box is ticked while every hour
    // caption is "-", which prepare() refuses.
    ControlModel main(QStringLiteral("hauptform"));
    defineMainWindowControls(main);
    SettingsModel settings(main);
    settings.load_defaults(false, QDateTime::currentDateTimeUtc().date());
    if (emptyScheduler) {
        main.setValue("Check_Schedul", 1);
        WeeklyScheduler::setAllCaptions(main, "-");
    }
    return SettingsFileForm::save(settings);
}

// One virtual logger per port name, plus run options with every batch step on and files named by
// serial and name.
struct Fleet {
    QHash<QString, std::shared_ptr<emu::VirtualLogger>> loggers;
    FleetOptions options;

    explicit Fleet(const QString &folder)
    {
        options.batch.connect = options.batch.readData = options.batch.eraseData = true;
        options.batch.writeSettings = options.batch.disconnect = true;
        options.batch.folder = folder + QLatin1Char('/');
        options.batch.suffix = QStringLiteral(".csv");
        options.batch.addSerial = options.batch.addName = true;
        options.read.usedMemoryOnly = true;
        options.read.speedIndex = 2;
        options.appFolder = folder;
        options.settingsFile = defaultSettingsFile();
        // The factory looks the port up in loggers only when the run asks for a transport, so a
        // logger added or moved after construction is still found. An unknown port gets nullptr,
        // which the run shows as NoPort.
        options.transport = [this](const QString &port) -> std::unique_ptr<Transport> {
            const auto it = loggers.find(port);
            if (it == loggers.end())
                return nullptr;
            return std::make_unique<LoopbackTransport>(*it);
        };
    }
    void add(const QString &port, const emu::LoggerConfig &config)
    {
        loggers.insert(port, LoopbackTransport::makeLogger(config));
    }
    // Reads the two bytes at 0x1004 of the logger's memory, high byte first: bytes 0x07 and 0xD2
    // give 7*256+210 = 2002.
    int serialIn(const QString &port) const
    {
        const QByteArray b = loggers[port]->memory(0x1004, 2);
        return quint8(b[0]) * 256 + quint8(b[1]);
    }
};

// Runs the ports to their end.
QList<FleetRow> runAll(FleetRun &run, const QStringList &ports)
{
    // The spy exists before start() so that an idle emitted during start() is not missed; only
    // when none came does it wait, for up to 60 s.
    QSignalSpy idle(&run, &FleetRun::idle);
    run.start(ports);
    if (idle.isEmpty())
        idle.wait(60000);
    return run.rows();
}

// Returns a pointer into rows, valid only while that list lives, or null when no row has that
// port.
const FleetRow *rowOf(const QList<FleetRow> &rows, const QString &port)
{
    for (const FleetRow &r : rows)
        if (r.port == port)
            return &r;
    return nullptr;
}

} // namespace

class TestFleetRun : public QObject
{
    Q_OBJECT
    QString m_folder;

private slots:
    // Each test sets the program pace to 0.05 and gets a fresh folder; cleanup puts the pace back
    // to 1.0 for the tests that follow.
    void init()
    {
        setProgramPace(Pace(0.05));
        m_folder = test::freshAppFolder(QStringLiteral("fleet"));
    }
    void cleanup() { setProgramPace(Pace(1.0)); }

    // Each port's steps end as its logger lets them; a failing logger ends
    // only its own row, and every row is one line of the report.
    void stepsByOutcome()
    {
        // Five loggers with one fault each, two good ones, and the port G-none with nothing behind
        // it. The ports are started in reverse name order.
        Fleet f(m_folder);
        f.add("A-good", fleetLogger(801, "Good"));
        emu::LoggerConfig silent = fleetLogger(802, "Silent");
        // With this entry the logger gives no answer, so its row fails at Connect with NoAnswer.
        silent.lateCommands.insert("*", -1);
        f.add("B-silent", silent);
        emu::LoggerConfig shortErase = fleetLogger(803, "Short");
        shortErase.eraseMs = 0;
        f.add("C-short-erase", shortErase);
        emu::LoggerConfig nok = fleetLogger(804, "Nok");
        nok.nokWriteAddress = 0x10BF; // the last byte of block B
        f.add("D-write-nok", nok);
        emu::LoggerConfig flipped = fleetLogger(805, "Flip");
        flipped.badWriteAddress = 0x1010;
        f.add("E-write-flipped", flipped);
        f.add("F-good", fleetLogger(806, "Other"));
        // No logger behind this one.
        FleetRun run(f.options);
        QString problem;
        QVERIFY2(run.prepare(&problem), qPrintable(problem));
        const QStringList ports{"F-good", "E-write-flipped", "D-write-nok", "C-short-erase", "B-silent", "A-good",
                                "G-none"};
        const QList<FleetRow> rows = runAll(run, ports);
        QCOMPARE(rows.size(), 7);

        // The five steps run in the order connect, read, erase, write settings, disconnect. After
        // a failed step, every later step in that row is Skipped.
        const State D = State::Done, F = State::Failed, S = State::Skipped;
        struct Expect {
            const char *port;
            std::array<State, 5> steps;
            Detail detail;
        };
        const Expect table[] = {
            {"A-good", {D, D, D, D, D}, Detail::None},
            {"B-silent", {F, S, S, S, S}, Detail::NoAnswer},
            {"C-short-erase", {D, D, F, S, S}, Detail::EraseTooShort},
            {"D-write-nok", {D, D, D, F, S}, Detail::WriteNoAnswer},
            {"E-write-flipped", {D, D, D, F, S}, Detail::CompareMismatch},
            {"F-good", {D, D, D, D, D}, Detail::None},
            {"G-none", {F, S, S, S, S}, Detail::NoPort},
        };
        for (const Expect &e : table) {
            const FleetRow *r = rowOf(rows, QLatin1String(e.port));
            QVERIFY2(r, e.port);
            QVERIFY2(r->finished, e.port);
            for (int i = 0; i < 5; ++i)
                QVERIFY2(r->steps[i] == e.steps[i],
                         qPrintable(QStringLiteral("%1 step %2: %3").arg(e.port).arg(i).arg(FleetText::state(r->steps[i]))));
            QVERIFY2(r->detail == e.detail, qPrintable(QLatin1String(e.port) + ": " + FleetText::detail(*r)));
            // In this table, failed() holds exactly for the rows that carry a detail.
            QCOMPARE(r->failed(), e.detail != Detail::None);
        }

        // Files are named after each logger, whatever the port.
        const FleetRow *good = rowOf(rows, "A-good");
        // The data file takes the logger's serial and name (801_Good_), not the port name.
        QVERIFY2(QFileInfo(good->file).fileName().startsWith("801_Good_"), qPrintable(good->file));
        QVERIFY(good->records > 0);
        QVERIFY(good->read.pages > 0);
        // A settings digest of 64 hex characters exists only where settings were written; the row
        // whose write failed has none.
        QCOMPARE(good->settingsSha256.size(), 64);
        QVERIFY(rowOf(rows, "D-write-nok")->settingsSha256.isEmpty());
        // [?] stands where the serial is unknown because the logger never answered.
        QCOMPARE(FleetText::stepLine(*rowOf(rows, "B-silent"), BatchRun::Connect),
                 QStringLiteral("B-silent [?] Connect: Failed (no answer from the logger)"));
        QCOMPARE(FleetText::stepLine(*good, BatchRun::ReadData), QStringLiteral("A-good [801] Read Data: Done"));

        // The report: a header and one line per logger.
        QFile report(run.reportPath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(report.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // A header plus seven lines: G-none, with no logger at all, still gets its line.
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines[0].endsWith(",pages,serial_written,settings_sha256,outcome"));
        const QString goodLine = *std::find_if(lines.begin(), lines.end(), [](const QString &l) {
            return l.contains(",A-good,");
        });
        QVERIFY2(goodLine.contains(",A-good,801,Good,6.2,Done,Done,Done,Done,Done,"), qPrintable(goodLine));
        // The line ends with pages, an empty serial_written (this run sets no firstSerial), the
        // digest and the outcome.
        QVERIFY2(goodLine.endsWith(QStringLiteral(",%1,,%2,Done").arg(good->read.pages).arg(good->settingsSha256)),
                 qPrintable(goodLine));
    }

    // Serial numbers go out by port name, one each, also to a logger whose
    // write fails; a logger that never answered still uses up its number.
    void serialsInPortOrder()
    {
        // Numbers from firstSerial 2000 go out in port-name order p1 to p4, whatever the start
        // order p4, p2, p3, p1. p1's write fails and p2 never answers, yet each keeps its number,
        // so nextSerial ends at 2004.
        Fleet f(m_folder);
        f.options.batch.readData = f.options.batch.eraseData = false;
        f.options.firstSerial = 2000;
        f.add("p3", fleetLogger(13, "Three"));
        emu::LoggerConfig nok = fleetLogger(11, "One");
        nok.nokWriteAddress = 0x1010;
        f.add("p1", nok);
        emu::LoggerConfig silent = fleetLogger(12, "Two");
        silent.lateCommands.insert("*", -1);
        f.add("p2", silent);
        f.add("p4", fleetLogger(14, "Four"));
        FleetRun run(f.options);
        const QList<FleetRow> rows = runAll(run, {"p4", "p2", "p3", "p1"});
        QCOMPARE(rowOf(rows, "p1")->serialToWrite, 2000);
        QCOMPARE(rowOf(rows, "p2")->serialToWrite, 2001);
        QCOMPARE(rowOf(rows, "p3")->serialToWrite, 2002);
        QCOMPARE(rowOf(rows, "p4")->serialToWrite, 2003);
        QCOMPARE(run.nextSerial(), 2004);
        QCOMPARE(f.serialIn("p3"), 2002);
        QCOMPARE(f.serialIn("p4"), 2003);
        // The row reports the serial newly written, not the logger's old 14.
        QCOMPARE(rowOf(rows, "p4")->serial, 2003);
        // p2 never answered, so its memory still holds its own serial 12.
        QCOMPARE(f.serialIn("p2"), 12);
    }

    // At most --jobs rows at once; the rest wait for their turn.
    void jobsCapTheRowsAtOnce()
    {
        // The handler counts rows that have started a step and not finished, and keeps the highest
        // count seen. With jobs at 2, that peak must be 1 or 2.
        Fleet f(m_folder);
        f.options.batch.readData = f.options.batch.eraseData = f.options.batch.writeSettings = false;
        f.options.jobs = 2;
        for (int i = 0; i < 5; ++i)
            f.add(QStringLiteral("q%1").arg(i), fleetLogger(900 + i, "Q"));
        FleetRun run(f.options);
        int most = 0;
        QObject::connect(&run, &FleetRun::rowChanged, [&] {
            int now = 0;
            for (const FleetRow &r : run.rows())
                now += r.currentStep >= 0 && !r.finished;
            most = std::max(most, now);
        });
        const QList<FleetRow> rows = runAll(run, {"q0", "q1", "q2", "q3", "q4"});
        QCOMPARE(rows.size(), 5);
        for (const FleetRow &r : rows)
            QVERIFY(!r.failed());
        QVERIFY(most <= 2);
        QVERIFY(most >= 1);
    }

    // The same logger is served once in a run unless asked again.
    void servedOnceUnlessAgain()
    {
        // Runs twice. Without again, the moved logger is recognised by serial 555 and marked
        // AlreadyServed, with Disconnect skipped and no failure. With again, it is served in full.
        for (const bool again : {false, true}) {
            Fleet f(m_folder);
            f.options.batch.readData = f.options.batch.eraseData = f.options.batch.writeSettings = false;
            f.options.again = again;
            f.add("u1", fleetLogger(555, "Moved"));
            FleetRun run(f.options);
            runAll(run, {"u1"});
            // Unplugged and plugged into another port.
            f.loggers.insert("u2", f.loggers["u1"]);
            // u1 is dropped from the run before u2 is added, as an unplug followed by a plug would
            // do.
            run.portGone("u1");
            QSignalSpy idle(&run, &FleetRun::idle);
            run.addPort("u2");
            QVERIFY(idle.wait(20000));
            const FleetRow &second = run.rows().last();
            QCOMPARE(second.port, QStringLiteral("u2"));
            QCOMPARE(second.serial, 555);
            QCOMPARE(second.detail, again ? Detail::None : Detail::AlreadyServed);
            QCOMPARE(second.steps[BatchRun::Disconnect], again ? State::Done : State::Skipped);
            QVERIFY(!second.failed());
        }
    }

    // A settings file that cannot be written stops the run before any logger is touched.
    void badSettingsFileRefusedAtOnce()
    {
        // prepare() checks the settings file before any port is started and returns the scheduler
        // message as the problem.
        Fleet f(m_folder);
        f.options.settingsFile = defaultSettingsFile(true);
        FleetRun run(f.options);
        QString problem;
        QVERIFY(!run.prepare(&problem));
        QVERIFY2(problem.startsWith("Scheduler enabled but no active time window set."), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestFleetRun)
#include "tst_fleet_run.moc"
