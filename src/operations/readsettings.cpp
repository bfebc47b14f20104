#include "operations/readsettings.h"

#include "common/textnum.h"
#include "device/devicequeries.h"
#include "device/settingsengine.h"
#include "link/devicelink.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/settingsform.h"
#include "operations/statusline.h"

namespace trovik {

SettingsReadOptions settingsReadOptions(const AppContext &c)
{
    SettingsReadOptions o;
    o.loggerSoftwareKnown = c.logger.connected && !c.admin_mode;
    o.loggerSoftware = c.main->text(QStringLiteral("Text_SW"));
    return o;
}

bool read_settings_checked(AppContext &c)
{
    return SettingsEngine(*c.queries, settingsReadOptions(c)).readBlocks(c.logger.image);
}

bool settings_read_trusted(const AppContext &c)
{
    return SettingsEngine(*c.queries, settingsReadOptions(c)).blocksTrusted(c.logger.image);
}

void But_ReadSet_Click(AppContext &c)
{
    c.shell->setMainWindowEnabled(false);
    c.link->idle_poll = false;
    c.shell->showWaitWindow(true);

    const SettingsReadResult r = SettingsEngine(*c.queries, settingsReadOptions(c)).read(c.logger.image);
    if (r.identityAsked)
        c.logger.identity_ok = r.identity_ok;
    if (!r.ok()) {
        c.prompts->message(QStringLiteral("Error while transfering"));
        c.write_log(QStringLiteral("Read settings failed"));
    } else {
        decode_settings(*c.settings, c.logger.image);
        c.logger.settingsInLogger = SettingsFileForm::save(*c.settings);
        c.write_log(QStringLiteral("Reading settings A: ") + blockDigits(c.logger.image.image_a));
        c.write_log(QStringLiteral("Reading settings B: ") + blockDigits(c.logger.image.image_b));
    }

    refresh_status(*c.queries, *c.main, c.logger.identity.software.text(), c.logger.identity_ok);
    c.shell->showWaitWindow(false);
    c.shell->setMainWindowEnabled(true);
    c.link->idle_poll = true;
    handle_port_lost(c);
}

} // namespace trovik
