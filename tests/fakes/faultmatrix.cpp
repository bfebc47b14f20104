/*
 * Runs each test operation against each fault injected into the virtual logger and judges the
 * result against a clean run of the same operation and seed. runOnce builds a fresh DeviceFixture
 * for every run, connects if asked, applies the fault, guards against hangs with a watchdog, and
 * records the result, failure, command count and time. FaultMatrix caches clean runs per row and
 * seed, folds every seed's outcome into a Cell that keeps the worst one, and prints a table.
 * FaultMatrixTest exposes the cells as QTest data rows and fails only on Wrong outcomes.
 */
#include "fakes/faultmatrix.h"

#include "common/waits.h"
#include "link/devicelink.h"
#include "operations/connection.h"
#include "operations/readsettings.h"
#include "operations/settingsmodel.h"
#include "virtuallogger.h"

#include <QElapsedTimer>
#include <QtTest>
#include <QTextStream>
#include <QTimer>

namespace trovik::test {

// What one run of an operation left. Outside the unnamed namespace: the
// matrix keeps its clean runs in a member.
struct FaultMatrixRun {
    QByteArray result;
    bool failed = false;
    bool hung = false;
    QString detail;
    // Command lines the host wrote during the operation itself, counted as "\r\n" pairs; half of
    // the clean run's count is the default point where the cable is pulled.
    int commands = 0;
    qint64 ms = 0;
};

namespace {
// A cell that has not ended after this long (real time) is a hang.
constexpr int kHangMs = 90000;

using Run = FaultMatrixRun;

Run runOnce(const Operation &op, const Fault *fault, int pullAfter, double scale)
{
    Run r;
    DeviceFixture f(op.logger, scale);
    // With this hook, a connect ends with a real settings read, as it does under the main window.
    f.shell.onReadSettings = [&f] { But_ReadSet_Click(f.ctx); };
    if (op.connectFirst) {
        But_Connect_Click(f.ctx);
        // The connect runs before any fault is set, so a failure here means the clean path itself
        // broke, and it is reported as a failed run.
        if (!f.ctx.logger.connected) {
            r.failed = true;
            r.detail = QStringLiteral("the clean connect before the operation failed: ") + shownText(f);
            return r;
        }
        // Cleared so that the run's detail holds only what the operation showed.
        f.prompts.clear();
    }
    if (op.prepare)
        op.prepare(f);
    emu::LoggerConfig faulty = op.logger;
    if (fault && fault->apply)
        fault->apply(faulty);
    // Faults go in after the connect and prepare steps, so only the operation under test meets
    // them.
    f.logger->setFaults(faulty);
    if (fault && fault->pullCable) {
        if (op.armPull)
            op.armPull(f);
        else
            f.pullCableAfter(std::max(1, pullAfter));
    }

    // A hang is ended from outside: the cable pulled and every wait cancelled,
    // again and again, so the operation can come back and the table be printed.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QTimer nudge;
    // At 90 s of real time the run is marked hung, asked to stop and unplugged, and the repeating
    // nudge then cancels the link's waits every 50 ms until op.run returns.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        r.hung = true;
        f.ctx.stop_requested = true;
        f.pullCable();
        nudge.start(50);
    });
    QObject::connect(&nudge, &QTimer::timeout, [&] { f.link->cancelWaits(); });
    watchdog.start(kHangMs);

    // Counted from here so that the connect's own commands are left out of r.commands.
    const int before = int(f.written.count("\r\n"));
    QElapsedTimer clock;
    clock.start();
    r.result = op.run(f);
    r.ms = clock.elapsed();
    watchdog.stop();
    nudge.stop();
    r.commands = int(f.written.count("\r\n")) - before;
    // Failure is judged by the operation's own check on the fixture, not from the result bytes.
    r.failed = op.failed(f);
    r.detail = shownText(f);
    if (op.status)
        r.detail += QStringLiteral(" [status: ") + op.status(f) + QLatin1Char(']');
    return r;
}

QString pad(const QString &s, int width)
{
    return s.leftJustified(width, QLatin1Char(' '));
}

