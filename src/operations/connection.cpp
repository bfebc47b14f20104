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

namespace trovik {

namespace {

using Icon = Prompts::Icon;
const char *const kDeviceButtons[] = {"But_ReadSet", "But_WriteSet", "But_EraseData", "But_ReadData",
                                      "But_Check_Time", "But_Unbrick", "But_GPS"};

void failureStep(AppContext &c)
{
    showNotice(*c.prompts, failedToConnectNotice());
    c.main->setText("But_Connect", QStringLiteral("Connect"));
    c.link->closePort(); // errors ignored
}

void connectSteps(AppContext &c)
{
    ControlModel &m = *c.main;
    DeviceLink &link = *c.link;
    DeviceQueries &q = *c.queries;

    std::unique_ptr<Transport> transport = c.selectedTransport();
    if (!transport) {
        showNotice(*c.prompts, noPortNotice());
        return;
    }
    link.setTransport(std::move(transport));
    const bool opened = link.openPort();
    if (!opened)
        showNotice(*c.prompts, portNotOpenedNotice(link.portError()));

    link.clearReceived();
    m.setText("But_Connect", QStringLiteral("Waiting..."));

    // A port that did not open cannot answer: no point waiting for it.
    ConnectEngine engine(q);
    const ConnectResult r = opened ? engine.identify(c.logger.image) : ConnectResult();
    if (r.identityAsked)
        c.logger.identity_ok = r.identity_ok;
    if (!r.ok()) {
        if (r.outcome != ConnectResult::Outcome::NoAnswer)
            showNotice(*c.prompts, deviceInfoUnreadableNotice());
        failureStep(c);
        return;
    }

    // In admin mode the versions and the name stay as the administrator typed them.
    Identity found = r.identity();
    if (c.admin_mode) {
        found.hardware = c.logger.identity.hardware;
        found.software = c.logger.identity.software;
        found.name = c.logger.identity.name;
    }
    c.logger.identity = found;
    if (!c.admin_mode)
        m.setText("Text_HW", r.hardware);
    c.write_log(QStringLiteral("Connected Device HW: ") + r.hardware);
    if (!c.admin_mode)
        m.setText("Text_SW", r.software);
    c.write_log(QStringLiteral("Connected Device SW: ") + r.software);

    if (!c.admin_mode)
        m.setText("Text_DevName", r.name);
    m.setEnabled("Text_DevName", true);

    const Capabilities caps = c.capabilities();
    const QByteArray &repair = caps.repairOnConnect;
    if (!repair.isEmpty() && !engine.sendCommand(repair))
        showNotice(*c.prompts, repairFailedNotice());

    GatingTargets targets{c.main, c.settings ? &c.settings->config() : nullptr,
                          c.prefs ? &c.prefs->model() : nullptr};
    c.logger.page_read_mode = apply_firmware_gating({c.logger.identity, c.admin_mode}, targets);

    if (!c.admin_mode)
        m.setText("Text_Ser", QString::number(r.serial));
    c.write_log(QStringLiteral("Connected Device Serial: ") + QString::number(r.serial));

    refresh_status(q, m, c.logger.identity.software.text(), c.logger.identity_ok);

    m.setText("But_Connect", QStringLiteral("Disconnect"));
    c.logger.connected = true;
    m.setEnabled("But_Exit", false);
    for (const char *b : kDeviceButtons)
        m.setEnabled(b, true);
    c.operation_ok = true;
    if (c.admin_mode)
        for (const char *t : {"Text_HW", "Text_SW", "Text_Ser"})
            m.setEnabled(t, true);

    if (!caps.writeSettings) {
        m.setEnabled("But_WriteSet", false);
        showNotice(*c.prompts, unsupportedSoftwareNotice(c.updateUrl));
        c.operation_ok = false;
    } else if (!c.admin_mode && c.batch_state != BatchState::Running) {
        c.shell->readSettings();
    }
}

void disconnectSteps(AppContext &c, bool portGone = false)
{
    ControlModel &m = *c.main;
    c.logger.settingsInLogger.clear();
    c.write_log(QStringLiteral("Disconnected"));
    c.link->clearReceived();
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
    c.operation_ok = !portGone;
    // A port that went away is closed already; there is nothing to report.
    if (!c.link->closePort() && !portGone)
        c.prompts->message(QStringLiteral("Error closing COM port"), QStringLiteral("Error"), Icon::Error);
}

} // namespace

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
    c.operation_ok = false;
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

bool settingsEditedSinceLogger(const AppContext &c)
{
    return c.logger.connected && c.settings && !c.logger.settingsInLogger.isEmpty()
           && SettingsFileForm::save(*c.settings) != c.logger.settingsInLogger;
}

bool confirmLeavingEdits(AppContext &c)
{
    if (!c.shell->editsSettings() || c.batch_state != BatchState::Idle || !settingsEditedSinceLogger(c))
        return true;
    return c.prompts->askYesNoDefaultNo(
        QStringLiteral("The settings were changed but not written to the logger. Disconnect anyway?"), QString(),
        Icon::Warning);
}

void But_Connect_Click(AppContext &c)
{
    // Nothing has been disabled yet: No leaves everything as it was.
    if (c.logger.connected && !confirmLeavingEdits(c))
        return;
    toggleConnection(c);
}

void toggleConnection(AppContext &c)
{
    ControlModel &m = *c.main;
    c.shell->setMainWindowEnabled(false);
    for (const char *b : {"But_Connect", "But_Scan", "Combo1"})
        m.setEnabled(b, false);
    c.link->idle_poll = false;
    c.shell->showWaitWindow(true);
    wait_seconds(1, c.link->pace());

    if (!c.logger.connected)
        connectSteps(c);
    else
        disconnectSteps(c);

    c.shell->setMainWindowEnabled(true);
    c.shell->showWaitWindow(false);
    m.setEnabled("But_Connect", true);
    c.link->idle_poll = true;
    if (!c.logger.connected) {
        m.setEnabled("But_Scan", true);
        m.setEnabled("Combo1", true);
    }
    handle_port_lost(c);
}

} // namespace trovik
