/*
 * Implements the Connect/Disconnect toggle. A ConnectionRun fixes its direction when it is made
 * (connect when no logger is connected) and is driven in the order begin, exchanges, show, end.
 * Only exchanges talks to the logger; toggleConnection runs all four stages in the caller, while
 * toggleConnectionOn hands exchanges to a worker and holds the run in a shared_ptr until done is
 * called. Port losses are counted on the link and compared with the count already handled, so each
 * loss is reported only once.
 */
#include "operations/connection.h"

#include "operations/controlmodel.h"
#include "common/waits.h"
#include "device/connectengine.h"
#include "device/devicequeries.h"
#include "operations/controls/firmwaregating.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "link/transport.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/appcontext.h"
#include "operations/sessiontexts.h"
#include "operations/statusline.h"
#include "operations/exchangethread.h"

#include <QThread>

#include <memory>

namespace trovik {

namespace {

using Icon = Prompts::Icon;
// These buttons are enabled together on connect and disabled together on disconnect.
const char *const kDeviceButtons[] = {"But_ReadSet", "But_WriteSet", "But_EraseData", "But_ReadData",
                                      "But_Check_Time", "But_Unbrick", "But_GPS"};

// One press of "Connect" or "Disconnect": the window's steps before, the
// exchanges (which may run on another thread), and the window's steps after.
class ConnectionRun
{
public:
    // A run made while a logger is connected disconnects it.
    explicit ConnectionRun(AppContext &c) : c(c), connecting(!c.logger.connected) {}

    // The window disabled and "Please Wait" up; a connect takes the port chosen.
    void begin();
    // The second before the logger is spoken to, then the exchanges.
    void exchanges(bool blockingPause);
    // What the exchanges found shown; true when the settings are to be read
    // now, as a connect outside admin mode and outside a batch run ends.
    bool show();
    // The window usable again, and how the run ended.
    ConnectionEnd end();

    // Handed to runExchangesOn as the object whose thread is the home thread.
    QObject &home() { return m_home; }

private:
    bool connected();
    void notConnected();
    // Runs `fn` on the thread the run was made on: the windows, the prompts,
    // the shell and the event log live there.
    void onHome(const std::function<void()> &fn) { onThreadOf(m_home, fn); }

