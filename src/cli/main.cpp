#include "cli/clitrace.h"
#include "cli/command.h"
#include "common/appinfo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace trovikctl {

std::vector<Command> &registry()
{
    static std::vector<Command> list;
    return list;
}
void registerCommand(const Command &command) { registry().push_back(command); }
const std::vector<Command> &commands() { return registry(); }

GlobalOptions &globalOptions()
{
    static GlobalOptions options;
    return options;
}

int fail(const QString &message)
{
    QTextStream err(stderr);
    err << message << Qt::endl;
    noteCliFailure(message);
    return 1;
}

void out(const QString &line)
{
    QTextStream o(stdout);
    o << line << Qt::endl;
}

} // namespace trovikctl

using namespace trovikctl;

static void printHelp()
{
    QTextStream o(stdout);
    o << "Usage: trovikctl [--port PATH | --demo] COMMAND [options]\n\n"
         "Command-line tool of the Trovik GPS Control Center " << trovik::kAppVersion << ".\n\n"
         "Global options:\n"
         "  --port PATH   serial device of the logger (for example /dev/ttyUSB0 or COM3)\n"
         "  --demo        use the built-in virtual logger instead of a port\n"
         "  --trace FILE  record the serial exchange of this command in FILE (for support)\n"
         "  -h, --help    show this help (COMMAND --help shows a command's own help)\n"
         "  -v, --version show the version\n\nCommands:\n";
    for (const Command &c : commands())
        o << "  " << QString::fromLatin1(c.name).leftJustified(12) << c.summary << "\n";
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trovikctl"));
    QCoreApplication::setApplicationVersion(QLatin1String(trovik::kAppVersion));
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            printHelp();
            return 0;
        }
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            out(QStringLiteral("trovikctl ") + QLatin1String(trovik::kAppVersion));
            return 0;
        }
        if (a == QLatin1String("--demo")) {
            globalOptions().demo = true;
        } else if (a == QLatin1String("--port") && !args.isEmpty()) {
            globalOptions().port = args.takeFirst();
        } else if (a.startsWith(QLatin1String("--port="))) {
            globalOptions().port = a.mid(7);
        } else if (a == QLatin1String("--trace") && !args.isEmpty()) {
            globalOptions().trace = args.takeFirst();
        } else if (a.startsWith(QLatin1String("--trace="))) {
            globalOptions().trace = a.mid(8);
        } else {
            return fail(QStringLiteral("trovikctl: unknown option %1 (try --help)").arg(a));
        }
    }
    if (args.isEmpty()) {
        printHelp();
        return 2;
    }
    const QString name = args.first();
    for (const Command &c : commands())
        if (name == QLatin1String(c.name)) {
            QString error;
            if (!globalOptions().trace.isEmpty() && !startCliTrace(globalOptions().trace, args, &error))
                return fail(QStringLiteral("trovikctl: ") + error);
            args.first() = QStringLiteral("trovikctl ") + name;
            const int status = c.run(args);
            finishCliTrace(status);
            return status;
        }
    return fail(QStringLiteral("trovikctl: unknown command '%1' (try --help)").arg(name));
}
