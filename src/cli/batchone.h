#pragma once
#include "cli/clilogger.h"
#include "operations/batchoptions.h"
#include "operations/batchreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace trovikctl {

// Batch Mode on the one port of the global options: the chosen steps (connect,
// read to a file named after the logger, erase, write the settings file,
// disconnect) in order on one logger session, each only when the logger's
// state fits and no earlier step failed. One line per step on standard
// output, the operations' messages on standard error, one line per run in
// the batch report. The logger stays connected from one run to the next
// unless a step disconnects it.
class OnePortBatch
{
public:
    enum Step { Connect, ReadData, EraseData, WriteSettings, Disconnect, StepCount };

    // `settingsFile`: the bytes of the settings file that `settingsPath`
    // names, for Write Settings.
    OnePortBatch(const trovik::BatchOptions &options, const QByteArray &settingsFile, const QString &settingsPath);

    // One run over the logger attached now. True when a step failed or a
    // chosen step could not run.
    bool runOnce();

private:
    void runStep(int step);
    bool connectStep();
    bool readStep();
    bool eraseStep();
    bool writeStep();
    bool disconnectStep();
    // After a step: the port's loss, as the window handles it.
    bool portLostAfter(const QString &outcome = {});
    void noteIdentity();
    void writeReport();
    void flush();

    trovik::BatchOptions m_options;
    QByteArray m_settingsFile;
    QString m_settingsPath;
    bool m_skippedReported = false;

    CliLogger m_logger;
    bool m_connected = false;
    bool m_running = false; // the run goes on: no step failed
    // What the window's identity fields show of the logger.
    QString m_serialShown;
    QString m_nameShown;
    QString m_softwareShown;
    trovik::BatchRecord m_record;
    bool m_couldNotRun = false;
    // The operations' messages since the last step line: errors and warnings, the others.
    QStringList m_errors;
    QStringList m_messages;
};

} // namespace trovikctl
