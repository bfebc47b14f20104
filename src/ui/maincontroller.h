#pragma once
#include "operations/appcontext.h"
#include "operations/maintenance.h"
#include "operations/writesettings.h"

#include <QObject>
#include <QThread>
#include <QStringList>

#include <functional>
#include <memory>

namespace trovik {

class ControlModel;
class DeviceLink;
class DeviceQueries;
class FormBatch;
class FormCamera;
class FormConfig;
class FormEstimate;
class FormReadData;
class FormUpdater;
class FirmwareUpdate;
class PortList;
class SerialTracing;
class Session;
class SettingsModel;
class FormSetup;
class FormWait;
class MainWindow;
class Preferences;
class SplashScreen;
class TrackViewer;
class WindowShell;

struct MainOptions {
    bool demo = false;      // list the virtual logger as the first port
    QStringList extraPorts; // ports given with --port
    QString openFile;       // a byte dump to show in the track window (--open)
};

// Owner of everything the main window holds: the models, the preferences, the
// event log, the windows. Runs start-up and shutdown and connects the buttons
// to their handlers.
class MainController : public QObject
{
    Q_OBJECT
public:
    // What "About..." says: version, licence, Qt version, the application
    // folder, where the README and the manual pages are.
    static QString aboutText(const QString &appFolder);

    // `prompts` may be a scripted implementation (tests); null means real dialogs.
    explicit MainController(Prompts *prompts = nullptr, MainOptions options = MainOptions(), QObject *parent = nullptr);
    ~MainController() override;

    // The start-up sequence: splash, application folder, defaults, presets,
    // setup.cfg, port list, first log line, main window shown.
    void startup();

    AppContext &context() { return m_ctx; }
    WindowShell &windowShell() { return *m_shell; }
    ControlModel &mainModel();
    ControlModel &batchModel();
    Preferences &preferences();
    MainWindow *mainWindow() const { return m_main.get(); }
    FormSetup *formSetup() const { return m_setup.get(); }
    SplashScreen *splash() const { return m_splash.get(); }
    FormWait *formWait() const { return m_wait.get(); }
    FormEstimate *formEstimate() const { return m_estimate.get(); }
    FormConfig *formConfig() const { return m_config.get(); }
    FormCamera *formCamera() const { return m_camera.get(); }
    FormReadData *formReadData() const { return m_readData.get(); }
    ControlModel &readDataModel() { return *m_readDataModel; }
    // What the last press of "Read Data" wrote.
    const ReadDataResult &lastReadData() const { return m_lastReadData; }
    // How the last press of "Erase Data" and of "Write Settings" ended.
    const EraseRun &lastErase() const { return m_lastErase; }
    const WriteSettingsRun &lastWrite() const { return m_lastWrite; }
    // An operation of the window's is running (a download runs on after its
    // button's handler has returned), or a batch run on one logger.
    bool busy() const;
    // The thread the window's long exchanges run on.
    QThread *exchangeThread() { return &m_exchangeThread; }
    FormUpdater *formUpdater() const { return m_updaterForm.get(); }
    FirmwareUpdate &firmwareUpdate() { return *m_updater; }
    FormBatch *formBatch() const { return m_batch.get(); }
    TrackViewer *trackViewer() const { return m_tracks.get(); }
    PortList &portList() { return *m_ports; }
    DeviceLink &link() { return *m_link; }
    DeviceQueries &queries() { return *m_queries; }
    SettingsModel &settings() { return *m_settings; }
    bool splashShowing() const { return m_splashShowing; }

    // Handlers.
    void But_Exit_Click();
    void But_Setup_Click();
    void Image2_Click();
    void set_admin();

signals:
    // Every window is unloaded: the program ends.
    void quitRequested();
    // A press of "Read Data" has ended (lastReadData() says what it wrote).
    void readDataFinished();

private:
    friend class WindowShell; // shows the windows for the handlers

    void unloadWindows();
    void connectButtons();
    void showPortList();
    void traceIdentified();
    // The batch dialog and its run on this window's operations.
    void makeBatch();
    bool batchRunning() const;
    // Runs a handler unless another exchange is already running.
    void guarded(const std::function<void()> &handler);
    // Starts a handler whose exchanges run on the exchange thread, unless
    // another runs: `start` gets the function to call at its end, on this
    // thread; `ended` runs then, and a close asked for meanwhile follows.
    void offThread(const std::function<void(std::function<void()>)> &start, std::function<void()> ended = {});

    MainOptions m_options;
    std::unique_ptr<Prompts> m_ownPrompts;
    // The models, preferences, link, queries and log the handlers run on.
    std::unique_ptr<Session> m_session;
    AppContext &m_ctx;
    // What the handlers show: this controller's windows.
    std::unique_ptr<WindowShell> m_shell;
    ControlModel *m_mainModel;
    ControlModel *m_batchModel;
    Preferences *m_prefs;
    SettingsModel *m_settings;
    DeviceLink *m_link;
    DeviceQueries *m_queries;
    std::unique_ptr<PortList> m_ports;
    std::unique_ptr<SerialTracing> m_tracing;
    std::unique_ptr<FormEstimate> m_estimate;
    std::unique_ptr<FormConfig> m_config;
    std::unique_ptr<FormCamera> m_camera;
    std::unique_ptr<FirmwareUpdate> m_updater;
    std::unique_ptr<FormUpdater> m_updaterForm;
    std::unique_ptr<FormBatch> m_batch;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<FormSetup> m_setup;
    std::unique_ptr<SplashScreen> m_splash;
    std::unique_ptr<FormWait> m_wait;
    std::unique_ptr<ControlModel> m_readDataModel;
    std::unique_ptr<FormReadData> m_readData;
    ReadDataResult m_lastReadData;
    EraseRun m_lastErase;
    WriteSettingsRun m_lastWrite;
    std::unique_ptr<TrackViewer> m_tracks;
    bool m_splashShowing = false;
    bool m_unloaded = false;
    bool m_busy = false;
    // Closing was asked for while a download or a batch run ran: it ends first.
    bool m_closeWhenDone = false;
    // The running operation is one of those whose exchanges run on the
    // exchange thread (it ends through the window's events).
    bool m_offThread = false;
    // Long exchanges run here, away from the window's events; `m_exchanges`
    // lives on it and takes their jobs.
    QThread m_exchangeThread;
    QObject *m_exchanges = nullptr;
};

} // namespace trovik
