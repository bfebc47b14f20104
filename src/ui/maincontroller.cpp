#include "ui/maincontroller.h"

#include "common/appinfo.h"
#include "common/waits.h"
#include "files/adminwords.h"
#include "files/appfolder.h"
#include "operations/activitylamp.h"
#include "operations/preferences.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "link/portlist.h"
#include "link/transport.h"
#include "demo/transportfactory.h"
#include "operations/settingsmodel.h"
#include "operations/connection.h"
#include "operations/firmwareupdate.h"
#include "operations/maintenance.h"
#include "operations/portscan.h"
#include "operations/readdata.h"
#include "operations/readsettings.h"
#include "operations/serialtracing.h"
#include "operations/settingsdialogs.h"
#include "operations/session.h"
#include "operations/settingsfiles.h"
#include "operations/writesettings.h"
#include "ui/fleetpanel.h"
#include "ui/formbatch.h"
#include "ui/formcamera.h"
#include "ui/formconfig.h"
#include "ui/formestimate.h"
#include "ui/formreaddata.h"
#include "ui/formsetup.h"
#include "ui/formupdater.h"
#include "ui/formwait.h"
#include "ui/mainwindow.h"
#include "ui/ownedwindow.h"
#include "ui/windowplaces.h"
#include "ui/qtprompts.h"
#include "ui/settingspanel.h"
#include "ui/splashscreen.h"
#include "ui/trackviewer.h"
#include "ui/windowshell.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace trovik {