// One word when every seed gave the same outcome, else the counts
// ("s18 f2", "s19 W1").
QString cellText(const Cell &c)
{
    if (c.runs() == 0)
        return QStringLiteral("-"); // not run (a single data row was asked for)
    int kinds = 0;
    for (int n : c.counts)
        kinds += n > 0;
    if (kinds <= 1)
        return FaultMatrix::outcomeText(c.outcome);
    // The letters follow the counts array, which is indexed by int(Outcome); 18 same and 2 failed
    // gives "s18 f2".
    static const char *letters[] = {"s", "f", "n/d", "W"};
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        if (c.counts[i])
            parts << QString::fromLatin1(letters[i]) + QString::number(c.counts[i]);
    return parts.join(QLatin1Char(' '));
}
} // namespace

QList<Fault> standardFaults()
{
    // Returns a setter for one double member of the config through a pointer-to-member, so each
    // rate fault is one line.
    auto rate = [](double emu::LoggerConfig::*knob, double value) {
        return [knob, value](emu::LoggerConfig &c) { c.*knob = value; };
    };
    // Only "port lost" has no config change; it sets the pullCable flag, which runOnce turns into
    // a pulled cable.
    return {
        {QStringLiteral("drop 1e-3"), rate(&emu::LoggerConfig::dropRate, 1e-3)},
        {QStringLiteral("drop 1e-2"), rate(&emu::LoggerConfig::dropRate, 1e-2)},
        {QStringLiteral("corrupt 1e-3"), rate(&emu::LoggerConfig::corruptRate, 1e-3)},
        {QStringLiteral("corrupt 1e-2"), rate(&emu::LoggerConfig::corruptRate, 1e-2)},
        {QStringLiteral("dup 1e-3"), rate(&emu::LoggerConfig::duplicateRate, 1e-3)},
        {QStringLiteral("dup 1e-2"), rate(&emu::LoggerConfig::duplicateRate, 1e-2)},
        {QStringLiteral("late 3.5 s"), [](emu::LoggerConfig &c) { c.lateCommands.insert("*", 3500); }},
        {QStringLiteral("late 4.5 s"), [](emu::LoggerConfig &c) { c.lateCommands.insert("*", 4500); }},
        {QStringLiteral("no reply"), [](emu::LoggerConfig &c) { c.lateCommands.insert("*", -1); }},
        {QStringLiteral("port lost"), {}, true},
        {QStringLiteral("speed refused"), [](emu::LoggerConfig &c) { c.refuseSpeedChange = true; }},
    };
}

QString shownText(const DeviceFixture &f)
{
    // Joins everything the prompts showed and turns CR LF into spaces, so a detail stays on one
    // line of the table.
    return f.prompts.texts().join(QStringLiteral(" | ")).replace(QLatin1String("\r\n"), QLatin1String(" "));
}

QByteArray settingsSnapshot(DeviceFixture &f)
{
    QStringList out;
    SettingsModel &s = *f.settings;
    for (ControlModel *m : {&s.main(), &s.config(), &s.camera()})
        for (const QString &name : m->names()) {
            // The status line comes from replies without a check byte (VCC, MEM, RDTM).
            if (name == QLatin1String("Label_memvolt") || name == QLatin1String("Label_devicetime"))
                continue;
            const auto &c = m->control(name);
            // One line per control, as window.name=text/value/enabled/visible, so a clean and a
            // faulty snapshot compare byte for byte.
            out << QStringLiteral("%1.%2=%3/%4/%5/%6")
                       .arg(m->windowName(), name, c.text)
                       .arg(c.value)
                       .arg(c.enabled)
                       .arg(c.visible);
        }
    out << QStringLiteral("U=%1,%2,%3").arg(s.U1).arg(s.U2).arg(s.U3);
    out << QStringLiteral("connected=%1").arg(f.ctx.logger.connected);
    return out.join(QLatin1Char('\n')).toUtf8();
}

QString FaultMatrix::outcomeText(Outcome o)
{
    switch (o) {
    case Outcome::Same: return QStringLiteral("same");
    case Outcome::Failed: return QStringLiteral("failed");
    case Outcome::Undetectable: return QStringLiteral("n/d");
    case Outcome::Wrong: return QStringLiteral("WRONG");
    }
    return {};
}

