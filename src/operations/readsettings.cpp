#include "operations/readsettings.h"

#include "common/textnum.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "settings/settingsmodel.h"
#include "operations/appcontext.h"
#include "operations/connection.h"
#include "operations/settingsform.h"
#include "operations/statusline.h"

namespace trovik {

bool read_settings_checked(AppContext &c)
{
    const bool connectedSoftware = c.connected && !c.admin_mode;
    return c.queries->read_settings_memory(
        c.image, connectedSoftware && versionAtLeast(c.main->text(QStringLiteral("Text_SW")), "3.0"));
}

bool settings_read_trusted(const AppContext &c)
{
    const auto &a = c.image.image_a;
    const QString blockSoftware = QString::number(a[3]) + QLatin1Char('.') + QString::number(a[4]);
    const bool connectedSoftware = c.connected && !c.admin_mode;
    return c.queries->settingsBlocksCheckedFor(blockSoftware)
           && (!connectedSoftware || c.queries->settingsBlocksCheckedFor(c.main->text(QStringLiteral("Text_SW"))));
}

void But_ReadSet_Click(AppContext &c)
{
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(false);
    c.link->idle_poll = false;
    if (c.showWaitWindow)
        c.showWaitWindow(true);

    bool ok = read_settings_checked(c);
    if (ok) {
        c.identity_ok = c.queries->Device_ID();
        if (c.identity_ok)
            apply_identity_override(c.image.image_a, c.queries->id_bytes[2], c.queries->id_bytes[4]);
        ok = settings_read_trusted(c);
    }
    if (!ok) {
        c.prompts->message(QStringLiteral("Error while transfering"));
        c.write_log(QStringLiteral("Read settings failed"));
    } else {
        decode_settings(*c.settings, c.image);
        c.write_log(QStringLiteral("Reading settings A: ") + blockDigits(c.image.image_a));
        c.write_log(QStringLiteral("Reading settings B: ") + blockDigits(c.image.image_b));
    }

    refresh_status(*c.queries, *c.main, c.main->text(QStringLiteral("Text_SW")), c.identity_ok);
    if (c.showWaitWindow)
        c.showWaitWindow(false);
    if (c.setMainWindowEnabled)
        c.setMainWindowEnabled(true);
    c.link->idle_poll = true;
    handle_port_lost(c);
}

} // namespace trovik
