#include "operations/headlesssession.h"

#include "app/mainwindowcontrols.h"
#include "device/devicequeries.h"
#include "files/centersettings.h"
#include "operations/batchcontrols.h"
#include "files/eventlog.h"
#include "files/preferences.h"
#include "link/devicelink.h"
#include "settings/settingsmodel.h"

#include <QDate>

namespace trovik {

HeadlessSession::HeadlessSession(const QString &appFolder, Prompts &prompts)
{
    defineMainWindowControls(main);
    defineBatchControls(batch);
    prefs = std::make_unique<Preferences>();
    settings = std::make_unique<SettingsModel>(main);
    settings->setAdminModeSource([this] { return ctx.admin_mode; });
    settings->load_defaults(false, QDateTime::currentDateTimeUtc().date());
    link = std::make_unique<DeviceLink>([this] { return prefs->model().text("TX_latency"); });
    queries = std::make_unique<DeviceQueries>(*link);
    queries->setRetryReport([this](const QString &line) { ctx.write_log(line); });
    log = std::make_unique<EventLog>(appFolder, [this] { return prefs->logfileEnabled(); });

    ctx.main = &main;
    ctx.prefs = prefs.get();
    ctx.batch = &batch;
    ctx.keepDeviceSpecifics = [this] { return batch.checked(QStringLiteral("Check_Keepn")); };
    ctx.settings = settings.get();
    ctx.link = link.get();
    ctx.queries = queries.get();
    ctx.log = log.get();
    ctx.prompts = &prompts;
    ctx.appFolder = appFolder;
    ctx.updateUrl = CenterSettings::load(appFolder).updateUrl;
}

HeadlessSession::~HeadlessSession()
{
    if (link)
        link->closePort();
}

} // namespace trovik
