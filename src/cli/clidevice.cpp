#include "cli/clidevice.h"

#include "app/mainwindowcontrols.h"
#include "cli/command.h"
#include "device/devicequeries.h"
#include "files/appfolder.h"
#include "files/centersettings.h"
#include "files/eventlog.h"
#include "files/preferences.h"
#include "link/devicelink.h"
#include "link/portlist.h"
#include "link/transport.h"
#include "link/transportfactory.h"
#include "settings/settingsmodel.h"
#include "ui/controller/connection.h"

#include <QDate>
#include <QTextStream>

#include <cstdio>

namespace trovikctl {

using namespace trovik;

void CliPrompts::message(const QString &text, const QString &, Icon icon)
{
    if (icon == Icon::Error || icon == Icon::Warning)
        errors << text;
    else
        messages << text;
}

bool CliPrompts::askYesNo(const QString &text, const QString &, Icon)
{
    if (assumeYes)
        return true;
    QTextStream err(stderr);
    err << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << " [y/N] " << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

QString oneLine(const QStringList &texts)
{
    QString s = texts.join(QLatin1Char(' '));
    s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.simplified();
}

CliDevice::CliDevice()
{
    const QString folder = appFolderPath();
    defineMainWindowControls(main);
    prefs = std::make_unique<Preferences>();
    prefs->load_setup(folder); // the same pacing and options as the window
    settings = std::make_unique<SettingsModel>(main);
    settings->setAdminModeSource([] { return false; });
    settings->load_defaults(false, QDate::currentDate());
    link = std::make_unique<DeviceLink>([this] { return prefs->model().text("TX_latency"); });
    queries = std::make_unique<DeviceQueries>(*link);
    log = std::make_unique<EventLog>(folder, [this] { return prefs->logfileEnabled(); });

    ctx.main = &main;
    ctx.prefs = prefs.get();
    ctx.settings = settings.get();
    ctx.link = link.get();
    ctx.queries = queries.get();
    ctx.log = log.get();
    ctx.prompts = &prompts;
    ctx.appFolder = folder;
    ctx.updateUrl = CenterSettings::load(folder).updateUrl;
    const GlobalOptions &g = globalOptions();
    const QString entry = g.demo ? QString::fromLatin1(PortList::kDemoEntry) : g.port;
    ctx.selectedPort = [entry] { return entry; };
    ctx.makeTransport = [](const QString &e) { return TransportFactory::create(e); };
}

CliDevice::~CliDevice()
{
    if (ctx.connected)
        disconnect();
}

bool CliDevice::connect(QString *error)
{
    if (!globalOptions().demo && globalOptions().port.isEmpty()) {
        *error = QStringLiteral("No port given: use --port PATH or --demo.");
        return false;
    }
    But_Connect_Click(ctx);
    if (!ctx.connected) {
        *error = oneLine(prompts.messages + prompts.errors);
        return false;
    }
    return true;
}

void CliDevice::disconnect()
{
    if (ctx.connected)
        But_Connect_Click(ctx);
}

} // namespace trovikctl
