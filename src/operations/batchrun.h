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
struct ReadDataResult;

// What a Read Data wrote, as the batch report keeps it.
BatchReadInfo batchReadInfo(const ReadDataResult &read);

// How a step of a batch run ended: whether it did its work, and for Read
// Data what it wrote (for the batch report).
struct BatchStepEnd {
    bool ok = false;
    BatchReadInfo read;
};

// The five operations a batch run drives, each a whole unit on the shared
// state that calls `done` once with how it ended: before it returns, or later
// on the run's thread when its exchanges run on another one.
struct BatchSteps {
    using Done = std::function<void(const BatchStepEnd &)>;
    using Step = std::function<void(AppContext &, Done)>;
    Step connect;       // "Connect"
    Step readData;      // "Read Data"
    Step eraseData;     // "Erase Data"
    Step writeSettings; // "Write Settings"
    Step disconnect;    // "Disconnect" (the connect button disconnects a connected logger)

    // The main window's own handlers, as far as they are built: with
    // `worker`, their exchanges run on its thread and the steps end later;
    // without, each step has ended when it returns.
    static BatchSteps standard(QObject *worker = nullptr);
};

// "Batch Mode": the handlers of the batch dialog on its "Form_Batch" model,
// widget-free. A run does what `batchOptions` on the shared state say, each
// choice read when it counts (a box changed during a run counts for the steps
// still to come). `batch_state` on the shared state is the one record of what
// was asked for (BatchState); the dialog's buttons call set_batch_start /
// set_batch_stop / set_target_folder and the work they ask for starts right in
// the click, instead of in a polling loop, in the same order and with the same
// states. While a step waits for the logger the window goes on with its own
// events, so Cancel and Set Folder pressed during a run only change
// `batch_state`, and the steps still to come see it when they start. Start
// returns once the run has ended or a step's exchanges have started elsewhere;
// the run goes on from that step's end.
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
    // Runs the steps from `step` on, in order, then ends the run.
    void runFrom(int step);
    // False when the step is not to run now; else it has started, and the
    // run goes on from its end.
    bool startStep(int step);
    void stepEnded(int step, const BatchStepEnd &end);
    void endRun();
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
