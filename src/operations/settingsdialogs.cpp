#include "operations/settingsdialogs.h"

#include "operations/settingsmodel.h"
#include "operations/appcontext.h"

#include <QDateTime>

namespace trovik {

void But_Default_Click(AppContext &ctx)
{
    // Every field is replaced: what the user set or read from the logger goes.
    if (!ctx.prompts->askYesNoDefaultNo(QStringLiteral("Replace every setting in the window with the defaults? "
                                                       "The values shown now are lost."),
                                        QStringLiteral("Default"), Prompts::Icon::Question))
        return;
    ctx.stop_requested = false;
    ctx.settings->load_defaults(ctx.logger.connected, QDateTime::currentDateTimeUtc().date());
}

} // namespace trovik
