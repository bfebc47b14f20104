/*
 * Runs batch steps on loggers at several ports at once: a tickable port list, a watch option and a
 * table with one row per logger. start collects the batch, read-data and preference options into
 * FleetOptions and lets FleetRun prepare. It then runs the ticked ports once, or has a FleetWatch
 * pass ports that appear or vanish to the run. FleetRun's rowAdded and rowChanged signals fill the
 * table through showRow. An idle run or stop leads to ended, which drops the watch, stores the
 * next serial and reports failure.
 */
#include "ui/fleetpanel.h"

#include "operations/prompts.h"
#include "common/textnum.h"
#include "demo/transportfactory.h"
#include "operations/preferences.h"
#include "link/portlist.h"
#include "operations/appcontext.h"
#include "operations/batchcontrols.h"
#include "operations/batchrun.h"
#include "operations/fleetrun.h"
#include "operations/fleetwatch.h"
#include "operations/settingsfileform.h"
#include "settings/settingsfile.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace trovik {

namespace {
// FleetColumnCount gives the table width; the Progress column holds a progress bar widget instead
// of an item.
enum FleetColumn { FleetColPort, FleetColSerial, FleetColName, FleetColStep, FleetColProgress, FleetColResult, FleetColumnCount };
}

FleetPanel::FleetPanel(AppContext &ctx, bool demo, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_demo(demo)
{
    // The port list is produced anew at each call, so a refresh sees the ports present then; in
    // demo mode it lists the demo hub entries instead.
    ports = [this] { return m_demo ? TransportFactory::hubDemoEntries() : PortList::systemPorts(); };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Loggers on several ports at once:"), this);
    v->addWidget(title);
    m_all = new QCheckBox(QStringLiteral("All ports"), this);
    m_all->setObjectName(QStringLiteral("Check_AllPorts"));
    v->addWidget(m_all);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List_Ports"));
    m_list->setMaximumHeight(90);
    v->addWidget(m_list);
    m_watchBox = new QCheckBox(QStringLiteral("Run on each logger plugged in"), this);
    m_watchBox->setObjectName(QStringLiteral("Check_Watch"));
    m_watchBox->setToolTip(QStringLiteral("Watch the ticked ports and run the ticked steps on every logger plugged "
                                          "in, until Cancel"));
    v->addWidget(m_watchBox);
    m_again = new QCheckBox(QStringLiteral("Serve a logger again when it comes back"), this);
    m_again->setObjectName(QStringLiteral("Check_Again"));
    // Enabled only while the watch box is ticked, through the toggled connection below.
    m_again->setEnabled(false);
    v->addWidget(m_again);
    m_table = new QTableWidget(0, FleetColumnCount, this);
    m_table->setObjectName(QStringLiteral("Table_Loggers"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Serial"), QStringLiteral("Name"),
                                        QStringLiteral("Step"), QStringLiteral("Progress"), QStringLiteral("Result")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except Result, which takes the remaining width.
    m_table->horizontalHeader()->setSectionResizeMode(FleetColResult, QHeaderView::Stretch);
    m_table->setWordWrap(false);
    m_table->setMinimumSize(680, 150);
    v->addWidget(m_table, 1);

    // Toggling All ports sets every listed tick, so turning it off also clears ticks set by hand.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    connect(m_watchBox, &QCheckBox::toggled, m_again, &QWidget::setEnabled);
}

FleetPanel::~FleetPanel() = default;

void FleetPanel::refreshPorts()
{
    // Ticks are kept by port name across the rebuild: a port listed again keeps its tick, and with
    // All ports on every port comes ticked.
    const QStringList ticked = tickedPorts();
    m_list->clear();
    for (const QString &p : ports()) {
        auto *item = new QListWidgetItem(p, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(p) || m_all->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList FleetPanel::tickedPorts() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out << m_list->item(i)->text();
    return out;
}

bool FleetPanel::wantsSeveral() const
{
    // A single ticked port without watching does not count as several.
    return m_watchBox->isChecked() || tickedPorts().size() > 1;
}

bool FleetPanel::running() const
{
    // While a watch exists the run counts as running even when no logger is busy.
    return m_run && (m_run->busy() || m_watch);
}

bool FleetPanel::start()
{
    FleetOptions o;
    readBatchControls(*m_ctx.batch, o.batch);
    o.batch.folder = m_ctx.batchOptions.folder;
    o.batch.suffix = m_ctx.batchOptions.suffix;
    o.read = readDataOptions(*m_ctx.prefs);
    const ExportOptions exportOptions = o.read.exportOptions();
    // The export options are read once here and frozen into the callable, so preference changes
    // made during the run do not reach it.
    o.read.exportOptions = [exportOptions] { return exportOptions; };
    o.read.offerFastRead = false;
    o.batch.addSerial = o.read.addSerial;
    o.batch.addName = o.read.addName;
    // Checked before FleetRun is made, so this refusal leaves any earlier m_run as it was.
    if (o.batch.readData && !o.batch.addSerial && !o.batch.addName) {
        m_ctx.prompts->message(QStringLiteral("Reading device data in Batchmode requires to set Option Add Serial or "
                                              "Add Devicename in Setup Dialog."));
        return false;
    }
    o.appFolder = m_ctx.appFolder;
    // The settings the window holds, as Write Settings would send them.
    if (o.batch.writeSettings)
        o.settingsFile = SettingsFileForm::save(*m_ctx.settings);
    // Admin mode only: the leading number of the Serial text, rounded half to even and kept to 16
    // bits; "70000" gives 70000 & 0xFFFF = 4464.
    if (o.batch.writeSerial && m_ctx.admin_mode)
        o.firstSerial = int(roundHalfEven(leadingNumber(o.batch.nextSerial.trimmed()))) & 0xFFFF;
    o.again = m_again->isChecked();
    o.txLatency = m_ctx.prefs->txLatencyText();
    o.transport = [](const QString &port) { return TransportFactory::create(port); };

    // Replaces any earlier run; Qt drops the connections of the destroyed run with it.
    m_run = std::make_unique<FleetRun>(o);
    QString problem;
    // On failure the run is dropped again, so running() reports false.
    if (!m_run->prepare(&problem)) {
        m_run.reset();
        m_ctx.prompts->message(problem, QStringLiteral("Please check!"), Prompts::Icon::Warning);
        return false;
    }
    m_table->setRowCount(0);
    connect(m_run.get(), &FleetRun::rowAdded, this, [this](int row) {
        // Each row gets an empty item in every column but Progress, which showRow fills, and a
        // 0..100 bar in Progress.
        m_table->insertRow(row);
        for (int c = 0; c < FleetColumnCount; ++c)
            if (c != FleetColProgress)
                m_table->setItem(row, c, new QTableWidgetItem);
        auto *bar = new QProgressBar(m_table);
        bar->setRange(0, 100);
        m_table->setCellWidget(row, FleetColProgress, bar);
        showRow(row);
    });
    connect(m_run.get(), &FleetRun::rowChanged, this, &FleetPanel::showRow);
    // Ends the run when there is no watch or when the run is stopping; a watched run going idle
    // between loggers keeps going.
    connect(m_run.get(), &FleetRun::idle, this, [this] {
        if (!m_watch || m_run->stopping())
            ended();
    });
    const QStringList ticked = tickedPorts();
    if (m_watchBox->isChecked()) {
        // None ticked: every port is watched.
        m_watch = std::make_unique<FleetWatch>(m_all->isChecked() || ticked.isEmpty() ? ports
                                                                                       : FleetWatch::givenPorts(ticked));
        connect(m_watch.get(), &FleetWatch::appeared, m_run.get(), &FleetRun::addPort);
        connect(m_watch.get(), &FleetWatch::gone, m_run.get(), &FleetRun::portGone);
        m_watch->start();
    } else {
        // Without watching, the ticked ports run once, as listed.
        m_run->start(ticked);
    }
    return true;
}

void FleetPanel::stop()
{
    if (!m_run)
        return;
    // The watch stops first, so no port is added while the run stops. With nothing busy, ended
    // runs here; otherwise the idle signal calls it.
    if (m_watch)
        m_watch->stop();
    m_run->stop();
    if (!m_run->busy())
        ended();
}

void FleetPanel::ended()
{
    if (m_watch) {
        m_watch->stop();
        m_watch.reset();
    }
    bool failed = false;
    // One failed row makes the whole run count as failed.
    for (const FleetRow &r : m_run->rows())
        failed = failed || r.failed();
    // The next serial number for the next run.
    if (m_run->nextSerial() >= 0)
        m_ctx.batch->setText("Serial", QString::number(qMin(m_run->nextSerial(), 0xFFFF)));
    // The same failure flag goes to the beep and to finished.
    m_ctx.prompts->beep(failed);
    emit finished(failed);
}

void FleetPanel::showRow(int row)
{
    // Rows are looked up by index, so table rows and run rows must keep the same order.
    const FleetRow &r = m_run->rows().at(row);
    m_table->item(row, FleetColPort)->setText(r.port);
    m_table->item(row, FleetColSerial)->setText(r.identified ? QString::number(r.serial) : QString());
    m_table->item(row, FleetColName)->setText(r.name);
    // The step running, or at the end the last one that ran.
    int shown = r.currentStep;
    // With no step running, the last step with a state other than NotRun or Skipped is shown.
    // Steps Done, Failed, NotRun show index 1; with none such the column stays empty.
    if (shown < 0)
        for (int i = 0; i < int(r.steps.size()); ++i)
            if (r.steps[i] != FleetRow::State::NotRun && r.steps[i] != FleetRow::State::Skipped)
                shown = i;
    QString step;
    if (shown >= 0)
        step = BatchRun::stepCaption(shown) + QStringLiteral(": ") + FleetText::state(r.steps[shown]);
    m_table->item(row, FleetColStep)->setText(step);
    // A cell without a progress bar gives a null cast, and the value is then not set.
    if (auto *bar = qobject_cast<QProgressBar *>(m_table->cellWidget(row, FleetColProgress)))
        bar->setValue(r.percent(m_run->chosenSteps()));
    QTableWidgetItem *result = m_table->item(row, FleetColResult);
    result->setText(FleetText::result(r));
    // Unfinished rows take the Active status color, finished ones Done or Failed; the row's file
    // goes in the tooltip.
    const QString status = r.finished ? QLatin1String(r.failed() ? BatchStatus::Failed : BatchStatus::Done)
                                      : QLatin1String(BatchStatus::Active);
    result->setForeground(QColor(QRgb(BatchRun::statusColor(status))));
    result->setToolTip(r.file);
}

} // namespace trovik
