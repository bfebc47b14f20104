/*
 * Builds the batch dialog's window and sends Start and Cancel either to the single-logger BatchRun
 * or to the FleetPanel for several ports. The window holds a grid with one tick box and one bold
 * status label per batch step, the serial field, the fleet panel, the target label and a row of
 * buttons, and its named widgets are bound to the context's batch model. When the panel wants
 * several ports, it runs the steps itself. Otherwise BatchRun takes Start, optionally on the one
 * ticked port. BatchRun shows and hides the window through its showDialog and hideDialog signals.
 */
#include "ui/formbatch.h"

#include "operations/appcontext.h"
#include "operations/controlmodel.h"
#include "ui/fleetpanel.h"
#include "ui/modelbinder.h"
#include "ui/namedwidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace trovik {

FormBatch::FormBatch(AppContext &ctx, BatchSteps steps, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_run(std::make_unique<BatchRun>(ctx, std::move(steps)))
{
    setObjectName(QStringLiteral("Form_Batch"));
    setWindowTitle(QStringLiteral("Batch Mode"));

    auto *v = new QVBoxLayout(this);
    // SetMinimumSize keeps the window from shrinking below what its contents need, whatever the
    // fleet panel shows.
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto *intro = named<QLabel>(this, QStringLiteral("Label1"));
    intro->setWordWrap(true);
    v->addWidget(intro);

    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(1, 90);
    QFont bold = font();
    bold.setBold(true);
    int row = 0;
    // One grid row per step: the tick box named by stepCheck(step) goes in column 0 and the label
    // named by stepStatus(step) in column 1, so the widgets carry the names BatchRun gives them.
    for (int step = 0; step < BatchRun::StepCount; ++step) {
        grid->addWidget(named<QCheckBox>(this, QLatin1String(BatchRun::stepCheck(step))), row, 0);
        auto *status = named<QLabel>(this, QLatin1String(BatchRun::stepStatus(step)));
        status->setFont(bold);
        grid->addWidget(status, row, 1);
        ++row;
        // After the write-settings step an extra indented row spanning both columns holds
        // "Check_Keepn", so the row advances twice there. For example, if WriteSettings were step
        // 1, the rows would be 0, 1, 2 (keep), 3 and so on.
        if (step == BatchRun::WriteSettings) {
            auto *keep = named<QCheckBox>(this, QStringLiteral("Check_Keepn"));
            keep->setContentsMargins(20, 0, 0, 0);
            grid->addWidget(keep, row++, 0, 1, 2);
        }
    }
    v->addLayout(grid);
    v->addWidget(named<QLabel>(this, QStringLiteral("Label2")));

    auto *serialRow = new QHBoxLayout;
    serialRow->addWidget(named<QCheckBox>(this, QStringLiteral("Check_Serial")));
    auto *serial = named<QLineEdit>(this, QStringLiteral("Serial"));
    serial->setMaximumWidth(80);
    serialRow->addWidget(serial);
    serialRow->addStretch(1);
    v->addLayout(serialRow);

    // The fleet panel is made with demo false and gets stretch 1, so it takes the height the
    // window gains.
    m_fleet = new FleetPanel(ctx, false, this);
    v->addWidget(m_fleet, 1);

    auto *target = named<QLabel>(this, QStringLiteral("Label_Target"));
    target->setWordWrap(true);
    target->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(target);

    auto *buttons = new QHBoxLayout;
    auto *folder = named<QPushButton>(this, QStringLiteral("Command1"));
    auto *open = named<QPushButton>(this, QStringLiteral("But_OpenFolder"));
    auto *start = named<QPushButton>(this, QStringLiteral("But_Start"));
    auto *cancel = named<QPushButton>(this, QStringLiteral("But_Cancel"));
    buttons->addWidget(folder);
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    start->setDefault(true);

    connect(folder, &QPushButton::clicked, m_run.get(), &BatchRun::set_target_folder);
    connect(start, &QPushButton::clicked, this, &FormBatch::startClicked);
    connect(cancel, &QPushButton::clicked, this, &FormBatch::cancelClicked);
    // Once a run over several ports ends, Start gets its text back and is enabled again through
    // the model; the failed flag is not looked at.
    connect(m_fleet, &FleetPanel::finished, this, [this] {
        m_ctx.batch->setText("But_Start", QStringLiteral("Start"));
        m_ctx.batch->setEnabled("But_Start", true);
    });
    connect(open, &QPushButton::clicked, this, &FormBatch::openFolder);
    // The port list is rebuilt before each showing, but not while a fleet run is going, so the
    // ports in use are left as they are.
    connect(m_run.get(), &BatchRun::showDialog, this, [this] {
        if (!m_fleet->running())
            m_fleet->refreshPorts();
        show();
        raise();
        activateWindow();
    });
    connect(m_run.get(), &BatchRun::hideDialog, this, &QWidget::hide);

    ModelBinder::bind(this, *ctx.batch);
}

FormBatch::~FormBatch() = default;

void FormBatch::startClicked()
{
    // One port or none: the one-logger run, as always; on the ticked port
    // when there is one, else on the main window's.
    if (!m_fleet->wantsSeveral()) {
        const QStringList ticked = m_fleet->tickedPorts();
        // With no port ticked, or a one-logger run already going, set_batch_start is called with
        // the main window's port unchanged.
        if (ticked.size() != 1 || m_run->running()) {
            m_run->set_batch_start();
            return;
        }
        // The run takes its port as it starts (its Connect takes it before
        // Start returns), so the main window's choice can come back at once.
        const std::function<QString()> mainPort = m_ctx.selectedPort;
        const QString port = ticked.first();
        m_ctx.selectedPort = [port] { return port; };
        m_run->set_batch_start();
        m_ctx.selectedPort = mainPort;
        return;
    }
    // A second Start during either kind of run does nothing.
    if (m_fleet->running() || m_run->running())
        return;
    // When start() returns false, the panel has already shown its message and the button is left
    // as it is. On success Start reads "Running" and stays disabled until finished.
    if (m_fleet->start()) {
        m_ctx.batch->setText("But_Start", QStringLiteral("Running"));
        m_ctx.batch->setEnabled("But_Start", false);
    }
}

void FormBatch::cancelClicked()
{
    // During a run over several ports Cancel stops every logger after its
    // current page or write; the next Cancel closes the dialog.
    if (m_fleet->running()) {
        m_fleet->stop();
        return;
    }
    // Without a fleet run, Cancel goes to the one-logger run.
    m_run->set_batch_stop();
}

void FormBatch::openFolder()
{
    // mkpath creates the folder and any missing parents, so there is one to open.
    QDir().mkpath(m_ctx.batchOptions.folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_ctx.batchOptions.folder));
}

// Ignoring the event keeps the window; hiding it is left to BatchRun's hideDialog signal.
void FormBatch::closeEvent(QCloseEvent *event)
{
    // The frame's close is Cancel: the dialog goes (at the end of a run in
    // progress) and the main window comes back.
    event->ignore();
    if (m_fleet->running()) {
        m_fleet->stop();
        return;
    }
    // frameClosed is only reached when the window is actually shown.
    if (isVisible())
        m_run->frameClosed();
}

} // namespace trovik