MainController::MainController(Prompts *prompts, MainOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_ownPrompts(prompts ? nullptr : std::make_unique<QtPrompts>()),
      m_session(std::make_unique<Session>(prompts ? *prompts : *m_ownPrompts)),
      m_ctx(m_session->ctx),
      m_shell(std::make_unique<WindowShell>(*this)),
      m_mainModel(&m_session->main),
      m_batchModel(&m_session->batch),
      m_prefs(m_session->prefs.get()),
      m_settings(m_session->settings.get()),
      m_link(m_session->link.get()),
      m_queries(m_session->queries.get())
{
    prompts = m_ctx.prompts;
    m_ctx.shell = m_shell.get();
    m_exchangeThread.setObjectName(QStringLiteral("Exchanges"));
    m_exchanges = new QObject;
    m_exchanges->moveToThread(&m_exchangeThread);
    connect(&m_exchangeThread, &QThread::finished, m_exchanges, &QObject::deleteLater);
    m_exchangeThread.start();
    m_ports = std::make_unique<PortList>();
    m_ports->setDemo(m_options.demo);
    m_ports->setExtraPorts(m_options.extraPorts);

    m_ctx.selectedPort = [this] { return m_ports->selectedItem(); };
    m_tracing = std::make_unique<SerialTracing>(QStringLiteral("Trovik GPS Control Center ") +
                                                QLatin1String(kAppVersion));
    m_ctx.makeTransport = [this](const QString &entry) {
        auto transport = TransportFactory::create(entry);
        if (!transport || !m_prefs->model().checked(QStringLiteral("Check_Trace")))
            return transport;
        transport = m_tracing->wrap(std::move(transport));
        if (!m_tracing->currentPath().isEmpty())
            m_ctx.write_log(QStringLiteral("Serial exchange recorded in ") +
                            QDir::toNativeSeparators(m_tracing->currentPath()));
        return transport;
    };

    auto *lamp = new ActivityLamp(*m_link, this);
    connect(lamp, &ActivityLamp::colorChanged, this, [this](quint32 rgb) { m_mainModel->setColor("Shape1", rgb); });
    // A logger unplugged while nothing runs: say so and disconnect at once.
    // A running operation reports it itself when it ends.
    connect(m_link, &DeviceLink::connectionLost, this, [this] {
        if (!busy())
            handle_port_lost(m_ctx);
    });

    m_main = std::make_unique<MainWindow>(*m_mainModel);
    m_setup = std::make_unique<FormSetup>(*m_prefs);
    m_splash = std::make_unique<SplashScreen>();
    m_wait = std::make_unique<FormWait>();
    m_readDataModel = std::make_unique<ControlModel>(QStringLiteral("Form_ReadData"));
    defineReadDataControls(*m_readDataModel);
    m_readData = std::make_unique<FormReadData>(*m_readDataModel);
    m_ctx.readDataForm = m_readDataModel.get();
    connect(m_readData.get(), &FormReadData::stopRequested, this, [this] { set_stop(m_ctx); });
    // The dialogs have no Qt parent: disabling the main window must not disable them.
    const auto enableMain = [this](bool on) { m_ctx.shell->setMainWindowEnabled(on); };
    m_estimate = std::make_unique<FormEstimate>(*m_mainModel, *prompts, enableMain);
    m_config = std::make_unique<FormConfig>(*m_settings, *prompts, enableMain);
    m_camera = std::make_unique<FormCamera>(*m_settings, enableMain);
    m_updater = std::make_unique<FirmwareUpdate>();
    m_updaterForm = std::make_unique<FormUpdater>(*m_updater);
    makeBatch();
    m_main->settingsArea()->addWidget(new SettingsPanel(*m_settings));
    m_tracks = std::make_unique<TrackViewer>(m_ctx);
    // These stay above the main window while it waits for them; without a Qt
    // parent, since a disabled main window must not disable them.
    // Each opens centred over the main window the first time.
    for (QWidget *w : {static_cast<QWidget *>(m_readData.get()), static_cast<QWidget *>(m_batch.get()),
                       static_cast<QWidget *>(m_estimate.get()), static_cast<QWidget *>(m_setup.get()),
                       static_cast<QWidget *>(m_config.get()), static_cast<QWidget *>(m_camera.get()),
                       static_cast<QWidget *>(m_updaterForm.get()), static_cast<QWidget *>(m_wait.get())}) {
        ownWindow(w, m_main.get());
        WindowPlaces::remember(w, QLatin1String(w->metaObject()->className()));
    }
    WindowPlaces::remember(m_main.get(), QStringLiteral("MainWindow"));
    m_tracks->setOwner(m_main.get());
    if (auto *qt = dynamic_cast<QtPrompts *>(prompts))
        qt->setParent(m_main.get());

    connect(m_prefs, &Preferences::adminRequested, this, &MainController::set_admin);
    connect(m_prefs, &Preferences::unbrickUnlocked, this, [this] { m_mainModel->setVisible("But_Unbrick", true); });
    connect(m_prefs, &Preferences::updaterUnlocked, this, [this] { m_mainModel->setVisible("But_Updater", true); });
    connect(m_prefs, &Preferences::cameraUnlocked, this, [this] { m_mainModel->setVisible("But_camera", true); });
    connect(m_setup.get(), &FormSetup::finishedEditing, this, [this] {
        m_main->setEnabled(true);
        m_main->raise();
        m_main->activateWindow();
    });
    connect(m_main.get(), &MainWindow::logoClicked, this, &MainController::Image2_Click);
    connect(m_main.get(), &MainWindow::aboutRequested, this, [this] {
        m_ctx.prompts->message(aboutText(m_ctx.appFolder), QStringLiteral("About Trovik GPS Control Center"),
                               Prompts::Icon::Information);
    });
    // Closing the window while a logger is connected ends the connection as
    // Disconnect does (asking first about settings not written), so the log
    // says so and the port is let go properly.
    m_main->closing = [this] {
        // A download on the exchange thread stops after its page, and the
        // window closes once its file is finished.
        if (m_busy && m_link->thread() != thread()) {
            m_ctx.stop_requested = true;
            m_closeWhenDone = true;
            return false;
        }
        // A batch run leaves out the steps still to come and ends its step
        // first (a download after its page).
        if (batchRunning()) {
            m_ctx.stop_requested = true;
            m_batch->run().set_batch_stop();
            m_closeWhenDone = true;
            return false;
        }
        // Not from inside a running exchange: that one ends the program as before.
        if (!m_ctx.logger.connected || m_busy || !m_main->isEnabled())
            return true;
        if (!confirmLeavingEdits(m_ctx))
            return false;
        toggleConnection(m_ctx);
        return true;
    };
    connect(m_main.get(), &MainWindow::frameClosed, this, [this] {
        // Leaving through the window frame does not save the preferences.
        unloadWindows();
    });
    connectButtons();
}

MainController::~MainController()
{
    // A download still running ends after its page and brings its link
    // home; its questions and texts come to this thread meanwhile, so this
    // thread serves them instead of blocking on the exchange thread. Any
    // other run on the exchange thread ends as well, its window steps after
    // included.
    if ((m_busy && m_offThread) || batchRunning()) {
        m_ctx.stop_requested = true;
        m_updater->set_update_cancel(); // a firmware update waiting for Start, or running
        if (batchRunning())
            m_batch->run().set_batch_stop();
        while (m_busy || batchRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_exchangeThread.quit();
    m_exchangeThread.wait();
    // The places were this folder's; another controller keeps its own.
    WindowPlaces::setFolder({});
}

ControlModel &MainController::mainModel() { return *m_mainModel; }
bool MainController::busy() const { return m_busy || batchRunning(); }
bool MainController::batchRunning() const { return m_batch && m_batch->run().running(); }
ControlModel &MainController::batchModel() { return *m_batchModel; }
Preferences &MainController::preferences() { return *m_prefs; }

void MainController::connectButtons()
{
    connect(m_main->button("But_Exit"), &QPushButton::clicked, this, &MainController::But_Exit_Click);
    connect(m_main->button("But_Setup"), &QPushButton::clicked, this, &MainController::But_Setup_Click);
    connect(m_main->button("But_Scan"), &QPushButton::clicked, this, [this] {
        guarded([this] { But_Scan_Click(*m_ports, *m_mainModel); });
    });
    connect(m_ports.get(), &PortList::changed, this, &MainController::showPortList);
    connect(m_main->portCombo(), QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { m_ports->select(index); });
    // These run their exchanges on the exchange thread; the window goes on
    // with its own events meanwhile and is busy until the run has ended.
    connect(m_main->button("But_Connect"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) {
            But_Connect_ClickOn(m_ctx, m_exchanges, [done = std::move(done)](ConnectionEnd) { done(); });
        },
                  [this] {
                      if (m_ctx.logger.connected)
                          traceIdentified();
                  });
    });
    connect(m_main->button("But_EraseData"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) {
            eraseDataOn(m_ctx, m_exchanges, [this, done = std::move(done)](const EraseRun &run) {
                m_lastErase = run;
                done();
            });
        });
    });
    connect(m_main->button("But_Check_Time"), &QPushButton::clicked, this, [this] {
        // The window shows the comparison in its message only.
        offThread([this](std::function<void()> done) {
            But_Check_Time_ClickOn(m_ctx, m_exchanges, [done = std::move(done)](const ClockComparison &) { done(); });
        });
    });
    connect(m_main->button("But_GPS"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) { But_GPS_ClickOn(m_ctx, m_exchanges, std::move(done)); });
    });
    connect(m_main->button("But_Unbrick"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) { But_Unbrick_ClickOn(m_ctx, m_exchanges, std::move(done)); });
    });
    connect(m_main->button("But_ReadSet"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) { But_ReadSet_ClickOn(m_ctx, m_exchanges, std::move(done)); });
    });
    connect(m_main->button("But_WriteSet"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) {
            But_WriteSet_ClickOn(m_ctx, m_exchanges, [this, done = std::move(done)](const WriteSettingsRun &run) {
                m_lastWrite = run;
                done();
            });
        });
    });
    connect(m_main->button("But_ReadData"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) {
            But_ReadData_ClickOn(m_ctx, m_exchanges, [this, done = std::move(done)](const ReadDataResult &result) {
                m_lastReadData = result;
                done();
            });
        }, [this] { emit readDataFinished(); });
    });
    // The updater's window stays with the user until Start; the exchanges then
    // run on the exchange thread, its questions come back here.
    connect(m_main->button("But_Updater"), &QPushButton::clicked, this, [this] {
        offThread([this](std::function<void()> done) {
            m_updater->But_Updater_ClickOn(m_ctx, m_exchanges, std::move(done));
        });
    });
    connect(m_main->button("But_Estimate"), &QPushButton::clicked, this, [this] { m_estimate->But_Estimate_Click(); });
    connect(m_main->button("But_Advance"), &QPushButton::clicked, this, [this] { m_config->But_Advance_Click(); });
    connect(m_main->button("But_camera"), &QPushButton::clicked, this, [this] { m_camera->But_camera_Click(); });
    // Not while a short exchange waits: a batch run must not start inside its wait.
    connect(m_main->button("But_Batch"), &QPushButton::clicked, this,
            [this] { guarded([this] { m_batch->But_Batch_Click(); }); });
    connect(m_main->button("But_Default"), &QPushButton::clicked, this, [this] { But_Default_Click(m_ctx); });
    connect(m_main->button("But_SaveSet"), &QPushButton::clicked, this, [this] { But_SaveSet_Click(m_ctx); });
    connect(m_main->button("But_LoadSet"), &QPushButton::clicked, this, [this] { But_LoadSet_Click(m_ctx); });
    connect(m_main->button("But_Incserial"), &QPushButton::clicked, this, [this] { m_settings->But_Incserial_Click(); });
    connect(m_main->button("But_ViewTrack"), &QPushButton::clicked, this, [this] { m_tracks->But_ViewTrack_Click(); });
}

