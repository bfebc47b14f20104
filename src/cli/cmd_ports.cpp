// trovikctl ports: the ports the Connect button would offer.
#include "cli/command.h"
#include "cli/commandline.h"

#include "link/portlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace trovik;

namespace {

// Lists the serial ports a logger can be connected on by filling a PortList the same way the main
// window does. The demo flag and any --port value from the global options go into the list before
// fill_port_list runs. When nothing is usable, the list holds only the PortList::kNoPort
// placeholder. In that case the JSON output has an empty "ports" array and an empty "selected",
// while the plain output prints the placeholder line. Ports that failed to open come from
// skipped() as (port, reason) pairs and are shown only with --verbose.
int runPorts(const QStringList &args)
{
    trovikctl::CommandLine p(args, QStringLiteral(
        "Lists the usable serial ports, each tried by opening it, the way the port list of "
        "the main window is filled; the last one is preselected there. With --demo the "
        "virtual logger comes first; a port given with --port is listed as well."));
    p.addOptions({{QStringLiteral("verbose"), QStringLiteral("Also list ports that could not be opened, with the reason.")},
                  {QStringLiteral("json"), QStringLiteral("Machine-readable output.")}});
    // A returned value means parsing has already settled the exit status, so the command stops
    // without touching any port.
    if (const auto done = p.parse())
        return *done;
    PortList list;
    // The demo flag and the extra port must be set before fill_port_list so that both become part
    // of the filled list.
    list.setDemo(trovikctl::globalOptions().demo);
    if (!trovikctl::globalOptions().port.isEmpty())
        list.setExtraPorts({trovikctl::globalOptions().port});
    list.fill_port_list();
    // True only when the filled list is exactly the one kNoPort placeholder.
    const bool none = list.items() == QStringList{QLatin1String(PortList::kNoPort)};
    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray ports, skipped;
        // The placeholder is left out of JSON, so an empty array is what tells a script that no
        // port is usable.
        if (!none)
            for (const QString &item : list.items())
                ports.append(item);
        for (const auto &s : list.skipped())
            skipped.append(QJsonObject{{QStringLiteral("port"), s.first}, {QStringLiteral("error"), s.second}});
        QJsonObject o{{QStringLiteral("ports"), ports},
                      {QStringLiteral("selected"), none ? QString() : list.selectedItem()}};
        // The skipped entries are always collected but added to the object only with --verbose.
        if (p.isSet(QStringLiteral("verbose")))
            o.insert(QStringLiteral("skipped"), skipped);
        trovikctl::out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
        return 0;
    }
    // Plain output prints the items unchanged, the placeholder included, one per line.
    for (const QString &item : list.items())
        trovikctl::out(item);
    if (p.isSet(QStringLiteral("verbose"))) {
        // Skipped ports go to standard error so that standard output stays a clean list of ports.
        QTextStream err(stderr);
        for (const auto &s : list.skipped())
            err << "not usable: " << s.first << ": " << s.second << Qt::endl;
    }
    return 0;
}

trovikctl::Registration reg({"ports", "list the serial ports a logger can be connected on", &runPorts});

} // namespace
