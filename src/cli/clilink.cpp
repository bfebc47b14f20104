/*
 * Turns the command line's global options into a port entry and an open DeviceLink, with the TX
 * latency taken from Setup as the window would take it.
 */
#include "cli/clilink.h"

#include "cli/command.h"
#include "files/appfolder.h"
#include "operations/preferences.h"
#include "operations/programpace.h"
#include "link/devicelink.h"
#include "link/portlist.h"
#include "demo/transportfactory.h"

namespace trovikctl {

QString txLatencyText()
{
    // Setup is loaded again from disk on each call.
    trovik::Preferences prefs;
    prefs.load_setup(trovik::appFolderPath());
    return prefs.txLatencyText();
}

QString portEntry(QString *error)
{
    const GlobalOptions &g = globalOptions();
    // --demo wins over --port.
    const QString entry = g.demo ? QString::fromLatin1(trovik::PortList::kDemoEntry) : g.port;
    if (entry.isEmpty())
        *error = QStringLiteral("No port given: use --port PATH or --demo.");
    return entry;
}

std::unique_ptr<trovik::DeviceLink> openLink(QString *error, QString *name)
{
    const QString entry = portEntry(error);
    if (entry.isEmpty())
        return nullptr;
    auto transport = traced(trovik::TransportFactory::create(entry));
    if (!transport) {
        *error = QStringLiteral("not a port: %1").arg(entry);
        return nullptr;
    }
    const QString latency = txLatencyText();
    // The latency text is read once; the link's callback returns that copy each time.
    auto link = std::make_unique<trovik::DeviceLink>([latency] { return latency; });
    link->setPace(trovik::programPace());
    link->setTransport(std::move(transport));
    // On failure the link is dropped here and its port error becomes the user's line.
    if (!link->openPort()) {
        *error = link->portError();
        return nullptr;
    }
    link->idle_poll = false; // a command-line session is one long operation
    if (name)
        *name = entry;
    return link;
}

} // namespace trovikctl