void MainController::makeBatch()
{
    // A batch run's steps run their exchanges on the exchange thread, as the
    // buttons do; its connect names the trace after the logger, as a plain
    // connect does.
    BatchSteps steps = BatchSteps::standard(m_exchanges);
    steps.connect = [this, plain = std::move(steps.connect)](AppContext &c, BatchSteps::Done done) {
        plain(c, [this, done = std::move(done)](const BatchStepEnd &end) {
            if (m_ctx.logger.connected)
                traceIdentified();
            done(end);
        });
    };
    m_batch = std::make_unique<FormBatch>(m_ctx, std::move(steps));
    // Closing the window during a batch run waits for its end.
    connect(&m_batch->run(), &BatchRun::runFinished, this, [this] {
        if (m_closeWhenDone) {
            m_closeWhenDone = false;
            m_main->close();
        }
    });
    if (m_options.demo) // the demo hub: four virtual loggers
        m_batch->fleet()->ports = [] { return TransportFactory::hubDemoEntries(); };
}

void MainController::traceIdentified()
{
    // The trace of this connection names the logger it found.
    const QString before = m_tracing->currentPath();
    m_tracing->identified(m_ctx.logger.image);
    if (m_tracing->currentPath() != before)
        m_ctx.write_log(QStringLiteral("Serial exchange recorded in ") +
                        QDir::toNativeSeparators(m_tracing->currentPath()));
}

