#pragma once
#include "operations/batchoptions.h"
#include "operations/fleetrow.h"
#include "operations/fleetsettings.h"
#include "operations/programpace.h"
#include "operations/readdata.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

namespace trovik {

class Transport;

// What a run over several ports does on each of them.
struct FleetOptions {
    // The steps, "Keep Device Specifics", the folder and ending of the data
    // files and their naming (addSerial/addName as the run should use them).
    BatchOptions batch;
    // How Read Data reads and writes (the export options are fixed for the run).
    ReadDataOptions read;
    // Where the page stores of earlier downloads live.
    QString appFolder;
    // The settings file's bytes for Write Settings.
    QByteArray settingsFile;
    // The serial number the first logger gets; each next one (by port name,
    // then as ports appear) the next number. -1: every logger keeps its own.
    int firstSerial = -1;
    // A logger served in this run already is served again when it comes back.
    bool again = false;
    // At most this many loggers at once; 0: all.
    int jobs = 0;
    // The pause after each character sent ("TX_latency").
    QString txLatency = QStringLiteral("0");
    // How long a reply's bytes gather before a wait looks at them: with many
    // loggers at once, waking for every few bytes would cost the processor.
    int gatherMicroseconds = 3000;
    // How fast the sessions' links run: the program's pace when the options
    // are made (operations/programpace.h).
    Pace pace = programPace();
    // The transport of a port entry (made on the session's thread).
    std::function<std::unique_ptr<Transport>(const QString &port)> transport;
};

// Batch Mode on several ports at once: one LoggerSession per port, each on
// its own thread, and for each port a worker that runs the chosen steps in
// order on it (connect, read to a file named after the logger, erase, write
// the settings, disconnect). A row that fails ends alone; the others go on.
// Rows report as values (FleetRow) on the thread that owns the run, and each
// finished row is appended to the batch report at once, so an interrupted
// run keeps the rows that ended. Ports are served as given (start) or as
// they appear (addPort); a port served before is served again only after it
// went away (portGone).
class FleetRun : public QObject
{
    Q_OBJECT
public:
    explicit FleetRun(FleetOptions options, QObject *parent = nullptr);
    ~FleetRun() override;

    // Checks the settings file once before anything is sent. False with the
    // reason when Write Settings could not write it to any logger.
    bool prepare(QString *problem);

    // Serves these ports (sorted by name: serial numbers follow that order).
    void start(const QStringList &ports);
    // A port appeared: served unless it is being served or was served since it appeared.
    void addPort(const QString &port);
    // A port went away: a row still running on it ends as a lost port.
    void portGone(const QString &port);
    // Every row ends after its current page or write; nothing new starts.
    void stop();

    bool stopping() const { return m_stopping; }
    // A row is running or waiting for its turn.
    bool busy() const;
    const QList<FleetRow> &rows() const { return m_rows; }
    std::array<bool, 5> chosenSteps() const;
    // The serial number the next logger would get; -1 when none are given.
    int nextSerial() const { return m_nextSerial; }
    QString reportPath() const;
    // Lines the report could not take (one per failed append).
    QStringList reportErrors() const { return m_reportErrors; }
    // The settings file's skipped lines, as prepare() found them.
    QStringList settingsNotes() const { return m_settingsNotes; }

signals:
    void rowAdded(int row);
    void rowChanged(int row);
    void stepFinished(int row, int step);
    void rowFinished(int row);
    // No row running or waiting (after start, or after the last one of a watch).
    void idle();

private:
    struct Shared;
    struct Worker;
    int addRow(const QString &port);
    void launch(int row);
    void launchWaiting();
    void update(int row, const FleetRow &values, int finishedStep);
    void appendReport(const FleetRow &row);

    FleetOptions m_options;
    std::shared_ptr<Shared> m_shared;
    QList<FleetRow> m_rows;
    QList<int> m_waiting;         // rows not started yet (--jobs)
    QList<QThread *> m_threads;   // one worker thread per started row
    QSet<int> m_launched;         // rows started and not finished
    int m_running = 0;
    int m_nextSerial = -1;
    bool m_stopping = false;
    QStringList m_reportErrors;
    QStringList m_settingsNotes;
};

} // namespace trovik
