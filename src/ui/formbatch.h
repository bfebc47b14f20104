#pragma once
#include "operations/batchrun.h"

#include <QWidget>

#include <memory>

namespace trovik {

struct AppContext;
class FleetPanel;

// "Batch Mode" (Form_Batch): the ticked operations run in order on one logger
// after another, one Start per logger, each step's state shown as a coloured
// word. Modeless, the main window disabled while it is open; closing its
// frame acts as Cancel. The widgets are bound to the context's "Form_Batch"
// model; the work is BatchRun's. Create it without a parent.
class FormBatch : public QWidget
{
    Q_OBJECT
public:
    FormBatch(AppContext &ctx, BatchSteps steps, QWidget *parent = nullptr);
    ~FormBatch() override;

    BatchRun &run() { return *m_run; }
    // The ports for a run on several loggers at once.
    FleetPanel *fleet() { return m_fleet; }
    // "Batch Mode" on the main window.
    void But_Batch_Click() { m_run->But_Batch_Click(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openFolder();
    void startClicked();
    void cancelClicked();

    AppContext &m_ctx;
    std::unique_ptr<BatchRun> m_run;
    FleetPanel *m_fleet = nullptr;
};

} // namespace trovik