    AppContext &c;
    const bool connecting;
    QObject m_home;
    // A connect: whether a port was chosen, and what the admin typed.
    bool transportSet = false;
    bool admin = false;
    Identity typed;
    SettingsImage image;
    ConnectOutcome outcome;
    // A disconnect: whether the port closed without error.
    bool closed = true;
    // Port loss count when the run began; end compares it to tell a loss during this run.
    int lossesBefore = 0;
    ConnectionEnd ended = ConnectionEnd::NotConnected;
};

void ConnectionRun::begin()
{
    ControlModel &m = *c.main;
    c.shell->setMainWindowEnabled(false);
    for (const char *b : {"But_Connect", "But_Scan", "Combo1"})
        m.setEnabled(b, false);
    c.link->idle_poll = false;
    c.shell->showWaitWindow(true);
    // Admin mode, the typed identity and the settings image are copied below, and exchanges works
    // on these copies rather than on c.logger.
    lossesBefore = c.link->portLossCount();
    if (!connecting)
        return;
    // A null transport means no port is chosen; exchanges then does nothing and show reports
    // NoPort.
    std::unique_ptr<Transport> transport = c.selectedTransport();
    transportSet = transport != nullptr;
    if (transportSet)
        c.link->setTransport(std::move(transport));
    admin = c.admin_mode;
    typed = c.logger.identity;
    image = c.logger.image;
}

void ConnectionRun::exchanges(bool blockingPause)
{
    DeviceLink &link = *c.link;
    // true on the worker path and false on the direct path; either way the logger is not spoken to
    // for one second of the link's pace.
    if (blockingPause)
        QThread::msleep(static_cast<unsigned long>(link.pace().realMs(1)));
    else
        wait_seconds(1, link.pace());
    // A disconnect drops any buffered input and then closes; the result is kept for show.
    if (!connecting) {
        link.clearReceived();
        closed = link.closePort();
        return;
    }
    if (!transportSet)
        return;
    // The typed identity is passed only in admin mode. The callback reports whether the port
    // opened, and its window work is sent to the home thread through onHome.
    outcome = connectOnLink(link, *c.queries, image, admin ? &typed : nullptr, [this, &link](bool opened) {
        onHome([&] {
            if (!opened)
                showNotice(*c.prompts, portNotOpenedNotice(link.portError()));
            c.main->setText("But_Connect", QStringLiteral("Waiting..."));
        });
    });
    // On failure the port is closed so that the next Connect starts from a closed port.
    if (!outcome.ok())
        link.closePort(); // errors ignored
}

void ConnectionRun::notConnected()
{
    // The image is kept even on failure; identity_ok is updated only when the identity was asked.
    c.logger.image = outcome.image;
    const ConnectResult &r = outcome.found;
    if (r.identityAsked)
        c.logger.identity_ok = r.identity_ok;
    using Kind = ConnectOutcome::Kind;
    // NoAnswer and PortNotOpened get only the generic failure notice; any other failure also
    // reports unreadable device info.
    if (outcome.kind != Kind::NoAnswer && outcome.kind != Kind::PortNotOpened)
        showNotice(*c.prompts, deviceInfoUnreadableNotice());
    showNotice(*c.prompts, failedToConnectNotice());
    c.main->setText("But_Connect", QStringLiteral("Connect"));
}

// True only for a supported logger outside admin mode and outside a batch run. In admin mode the
// identity fields are neither overwritten nor locked, so they keep what the admin typed.
bool ConnectionRun::connected()
{
    ControlModel &m = *c.main;
    const ConnectResult &r = outcome.found;
    c.logger.image = outcome.image;
    c.logger.identity_ok = r.identity_ok;
    c.logger.identity = outcome.identity;
    if (!c.admin_mode)
        m.setText("Text_HW", r.hardware);
    c.write_log(QStringLiteral("Connected Device HW: ") + r.hardware);
    if (!c.admin_mode)
        m.setText("Text_SW", r.software);
    c.write_log(QStringLiteral("Connected Device SW: ") + r.software);

    if (!c.admin_mode)
        m.setText("Text_DevName", r.name);
    m.setEnabled("Text_DevName", true);

    if (outcome.repairSent && !outcome.repairAnswered)
        showNotice(*c.prompts, repairFailedNotice());

    GatingTargets targets{c.main, c.settings ? &c.settings->config() : nullptr,
                          c.prefs ? &c.prefs->model() : nullptr};
    // Firmware gating enables the controls that fit the identity and yields the page read mode
    // kept on the logger state.
    c.logger.page_read_mode = apply_firmware_gating({c.logger.identity, c.admin_mode}, targets);

    if (!c.admin_mode)
        m.setText("Text_Ser", QString::number(r.serial));
    c.write_log(QStringLiteral("Connected Device Serial: ") + QString::number(r.serial));

    showDeviceStatus(m, outcome.status);

    m.setText("But_Connect", QStringLiteral("Disconnect"));
    c.logger.connected = true;
    m.setEnabled("But_Exit", false);
    for (const char *b : kDeviceButtons)
        m.setEnabled(b, true);
    ended = ConnectionEnd::Connected;
    if (c.admin_mode)
        for (const char *t : {"Text_HW", "Text_SW", "Text_Ser"})
            m.setEnabled(t, true);

    // The port stays open with Write Settings disabled; the run ends Unsupported instead of
    // Connected.
    if (!outcome.capabilities.writeSettings) {
        m.setEnabled("But_WriteSet", false);
        showNotice(*c.prompts, unsupportedSoftwareNotice(c.updateUrl));
        ended = ConnectionEnd::Unsupported;
        return false;
    }
    return !c.admin_mode && c.batch_state != BatchState::Running;
}

// What "Disconnect" shows once the port is closed (`closed`: without error).
void disconnectShown(AppContext &c, bool closed, bool portGone)
{
    // Clearing settingsInLogger makes settingsEditedSinceLogger report no edits until the settings
    // are read again.
    ControlModel &m = *c.main;
    c.logger.settingsInLogger.clear();
    c.write_log(QStringLiteral("Disconnected"));
    m.setText("But_Connect", QStringLiteral("Connect"));
    c.logger.connected = false;
    m.setEnabled("But_Exit", true);
    for (const char *b : kDeviceButtons)
        m.setEnabled(b, false);
    m.setVisible("Label_memvolt", false);
    m.setVisible("Label_devicetime", false);
    if (!c.admin_mode) {
        for (const char *t : {"Text_HW", "Text_SW", "Text_Ser"}) {
            m.setEnabled(t, false);
            m.setText(t, QStringLiteral("n/a"));
        }
        m.setEnabled("Text_DevName", false);
        m.setText("Text_DevName", QString());
    }
    c.link->activity_level = 0;
    // A port that went away is closed already; there is nothing to report.
    if (!closed && !portGone)
        c.prompts->message(QStringLiteral("Error closing COM port"), QStringLiteral("Error"), Icon::Error);
}

// Used on port loss, where portGone suppresses the error message for a failed close.
void disconnectSteps(AppContext &c, bool portGone)
{
    c.link->clearReceived();
    disconnectShown(c, c.link->closePort(), portGone);
}

bool ConnectionRun::show()
{
    if (!connecting) {
        disconnectShown(c, closed, false);
        ended = ConnectionEnd::Disconnected;
    } else if (!transportSet) {
        showNotice(*c.prompts, noPortNotice());
        ended = ConnectionEnd::NoPort;
    } else if (outcome.ok()) {
        return connected();
    } else {
        notConnected();
    }
    return false;
}

// Scan and the port list return only when no logger is connected; a loss during the run overrides
// the end with PortLost.
ConnectionEnd ConnectionRun::end()
{
    ControlModel &m = *c.main;
    c.shell->setMainWindowEnabled(true);
    c.shell->showWaitWindow(false);
    m.setEnabled("But_Connect", true);
    c.link->idle_poll = true;
    if (!c.logger.connected) {
        m.setEnabled("But_Scan", true);
        m.setEnabled("Combo1", true);
    }
    return portLostDuring(c, lossesBefore) ? ConnectionEnd::PortLost : ended;
}

} // namespace

// False when no loss is pending or this loss count was already handled; otherwise it reports once,
// disconnects if needed and resets the window as the end of a Connect would.
bool handle_port_lost(AppContext &c, const QString &outcome)
{
    DeviceLink &link = *c.link;
    if (!link.portLost() || c.logger.port_losses_handled == link.portLossCount())
        return false;
    c.logger.port_losses_handled = link.portLossCount();
    c.write_log(QStringLiteral("Connection lost: ") + link.lostReason());
    showNotice(*c.prompts, portLostNotice(link.lostReason(), outcome, c.shell->againAfterPortLost()));
    if (c.logger.connected)
        disconnectSteps(c, true);
    // The common end of "Connect": the window usable, a new port choosable.
    ControlModel &m = *c.main;
    m.setEnabled("But_Connect", true);
    m.setEnabled("But_Scan", true);
    m.setEnabled("Combo1", true);
    link.idle_poll = true;
    c.shell->showWaitWindow(false);
    c.shell->setMainWindowEnabled(true);
    return true;
}

bool portLostDuring(AppContext &c, int lossesBefore, const QString &outcome)
{
    // Runs first so that a pending loss is reported even when the count comparison alone would
    // give true; e.g. a count of 3 against lossesBefore 2, already handled elsewhere, still gives
    // true.
    const bool reportedNow = handle_port_lost(c, outcome);
    return reportedNow || c.link->portLossCount() != lossesBefore;
}

bool settingsEditedSinceLogger(const AppContext &c)
{
    // True only when connected, settings are present, a snapshot exists and the saved form now
    // differs from it.
    return c.logger.connected && c.settings && !c.logger.settingsInLogger.isEmpty()
           && SettingsFileForm::save(*c.settings) != c.logger.settingsInLogger;
}

bool confirmLeavingEdits(AppContext &c)
{
    // No prompt outside settings editing, while batch_state is anything but Idle, or without
    // edits.
    if (!c.shell->editsSettings() || c.batch_state != BatchState::Idle || !settingsEditedSinceLogger(c))
        return true;
    return c.prompts->askYesNoDefaultNo(
        QStringLiteral("The settings were changed but not written to the logger. Disconnect anyway?"), QString(),
        Icon::Warning);
}

ConnectionEnd But_Connect_Click(AppContext &c)
{
    // Nothing has been disabled yet: No leaves everything as it was.
    if (c.logger.connected && !confirmLeavingEdits(c))
        return ConnectionEnd::Declined;
    return toggleConnection(c);
}

ConnectionEnd toggleConnection(AppContext &c)
{
    // All four stages run in the caller, and after a connect the settings are read before end
    // re-enables the window.
    ConnectionRun run(c);
    run.begin();
    run.exchanges(false);
    if (run.show())
        c.shell->readSettings();
    return run.end();
}

void But_Connect_ClickOn(AppContext &c, QObject *worker, std::function<void(ConnectionEnd)> done)
{
    if (c.logger.connected && !confirmLeavingEdits(c)) {
        done(ConnectionEnd::Declined);
        return;
    }
    toggleConnectionOn(c, worker, std::move(done));
}

void toggleConnectionOn(AppContext &c, QObject *worker, std::function<void(ConnectionEnd)> done)
{
    // The shared_ptr keeps the run alive across both callbacks until done has been called.
    auto run = std::make_shared<ConnectionRun>(c);
    run->begin();
    runExchangesOn(*c.link, worker, run->home(), [run] { run->exchanges(true); },
                   [&c, worker, run, done = std::move(done)]() mutable {
                       // done receives end()'s result only after any settings read has finished.
                       auto end = [run, done = std::move(done)] { done(run->end()); };
                       // The settings read that ends a connect runs on `worker` as well.
                       if (run->show())
                           c.shell->readSettingsOn(worker, std::move(end));
                       else
                           end();
                   });
}

} // namespace trovik
