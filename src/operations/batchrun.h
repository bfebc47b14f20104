#pragma once
#include "operations/batchreport.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace trovik {

struct AppContext;
class ControlModel;

// The five operations a batch run drives, each run as a whole unit on the
// shared state; the run reads `operation_ok` after each. `lastRead` tells what
// the last Read Data wrote (datapoints, file) for the batch report.
struct BatchSteps {
    using Step = std::function<void(AppContext &)>;
    Step connect;       // "Connect"
    Step readData;      // "Read Data"
    Step eraseData;     // "Erase Data"
    Step writeSettings; // "Write Settings"
    Step disconnect;    // "Disconnect" (the connect button disconnects a connected logger)
    std::function<BatchReadInfo(const AppContext &)> lastRead;

    // The main window's own handlers, as far as they are built.
    static BatchSteps standard();
};

// "Batch Mode": the handlers of the batch dialog on its "Form_Batch" model,
// widget-free. A run does what `batchOptions` on the shared state say, each
// choice read when it counts (a box changed during a run counts for the steps
// still to come). `batch_state` on the shared state is the one record of what
// was asked for (BatchState); the dialog's buttons call set_batch_start /
// set_batch_stop / set_target_folder and the work they ask for starts right in
// the click, instead of in a polling loop, in the same order and with the same
// states. A run's steps process window events while they wait for the
// logger, so Cancel and Set Folder pressed during a run only change
// `batch_state`, and the remaining steps see it.
class BatchRun : public QObject
{
    Q_OBJECT
public:
    enum Step { Connect, ReadData, EraseData, WriteSettings, Disconnect, StepCount };

    // Where a run's choices come from.
    enum class Choices {
        Dialog, // the dialog's boxes: the options follow them as they change
        Given,  // the options as they are set on the shared state; no box is read or ticked
    };

    BatchRun(AppContext &ctx, BatchSteps steps, Choices choices = Choices::Dialog, QObject *parent = nullptr);
    ~BatchRun() override;

    static const char *stepCheck(int step);  // "Check_Connect", ...
    static const char *stepStatus(int step); // "Stat_connect", ...
    static QString stepCaption(int step);    // "Connect", "Read Data", ...
    // Colour of a status text: the word and its colour say the same.
    static quint32 statusColor(const QString &status);

    // "Batch Mode" on the main window: prepares and shows the dialog, main window disabled.
    void But_Batch_Click();
    void set_batch_start();   // "Start"
    void set_batch_stop();    // "Cancel"
    void set_target_folder(); // "Set Folder"
    // The dialog's frame was closed: Cancel, and the dialog goes away at the
    // end of a run in progress.
    void frameClosed();

    bool isOpen() const { return m_open; }
    bool running() const { return m_running; }
    // The last run ended with the error sound (a step failed, or nothing could run).
    bool lastRunFailed() const { return m_lastFailed; }
    const BatchRecord &lastRecord() const { return m_record; }
    // The report of the target folder.
    QString reportPath() const;

signals:
    void showDialog();  // show the dialog and bring it to the front
    void hideDialog();
    void stepStarted(int step);
    void stepFinished(int step, const QString &status);
    // A ticked step that did not run (the logger's state did not fit, or an
    // earlier step failed or the run was cancelled).
    void stepSkipped(int step);
    void runFinished(bool failed);

private:
    void runOnce();
    void runStep(int step);
    void chooseFolder();
    void close();
    void setStatus(int step, const QString &status);
    void noteIdentity();
    void ensureTarget();
    void showTarget();
    void writeReport();
    void frontAgain();

    AppContext &m_ctx;
    ControlModel &m_b;
    BatchSteps m_steps;
    Choices m_choices;
    BatchRecord m_record;
    bool m_open = false;
    bool m_running = false;
    bool m_closeAfterRun = false;
    bool m_lastFailed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace trovik