namespace {
// Where two results part: the first differing line of text results, or the
// first differing byte offset.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    // Binary results are split on '\n' as well; when every shared line matches, the line counts
    // are reported instead.
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (int i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return QStringLiteral("line %1: expected \"%2\", got \"%3\"")
                .arg(i + 1)
                .arg(QString::fromLatin1(la[i].left(120).toPercentEncoding(" =/.,:;-()")),
                     QString::fromLatin1(lb[i].left(120).toPercentEncoding(" =/.,:;-()")));
    return QStringLiteral("%1 lines expected, %2 got").arg(la.size()).arg(lb.size());
}

Outcome classify(const Operation &op, const Fault &fault, const Run &clean, const Run &r, QString *detail)
{
    *detail = r.detail;
    // A clean run that failed or hung makes every cell of its row Wrong, since there is nothing to
    // compare against.
    if (clean.failed || clean.hung) {
        *detail = QStringLiteral("the clean run failed: ") + clean.detail;
        return Outcome::Wrong;
    }
    if (r.hung) {
        *detail = QStringLiteral("hang; ") + r.detail;
        return Outcome::Wrong;
    }
    // A reported failure is an accepted outcome; it comes before the result check, so a failure
    // that left the right result still counts as Failed.
    if (r.failed)
        return Outcome::Failed;
    if (r.result == clean.result)
        return Outcome::Same;
    // A silent difference is excused only for faults the operation lists as undetectable.
    if (op.undetectable.contains(fault.name)) {
        *detail = QStringLiteral("result differs, no failure reported; ") + r.detail;
        return Outcome::Undetectable;
    }
    *detail = QStringLiteral("success reported with a different result (") + firstDifference(clean.result, r.result)
              + QStringLiteral("); ") + r.detail;
    return Outcome::Wrong;
}
} // namespace

struct FaultMatrix::CleanRun {
    Run run;
};

FaultMatrix::FaultMatrix(QList<Operation> rows, QList<Fault> faults, double timeScale, int seeds)
    : m_rows(std::move(rows)), m_faults(std::move(faults)), m_scale(timeScale), m_seeds(seeds)
{
    // A zero or negative count comes from TROVIK_FAULT_SEEDS, and is at least 1 when that variable
    // is unset or not positive.
    if (m_seeds <= 0)
        m_seeds = std::max(1, qEnvironmentVariableIntValue("TROVIK_FAULT_SEEDS"));
    for (int r = 0; r < m_rows.size(); ++r)
        m_cells << QList<Cell>(m_faults.size());
}

void FaultMatrix::addDataRows() const
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("seed");
    for (int r = 0; r < m_rows.size(); ++r)
        for (int k = 0; k < m_faults.size(); ++k)
            for (int seed = 1; seed <= m_seeds; ++seed) {
                QString name = m_rows[r].name + QStringLiteral(" / ") + m_faults[k].name;
                // The seed suffix is added only with several seeds, so single-seed row names keep
                // the form "operation / fault".
                if (m_seeds > 1)
                    name += QStringLiteral(" / seed %1").arg(seed);
                QTest::newRow(qPrintable(name)) << r << k << seed;
            }
}

static Operation withSeed(const Operation &op, int seed)
{
    Operation o = op;
    // The clean and faulty runs of a row share this seed, so any difference between them comes
    // from the fault.
    o.logger.seed = quint32(seed);
    return o;
}

const FaultMatrix::CleanRun &FaultMatrix::cleanRun(int row, int seed)
{
    // operator[] inserts a null entry on first use; the clean run is then made once and reused by
    // every fault for this row and seed.
    std::shared_ptr<CleanRun> &clean = m_clean[{row, seed}];
    if (!clean) {
        clean = std::make_shared<CleanRun>();
        clean->run = runOnce(withSeed(m_rows[row], seed), nullptr, 0, m_scale);
    }
    return *clean;
}

Outcome FaultMatrix::runSeed(int row, int fault, int seed, QString *detail)
{
    const Operation o = withSeed(m_rows[row], seed);
    const Fault &f = m_faults[fault];
    const Run &clean = cleanRun(row, seed).run;
    // The operation's own pull point wins when it is positive; otherwise the cable goes halfway
    // through the clean run's commands.
    const Run r = runOnce(o, &f, o.pullAfter > 0 ? o.pullAfter : clean.commands / 2, m_scale);
    QString why;
    const Outcome outcome = classify(o, f, clean, r, &why);

    Cell &cell = m_cells[row][fault];
    const bool first = cell.runs() == 0;
    ++cell.counts[int(outcome)];
    // The cell's time is the slowest seed.
    cell.ms = std::max(cell.ms, r.ms);
    // The cell keeps the worst outcome by enum order, with its detail; counts still record every
    // seed.
    if (first || int(outcome) > int(cell.outcome)) {
        cell.outcome = outcome;
        cell.detail = m_seeds > 1 ? QStringLiteral("seed %1: ").arg(seed) + why : why;
    }
    if (detail)
        *detail = why;
    return outcome;
}

