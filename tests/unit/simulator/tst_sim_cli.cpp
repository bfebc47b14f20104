// trovikctl simulate end to end: the real binary against the core's results.
#include "simulator/batterysimulation.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace trovik;

namespace {

// code is -1 unless the process exited normally, so a crash never matches 0 or 2.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
};

Run simulate(const QStringList &args)
{
    QProcess p;
    // The built binary is found under the build directory, and "simulate" is placed before the
    // test's own arguments.
    p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), QStringList{"simulate"} + args);
    p.waitForFinished(60000);
    Run r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The output ends in a newline, which leaves an empty last element after the split. Dropping
    // it lets the lines compare with the four expected ones.
    if (!r.out.isEmpty() && r.out.last().isEmpty())
        r.out.removeLast();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The expected lines are computed in-process from the same inputs: time, remaining capacity,
// positions, and then either the last race warning or the plain note.
QStringList expectedLines(const SimInputs &in)
{
    const SimOutcome o = simulateToEnd(in);
    return {simTimeText(o.state.sim_seconds), simCapacityText(o.state.remaining_capacity),
            simPositionsText(o.state.positions),
            o.lastWarning == RaceWarning::None ? simNoteText() : raceWarningText(o.lastWarning)};
}

} // namespace

// QFETCH needs this to carry SimInputs as a data column.
Q_DECLARE_METATYPE(SimInputs)

class TestSimCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test here runs the binary, so the whole suite is skipped when it is missing.
        if (!QFile::exists(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl")))
            QSKIP("trovikctl is not built");
    }

    void fourLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<SimInputs>("in");
        // No arguments must give the same result as default-constructed SimInputs.
        QTest::newRow("defaults") << QStringList{} << SimInputs{};
        SimInputs a;
        a.nominal_capacity = 1000;
        a.condition = BatteryModel::Custom;
        a.custom_ttf = 70;
        a.temperature = 2;
        a.interval_a = 60;
        a.sync = true;
        a.require_3d = false;
        a.led_disabled = true;
        // The text arguments map to fields as the rows show: "below" is temperature 2, "custom" is
        // BatteryModel::Custom and "--no-3d" clears require_3d.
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
        // The grid has 168 cells. Each index divisible by 7 is '-', the rest of indexes 0..55 are
        // 'B', and the others are 'A'. For example, 0 → '-', 1 → 'B', 56 → '-', 57 → 'A'.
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
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expectedLines(in));
    }

    void invalidCapacity_data()
    {
        QTest::addColumn<QString>("capacity");
        // Values just outside 50..20000, an empty value and a word all fail the same way, with
        // exit code 2 and this one message.
        QTest::newRow("49.9") << "49.9";
        QTest::newRow("20000.1") << "20000.1";
        QTest::newRow("empty") << "";
        QTest::newRow("word") << "big";
    }
    void invalidCapacity()
    {
        QFETCH(QString, capacity);
        const Run r = simulate({QStringLiteral("--capacity"), capacity});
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
        // The rows fail for different reasons: 70000 is over 16 bits, 256 is over a byte, 1.5 is
        // not whole, and the grids fail either on length or on the letter C in the last cell.
        QTest::newRow("interval too big") << QStringList{"--interval-b", "70000"} << "--interval-b";
        QTest::newRow("delay fraction") << QStringList{"--delay", "1.5"} << "--delay";
        QTest::newRow("delay too big") << QStringList{"--delay", "256"} << "--delay";
        QTest::newRow("ttf word") << QStringList{"--ttf", "fast"} << "--ttf";
        QTest::newRow("grid short") << QStringList{"--grid", "AB-"} << "--grid";
        QTest::newRow("grid letter") << QStringList{"--grid", QString(167, QLatin1Char('A')) + "C"} << "--grid";
        QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    }
    void invalidOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const Run r = simulate(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        // Each failure prints exactly one error line, and that line names the offending option.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestSimCli)
#include "tst_sim_cli.moc"
