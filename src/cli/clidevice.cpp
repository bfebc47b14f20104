#include "cli/clidevice.h"
#include "cli/clilink.h"

#include "cli/command.h"
#include "files/appfolder.h"
#include "operations/preferences.h"
#include "link/transport.h"
#include "demo/transportfactory.h"
#include "operations/connection.h"
#include "operations/serialtracing.h"

#include <QTextStream>

namespace trovikctl {

using namespace trovik;

void CliPrompts::message(const QString &text, const QString &, Icon icon)
{
    if (icon == Icon::Error || icon == Icon::Warning)
        errors << text;
    else
        messages << text;
}

bool CliPrompts::askYesNo(const QString &text, const QString &title, Icon icon)
{
    return askOnTerminal({text, title, icon}, assumeYes);
}

CliDevice::CliDevice() : m_session(appFolderPath(), m_prompts)
{
    // A fresh account has no application folder yet: made here as by the
    // window, so the log and the stored pages are kept from the first command.
    QString why;
    if (!ensureAppFolder(ctx.appFolder, &why))
        for (const QString &line : messageLines({appFolderFailedText(ctx.appFolder, why)}).split(QLatin1Char('\n')))
            QTextStream(stderr) << "trovikctl: " << line << "\n";
    // The same pacing and options as the window.
    m_session.prefs->load_setup(ctx.appFolder);
    ctx.shell = &m_shell;
    QString ignored; // connect() reports a missing port
    const QString entry = portEntry(&ignored);
    ctx.selectedPort = [entry] { return entry; };
    ctx.makeTransport = [](const QString &e) { return traced(TransportFactory::create(e)); };

}

CliDevice::~CliDevice()
{
    if (ctx.logger.connected)
        disconnect();
}

bool CliDevice::connect(QString *error)
{
    if (portEntry(error).isEmpty())
        return false;
    But_Connect_Click(ctx);
    if (!ctx.logger.connected) {
        *error = messageLines(prompts.messages + prompts.errors);
        return false;
    }
    if (SerialTracing *t = cliTracing())
        t->identified(ctx.logger.image);
    return true;
}

void CliDevice::disconnect()
{
    if (ctx.logger.connected)
        But_Connect_Click(ctx);
}

} // namespace trovikctl