QList<QList<Cell>> FaultMatrix::runAll()
{
    for (int r = 0; r < m_rows.size(); ++r)
        for (int k = 0; k < m_faults.size(); ++k)
            for (int seed = 1; seed <= m_seeds; ++seed)
                runSeed(r, k, seed, nullptr);
    QTextStream(stdout) << table() << Qt::flush;
    return m_cells;
}

FaultMatrixTest::FaultMatrixTest(QList<Operation> rows, QList<Fault> faults)
    : m_matrix(std::move(rows), std::move(faults))
{
}

void FaultMatrixTest::matrix_data()
{
    m_matrix.addDataRows();
}

void FaultMatrixTest::matrix()
{
    QFETCH(int, row);
    QFETCH(int, fault);
    QFETCH(int, seed);
    QString detail;
    const Outcome outcome = m_matrix.runSeed(row, fault, seed, &detail);
    // Only Wrong fails the test; Failed and Undetectable are accepted outcomes.
    QVERIFY2(outcome != Outcome::Wrong, qPrintable(detail));
}

void FaultMatrixTest::cleanupTestCase()
{
    // Printed once at the end; cells never run, as when a single data row is chosen, show "-".
    QTextStream(stdout) << m_matrix.table() << Qt::flush;
}

QStringList FaultMatrix::wrongCells(const QList<Operation> &rows, const QList<Fault> &faults,
                                    const QList<QList<Cell>> &cells)
{
    QStringList wrong;
    for (int r = 0; r < rows.size(); ++r)
        for (int k = 0; k < faults.size(); ++k)
            if (cells[r][k].outcome == Outcome::Wrong)
                wrong << rows[r].name + QStringLiteral(" / ") + faults[k].name + QStringLiteral(": ")
                             + cells[r][k].detail;
    return wrong;
}

QString FaultMatrix::table(const QList<Operation> &rows, const QList<Fault> &faults,
                           const QList<QList<Cell>> &cells)
{
    // The first column is at least 10 wide, or one wider than the longest operation name.
    int first = 10;
    for (const Operation &op : rows)
        first = std::max(first, int(op.name.size()) + 1);
    QString out;
    QTextStream s(&out);
    s << "\n" << pad(QStringLiteral("operation"), first);
    for (const Fault &f : faults)
        s << " | " << pad(f.name, 13);
    s << "\n" << QString(first, QLatin1Char('-'));
    for (int i = 0; i < faults.size(); ++i)
        s << "-+-" << QString(13, QLatin1Char('-'));
    s << "\n";
    for (int r = 0; r < rows.size(); ++r) {
        s << pad(rows[r].name, first);
        // The bound on cells[r].size() keeps a short row of cells from being read past its end.
        for (int k = 0; k < faults.size() && k < cells[r].size(); ++k)
            s << " | " << pad(cellText(cells[r][k]), 13);
        s << "\n";
    }
    s << "\n";
    for (int r = 0; r < rows.size(); ++r) {
        if (!rows[r].undetectableWhy.isEmpty())
            s << "n/d, " << rows[r].name << ": " << rows[r].undetectableWhy << "\n";
        for (int k = 0; k < faults.size() && k < cells[r].size(); ++k) {
            const Cell &c = cells[r][k];
            if (c.runs() == 0)
                continue;
            s << "  " << rows[r].name << " / " << faults[k].name << ": " << outcomeText(c.outcome) << " in "
              << c.ms << " ms";
            // Details are printed only for outcomes other than Same, cut to 300 characters.
            if (c.outcome != Outcome::Same && !c.detail.isEmpty())
                s << " (" << c.detail.left(300) << ")";
            s << "\n";
        }
    }
    return out;
}

} // namespace trovik::test
