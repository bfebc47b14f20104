#pragma once
#include "fakes/devicefixture.h"
#include "loggerconfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace trovik::test {

// A device operation against the virtual logger under one fault at a time.
// Each cell runs the operation on a fresh logger: connected cleanly first (but
// for the connect row), then the fault switched on for the operation alone.
// The cell's outcome compares with the clean run:
//   same      the same result (file bytes, logger memory, fields) and no failure
//   failed    the operation reported failure its own way (message, outcome)
//   n/d       a different result the protocol cannot detect (named per row)
//   WRONG     success reported with a different result, or a hang
struct Fault {
    QString name;
    std::function<void(emu::LoggerConfig &)> apply; // knobs on the logger
    bool pullCable = false;                         // the port lost mid-operation
};

// The columns: bytes dropped, corrupted and duplicated at 1e-3 and 1e-2 per
// reply byte, replies late by 3.5 s and 4.5 s, no reply, port lost, speed
// change refused.
QList<Fault> standardFaults();

struct Operation {
    QString name;
    emu::LoggerConfig logger;
    bool connectFirst = true;
    // Settings, answers and files the operation needs, on the connected fixture.
    std::function<void(DeviceFixture &)> prepare;
    // Runs the operation and returns what must come out the same.
    std::function<QByteArray(DeviceFixture &)> run;
    // Whether the run reported failure the operation's own way.
    std::function<bool(DeviceFixture &)> failed;
    // Where the operation reports in a window of its own rather than in a
    // message box: its last status text, for the notes under the table.
    std::function<QString(DeviceFixture &)> status;
    // The cells whose differences this protocol cannot detect (fault names),
    // with the reason shown under the table.
    QStringList undetectable;
    QString undetectableWhy;
    // When the cable is pulled: after this many of the operation's commands
    // (0: half of what the clean run sends), or as this says.
    int pullAfter = 0;
    std::function<void(DeviceFixture &)> armPull;
};

enum class Outcome { Same, Failed, Undetectable, Wrong };

struct Cell {
    Outcome outcome = Outcome::Same; // the worst over the seeds
    QString detail; // messages shown, or what differed (of the worst run)
    qint64 ms = 0;  // the longest run
    int counts[4] = {0, 0, 0, 0}; // runs per outcome
    int runs() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
};

// The matrix of the given rows and faults. Each cell runs once per seed of
// the logger (track and fault randomness); the environment variable
// TROVIK_FAULT_SEEDS raises the number for a long run. The clean run of a row
// is made once per seed and shared by the row's cells.
class FaultMatrix
{
public:
    FaultMatrix(QList<Operation> rows, QList<Fault> faults, double timeScale = 0.02, int seeds = 0);

    const QList<Operation> &rows() const { return m_rows; }
    const QList<Fault> &faults() const { return m_faults; }
    int seeds() const { return m_seeds; }

    // Qt Test data: one row per cell and seed ("operation / fault", with
    // " / seed N" when there is more than one), columns "row", "fault", "seed".
    void addDataRows() const;
    // One seed of one cell; the outcome is also merged into the cell.
    Outcome runSeed(int row, int fault, int seed, QString *detail);
    const Cell &cell(int row, int fault) const { return m_cells[row][fault]; }
    const QList<QList<Cell>> &cells() const { return m_cells; }

    // Every cell, seed after seed; prints the table and returns the cells.
    QList<QList<Cell>> runAll();

    static QString outcomeText(Outcome o);
    // "operation / fault: detail" for every WRONG cell; empty when there is none.
    static QStringList wrongCells(const QList<Operation> &rows, const QList<Fault> &faults,
                                  const QList<QList<Cell>> &cells);
    static QString table(const QList<Operation> &rows, const QList<Fault> &faults,
                         const QList<QList<Cell>> &cells);
    QString table() const { return table(m_rows, m_faults, m_cells); }

private:
    struct CleanRun;
    const CleanRun &cleanRun(int row, int seed);

    QList<Operation> m_rows;
    QList<Fault> m_faults;
    double m_scale;
    int m_seeds;
    QList<QList<Cell>> m_cells;
    std::map<std::pair<int, int>, std::shared_ptr<CleanRun>> m_clean; // (row, seed)
};

// A fault matrix as a Qt Test case: one data row per cell and seed, a WRONG
// outcome fails its row, the table is printed at the end.
class FaultMatrixTest : public QObject
{
    Q_OBJECT
public:
    FaultMatrixTest(QList<Operation> rows, QList<Fault> faults = standardFaults());

private slots:
    void matrix_data();
    void matrix();
    void cleanupTestCase();

private:
    FaultMatrix m_matrix;
};

// Every message the fixture's prompts showed, one line.
QString shownText(const DeviceFixture &f);

// The identity fields and every settings control of the three windows with
// their values (the status line left out), for comparing what a connect or
// Read Settings put on screen.
QByteArray settingsSnapshot(DeviceFixture &f);

} // namespace trovik::test