void MainController::guarded(const std::function<void()> &handler)
{
    // The short exchanges leave the window enabled; a second click while one
    // runs must not start another exchange inside its wait.
    if (busy())
        return;
    m_busy = true;
    handler();
    m_busy = false;
}

void MainController::offThread(const std::function<void(std::function<void()>)> &start,
                               std::function<void()> ended)
{
    if (busy())
        return;
    m_busy = true;
    m_offThread = true;
    start([this, ended = std::move(ended)] {
        m_busy = false;
        m_offThread = false;
        if (ended)
            ended();
        if (m_closeWhenDone) {
            m_closeWhenDone = false;
            m_main->close();
        }
    });
}

void MainController::showPortList()
{
    QComboBox *combo = m_main->portCombo();
    combo->clear();
    combo->addItems(m_ports->items());
    combo->setCurrentIndex(m_ports->selectedIndex());
    // Ports the system has but that would not open stay out of the list; say
    // why where the user looks for them (typically missing serial permissions).
    QStringList why;
    for (const auto &skipped : m_ports->skipped())
        why << skipped.first + QStringLiteral(": ") + skipped.second;
    combo->setToolTip(why.isEmpty() ? QString()
                                    : QStringLiteral("Ports that could not be opened:\n") + why.join(QLatin1Char('\n')));
}

