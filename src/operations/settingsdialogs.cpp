#include "operations/settingsdialogs.h"

#include "settings/settingsmodel.h"
#include "operations/appcontext.h"

#include <QDateTime>

namespace trovik {

void But_Default_Click(AppContext &ctx)
{
    ctx.stop_requested = false;
    ctx.settings->load_defaults(ctx.logger.connected, QDateTime::currentDateTimeUtc().date());
}

} // namespace trovik
