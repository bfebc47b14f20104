/*
 * Sets up a session with no window: settings at the defaults for today's UTC date, then the
 * application folder opened.
 */
#include "operations/headlesssession.h"

#include "operations/settingsmodel.h"

#include <QDateTime>

namespace trovik {

HeadlessSession::HeadlessSession(const QString &appFolder, Prompts &prompts) : Session(prompts)
{
    settings->load_defaults(false, QDateTime::currentDateTimeUtc().date());
    openAppFolder(appFolder);
}

} // namespace trovik
