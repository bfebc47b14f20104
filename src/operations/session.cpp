#include "operations/session.h"

#include "operations/controls/mainwindowcontrols.h"
#include "device/devicequeries.h"
#include "files/centersettings.h"
#include "files/eventlog.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "operations/batchcontrols.h"
#include "operations/programpace.h"
#include "operations/settingsmodel.h"

namespace trovik {

Session::Session(Prompts &prompts)
{
    defineMainWindowControls(main);
    // The batch dialog's controls at their start-up states; a window's batch run follows them.
    defineBatchControls(batch);
    prefs = std::make_unique<Preferences>();
    settings = std::make_unique<SettingsModel>(main);
    settings->setAdminModeSource([this] { return ctx.admin_mode; });
    link = std::make_unique<DeviceLink>([this] { return prefs->txLatencyText(); });
    link->setPace(programPace());
    queries = std::make_unique<DeviceQueries>(*link);
    queries->setRetryReport([this](const QString &line) { ctx.write_log(line); });

    ctx.main = &main;
    ctx.prefs = prefs.get();
    ctx.batch = &batch;
    ctx.settings = settings.get();
    ctx.link = link.get();
    ctx.queries = queries.get();
    ctx.prompts = &prompts;

    // The version the gates use follows the window's software field: the
    // connect fills it from the logger, and in admin mode it is whatever the
    // administrator typed there.
    QObject::connect(&main, &ControlModel::valueChanged, [this](const QString &name) {
        if (name == QLatin1String("Text_SW"))
            ctx.logger.identity.software = FirmwareVersion::fromText(main.text(name));
    });
    ctx.logger.identity.software = FirmwareVersion::fromText(main.text(QStringLiteral("Text_SW")));
}

Session::~Session()
{
    if (link)
        link->closePort();
}

void Session::openAppFolder(const QString &appFolder)
{
    ctx.appFolder = appFolder;
    log = std::make_unique<EventLog>(appFolder, [this] { return prefs->logfileEnabled(); });
    ctx.log = log.get();
    ctx.updateUrl = CenterSettings::load(appFolder).updateUrl;
}

} // namespace trovik
