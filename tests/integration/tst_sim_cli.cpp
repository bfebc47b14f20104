// trovikctl simulate end to end: the real binary against the core's results.
#include "operations/plancontroller.h"
#include "simulator/batteryplanner.h"
#include "simulator/batterysimulation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace trovik;

namespace {

// Result of one trovikctl run: code stays -1 unless the process exited normally, out holds stdout
// as separate lines, and err holds all of stderr as one string.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
};

// Runs the built trovikctl with "simulate" put in front of args and waits up to 60 s. A crash
// gives code -1, which fails every comparison against 0, 1 or 2.
Run simulate(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), QStringList{"simulate"} + args);
    p.waitForFinished(60000);
    Run r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Output ends with a newline, so the split leaves a trailing empty entry; dropping it makes
    // four printed lines compare as four entries, and no output at all as an empty list.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!r.out.isEmpty() && r.out.last().isEmpty())
        r.out.removeLast();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Runs the same simulation in-process and formats what the CLI must print: time, remaining
// capacity, positions, then the note when there was no race warning, or else the text of the last
// warning.
QStringList expectedLines(const SimInputs &in)
{
    const SimOutcome o = simulateToEnd(in);
    return {simTimeText(o.state.sim_seconds), simCapacityText(o.state.remaining_capacity),
            simPositionsText(o.state.positions),
            o.lastWarning == RaceWarning::None ? simNoteText() : raceWarningText(o.lastWarning)};
}

} // namespace

// Lets SimInputs be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(SimInputs)

class TestSimCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Stops the whole test with one clear message if the binary is missing, instead of every
        // row failing with code -1.
        QVERIFY2(QFileInfo(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl")).isExecutable(),
                 "trovikctl is not built: build the target trovikctl (scripts/build builds it with the tests)");
    }

    void fourLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SimInputs>("in");
        // No arguments must give the same result as default-constructed inputs.
        QTest::newRow("defaults") << QStringList{} << SimInputs{};
        // Each field set here pairs with one flag in the row's arguments, for example
        // "--temperature below" with temperature 2; change both together or the row fails.
        SimInputs a;
        a.nominal_capacity = 1000;
        a.condition = BatteryModel::Custom;
        a.custom_ttf = 70;
        a.temperature = 2;
        a.interval_a = 60;
        a.sync = true;
        a.require_3d = false;
        a.led_disabled = true;
        QTest::newRow("custom race") << QStringList{"--capacity", "1000", "--condition", "custom", "--ttf", "70",
                                                    "--temperature", "below", "--sync", "--no-3d",
                                                    "--led-disabled"}
                                     << a;
        SimInputs g;
        g.scheduler = true;
        g.interval_a = 120;
        g.interval_b = 1800;
        g.delay = 2;
        g.condition = BatteryModel::Poor;
        g.temperature = 1;
        QString grid;
        // 168 cells, seven per group: every index divisible by 7 is '-', the rest of indices 0 to
        // 55 are 'B', and the rest after that are 'A' (i=1 gives 'B', i=56 gives '-', i=57 gives
        // 'A'). The same character goes into the inputs and into the --grid text.
        for (int i = 0; i < 168; ++i) {
            const char c = i % 7 == 0 ? '-' : (i / 7) < 8 ? 'B' : 'A';
            g.grid[i] = c;
            grid += QLatin1Char(c);
        }
        QTest::newRow("scheduler") << QStringList{"--grid", grid, "--interval-a", "120", "--interval-b", "1800",
                                                  "--delay", "2", "--condition", "poor", "--temperature",
                                                  "occasional"}
                                   << g;
    }
    void fourLines()
    {
        QFETCH(QStringList, args);
        QFETCH(SimInputs, in);
        const Run r = simulate(args);
        // Success must be exit 0 with nothing on stderr and exactly the expected lines on stdout.
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expectedLines(in));
    }

    void invalidCapacity_data()
    {
        QTest::addColumn<QString>("capacity");
        // A fraction under 50, a fraction over 20000, an empty value and a word must all be
        // refused.
        QTest::newRow("49.9") << "49.9";
        QTest::newRow("20000.1") << "20000.1";
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "big";
    }
    void invalidCapacity()
    {
        QFETCH(QString, capacity);
        const Run r = simulate({QStringLiteral("--capacity"), capacity});
        // Exit 2, the exact one-line message, and nothing on stdout.
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, QStringLiteral("trovikctl simulate: Invalid battery capacity value\n"));
        QVERIFY(r.out.isEmpty());
    }

    void invalidOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("condition") << QStringList{"--condition", "cloudy"} << "--condition";
        QTest::newRow("temperature") << QStringList{"--temperature", "hot"} << "--temperature";
        QTest::newRow("interval word") << QStringList{"--interval-a", "often"} << "--interval-a";
        QTest::newRow("interval too big") << QStringList{"--interval-b", "70000"} << "--interval-b";
        QTest::newRow("delay fraction") << QStringList{"--delay", "1.5"} << "--delay";
        QTest::newRow("delay too big") << QStringList{"--delay", "256"} << "--delay";
        QTest::newRow("ttf word") << QStringList{"--ttf", "fast"} << "--ttf";
        QTest::newRow("ttf negative") << QStringList{"--ttf", "-4"} << "--ttf";
        QTest::newRow("interval zero") << QStringList{"--interval-a", "0"} << "--interval-a";
        QTest::newRow("interval negative") << QStringList{"--interval-a", "-5"} << "--interval-a";
        QTest::newRow("interval b negative") << QStringList{"--interval-b", "-1"} << "--interval-b";
        QTest::newRow("grid short") << QStringList{"--grid", "AB-"} << "--grid";
        QTest::newRow("grid letter") << QStringList{"--grid", QString(167, QLatin1Char('A')) + "C"} << "--grid";
        // For an unknown option, the message only has to contain the option's name without its
        // dashes.
        QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    }
    void invalidOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const Run r = simulate(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        // Exactly one newline: every refusal is a single line.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
    }

    // --plan DAYS: the planner's answer, as lines and as JSON.
    void plan_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SimInputs>("in");
        QTest::addColumn<double>("days");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        SimInputs big;
        // lo and hi are the interval bounds the CLI is expected to search: 1 to 65535 without
        // --advanced-sync, 60 to 3600 with it in the next row.
        QTest::newRow("45 days, 450 mAh") << QStringList{"--plan", "45"} << big << 45.0 << 1 << 65535;
        SimInputs s;
        s.nominal_capacity = 200;
        s.sync = true;
        s.condition = BatteryModel::Good;
        QTest::newRow("sync, good, advanced sync range")
            << QStringList{"--plan", "2.5", "--capacity", "200", "--sync", "--condition", "good",
                           "--advanced-sync"}
            << s << 2.5 << 60 << 3600;
    }
    void plan()
    {
        QFETCH(QStringList, args);
        QFETCH(SimInputs, in);
        QFETCH(double, days);
        QFETCH(int, lo);
        QFETCH(int, hi);
        PlanRequest req;
        req.inputs = in;
        // Days become the target in seconds through the same function the CLI's answer is checked
        // against.
        req.targetSeconds = planTargetSeconds(days);
        req.minInterval = lo;
        req.maxInterval = hi;
        const PlanResult expected = planInterval(req);
        // The planner must find an interval, otherwise the text and JSON checks below would test
        // the not-found path.
        QVERIFY(expected.found);

        const Run text = simulate(args);
        QCOMPARE(text.code, 0);
        QCOMPARE(text.err, QString());
        // The planner's text is split on newlines and must match stdout line for line.
        QCOMPARE(text.out, planResultText(expected, days, {lo, hi}, in).split(QLatin1Char('\n')));
        QVERIFY(text.out.first().startsWith(QStringLiteral("Shortest interval A: %1 s").arg(expected.interval)));

        const Run json = simulate(args + QStringList{"--json"});
        QCOMPARE(json.code, 0);
        // The stdout lines are joined again to rebuild the JSON. A parse failure gives an empty
        // object, so the value checks then fail.
        const QJsonObject o = QJsonDocument::fromJson(json.out.join(QLatin1Char('\n')).toUtf8()).object();
        QCOMPARE(o.value("found").toBool(), true);
        QCOMPARE(o.value("interval_a").toInt(), expected.interval);
        QCOMPARE(o.value("seconds").toInt(), expected.run.state.sim_seconds);
        QCOMPARE(o.value("positions").toInt(), expected.run.state.positions);
        // toInteger reads the margin and target as 64-bit values.
        QCOMPARE(o.value("margin_seconds").toInteger(), expected.marginSeconds());
        QCOMPARE(o.value("target_seconds").toInteger(), req.targetSeconds);
        QCOMPARE(o.value("mode").toString(), planModeText(in));
        QVERIFY(o.value("simulations").toInt() >= 1);
    }

    void planOutOfReach()
    {
        // 400 days on capacity 50 cannot be reached: exit 1 means the command ran and failed,
        // unlike the exit 2 of a refused command line.
        const Run r = simulate({"--plan", "400", "--capacity", "50"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.startsWith("trovikctl simulate: No interval A from 1 to 65535 s lasts 400 days"),
                 qPrintable(r.err));
        const Run json = simulate({"--plan", "400", "--capacity", "50", "--json"});
        QCOMPARE(json.code, 1);
        const QJsonObject o = QJsonDocument::fromJson(json.out.join(QLatin1Char('\n')).toUtf8()).object();
        // The default of true makes a missing "found" key fail, so the key must be present and
        // false.
        QCOMPARE(o.value("found").toBool(true), false);
    }

    void planRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("word") << QStringList{"--plan", "long"};
        QTest::newRow("zero") << QStringList{"--plan", "0"};
        QTest::newRow("negative") << QStringList{"--plan", "-5"};
        // 30000 days is refused before any search, and --advanced-sync is refused without --plan.
        QTest::newRow("beyond any run") << QStringList{"--plan", "30000"};
        QTest::newRow("range without plan") << QStringList{"--advanced-sync"};
    }
    void planRefused()
    {
        QFETCH(QStringList, args);
        const Run r = simulate(args);
        // Any non-zero code passes; only the one-line message starting with an option name is
        // fixed.
        QVERIFY(r.code != 0);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.startsWith("trovikctl simulate: --"), qPrintable(r.err));
    }

    // One run as JSON: the same figures as the four lines.
    void runJson()
    {
        SimInputs in;
        // interval_a 600 matches "--interval-a 600" in the command below.
        in.interval_a = 600;
        const SimOutcome o = simulateToEnd(in);
        const Run r = simulate({"--interval-a", "600", "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject j = QJsonDocument::fromJson(r.out.join(QLatin1Char('\n')).toUtf8()).object();
        QCOMPARE(j.value("seconds").toInt(), o.state.sim_seconds);
        QCOMPARE(j.value("positions").toInt(), o.state.positions);
        // days must equal seconds divided by 86400.0 exactly, as a double.
        QCOMPARE(j.value("days").toDouble(), o.state.sim_seconds / 86400.0);
        QCOMPARE(j.value("time").toString(), uptimeToDHMS(o.state.sim_seconds));
        // With no race warning the key holds JSON null, not a missing value or an empty string.
        QVERIFY(j.value("warning").isNull());
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestSimCli)
#include "tst_sim_cli.moc"