void MainController::startup()
{
    const QString version = QLatin1String(kAppVersion);
    m_splash->setVersionText(QStringLiteral("Version ") + version);
    m_main->setWindowTitle(QLatin1String(kMainWindowTitle) + version);
    m_main->hide();
    m_wait->hide();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_splash->move(screen->availableGeometry().center() - m_splash->rect().center());
    m_splash->show();
    wait_seconds(1, m_link->pace());

    const QString appFolder = appFolderPath();
    QString appFolderProblem;
    if (!ensureAppFolder(appFolder, &appFolderProblem))
        appFolderProblem = appFolderFailedText(appFolder, appFolderProblem);
    m_session->openAppFolder(appFolder);
    WindowPlaces::setFolder(appFolderProblem.isEmpty() ? appFolder : QString());
    m_prefs->setAdminWords(AdminWords::load(m_ctx.appFolder));
    m_tracing->recordInFolder(SerialTracing::folderFor(m_ctx.appFolder));
    m_setup->setTraceFolder(QDir::toNativeSeparators(SerialTracing::folderFor(m_ctx.appFolder)));
    m_ctx.admin_mode = false;
    const QDateTime utcNow = m_queries->UTCTime();
    m_settings->load_defaults(false, utcNow.date());

    m_link->idle_poll = true;
    m_ctx.logger.image.image_a.fill(0);
    m_ctx.logger.image.write_a.fill(0);
    m_prefs->load_setup(m_ctx.appFolder);
    m_ports->fill_port_list();

    m_splash->hide();
    if (!appFolderProblem.isEmpty())
        m_ctx.prompts->message(appFolderProblem, {}, Prompts::Icon::Warning);
    m_ctx.write_log(QStringLiteral("Starting Control Center version: ") + version);
    // The whole form where the screen has room (a first start, or a place
    // not kept); the window system's default would cut it to two thirds.
    if (!WindowPlaces::restore(m_main.get(), QStringLiteral("MainWindow")))
        m_main->resize(m_main->sizeHint());
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
    if (!m_options.openFile.isEmpty())
        m_tracks->openFile(m_options.openFile);
}

void MainController::Image2_Click()
{
    if (m_splashShowing)
        return;
    m_splashShowing = true;
    m_splash->show();
    m_splash->raise();
    wait_seconds(4, m_link->pace()); // the main window stays usable meanwhile
    m_splash->hide();
    m_splashShowing = false;
}

void MainController::But_Setup_Click()
{
    m_main->setEnabled(false);
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
}

QString MainController::aboutText(const QString &appFolder)
{
    const QString docs = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/trovik-control-center");
    return QStringLiteral("Trovik GPS Control Center %1\r\n"
                          "Configures Trovik GPS loggers, downloads and shows their tracks.\r\n\r\n"
                          "Licence: MIT (the Qt %2 libraries under the LGPL 3, Qt Charts under the GPL 3).\r\n\r\n"
                          "Application folder (setup.cfg, logfile.txt, settings files): %3\r\n"
                          "README: %4\r\n"
                          "Manual pages: man trovikctl, man trovik-control-center\r\n\r\n"
                          "Keys: Alt and the letter of a main button (Alt+C Connect, Alt+D Read Data, "
                          "Alt+V View Track, ...), F1 this window.")
        .arg(QLatin1String(kAppVersion), QLatin1String(qVersion()), QDir::toNativeSeparators(appFolder),
             QDir::toNativeSeparators(QDir::cleanPath(docs) + QStringLiteral("/README.md")));
}

void MainController::But_Exit_Click()
{
    if (!m_prefs->save_setup(m_ctx.appFolder))
        m_ctx.prompts->message(QStringLiteral("File Error while saving Setup"));
    unloadWindows();
}

void MainController::set_admin()
{
    m_ctx.admin_mode = true;
    m_mainModel->setText("Label_Admin", QStringLiteral("Admin ON"));
    m_mainModel->setVisible("But_Incserial", true);
}

void MainController::unloadWindows()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_main->m_exiting = true;
    for (QWidget *w : {static_cast<QWidget *>(m_setup.get()), static_cast<QWidget *>(m_estimate.get()),
                       static_cast<QWidget *>(m_config.get()), static_cast<QWidget *>(m_camera.get()),
                       static_cast<QWidget *>(m_updaterForm.get()),
                       static_cast<QWidget *>(m_batch.get()), static_cast<QWidget *>(m_readData.get()),
                       static_cast<QWidget *>(m_splash.get()),
                       static_cast<QWidget *>(m_wait.get()), static_cast<QWidget *>(m_main.get())})
        w->hide();
    m_tracks->hide();
    emit quitRequested();
}

} // namespace trovik
