/*
 * Entry point of trovikctl. It creates QApplication or QCoreApplication, depending on whether the
 * named command draws, and reads the global options that come before the command name. It then
 * finds the command in the registry, which registerCommand fills, and runs it. The help lists the
 * commands in the order of a fixed group table. The error helpers put the program name and the
 * current command name in front of each line they write to stderr, and hand a one-line copy to the
 * trace.
 */
#include "cli/clitrace.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "common/appinfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

namespace trovikctl {

// A function-local static is built on first use, so registerCommand can fill it whenever it is
// called, without depending on the order in which statics of other files are initialised.
std::vector<Command> &registry()
{
    static std::vector<Command> list;
    return list;
}
void registerCommand(const Command &command) { registry().push_back(command); }
const std::vector<Command> &commands() { return registry(); }

// Filled by the option loop in main before the command runs; commands read it afterwards.
GlobalOptions &globalOptions()
{
    static GlobalOptions options;
    return options;
}

// Empty until main calls setCurrentCommand with the command's name, so errors raised before that
// get the bare program prefix.
static QString &current()
{
    static QString name;
    return name;
}
QString currentCommand() { return current(); }
void setCurrentCommand(const QString &name) { current() = name; }

// A message that already begins with "trovikctl " or "trovikctl:" passes unchanged, so the prefix
// never doubles. Otherwise "port busy" becomes "trovikctl: port busy" before a command is chosen
// and "trovikctl download: port busy" after.
QString errorLine(const QString &message)
{
    if (message.startsWith(QLatin1String("trovikctl ")) || message.startsWith(QLatin1String("trovikctl:")))
        return message;
    return (current().isEmpty() ? QStringLiteral("trovikctl: ") : QStringLiteral("trovikctl %1: ").arg(current()))
           + message;
}

// Each line of the message on a line of its own, each with the prefix; the
// trace keeps it as one line.
static int report(const QString &message, int status)
{
    QTextStream err(stderr);
    // SkipEmptyParts drops blank lines; when nothing is left (an empty message), the message
    // itself is printed once, so at least one line always appears.
    const QStringList lines = message.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.isEmpty() ? QStringList{message} : lines)
        err << errorLine(line) << Qt::endl;
    // The trace gets the whole message as one line, with each newline turned into a space.
    noteCliFailure(errorLine(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return status;
}

int fail(const QString &message) { return report(message, ExitFailure); }

// Unlike report, this writes to stderr only: nothing goes to the trace, no status is returned, and
// text made only of newlines prints nothing.
void errorLines(const QString &text)
{
    QTextStream e(stderr);
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        e << errorLine(line) << Qt::endl;
}
int usageError(const QString &message) { return report(message, ExitUsage); }

void out(const QString &line)
{
    QTextStream o(stdout);
    o << line << Qt::endl;
}

} // namespace trovikctl

using namespace trovikctl;

namespace {

// Where each command stands in the help: a new command is one name here.
// Registered commands missing from the table are listed last.
struct CommandGroup {
    const char *title;
    std::vector<const char *> names;
};
// Names in the table that no command registered are skipped in the help without notice.
const std::vector<CommandGroup> kCommandGroups = {
    {"Device commands (the logger on --port PATH, or the virtual logger with --demo):",
     {"info", "query", "clock", "download", "erase", "settings", "firmware", "teach", "batch"}},
    {"File commands:", {"convert", "track", "simulate", "trace"}},
    {"Ports:", {"ports"}},
};

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void printHelp(QTextStream &o)
{
    o << CommandLine::usage(QStringLiteral("COMMAND [options]")) << "\n\n"
      << "Command-line tool of the Trovik GPS Control Center " << trovik::kAppVersion << ".\n\n"
      << "Global options (before the command):\n"
         "  --port PATH   serial device of the logger (for example /dev/ttyUSB0 or COM3)\n"
         "  --demo        use the built-in virtual logger instead of a port\n"
         "  --trace FILE  record the serial exchange of this command in FILE (for support)\n"
         "  -h, --help    show this help (COMMAND --help shows a command's own help)\n"
         "  -v, --version show the version\n";
    // Names shorter than 12 characters are padded so the summaries line up; longer names are not
    // cut and push their summary right.
    const auto line = [&o](const Command &c) {
        o << "  " << QString::fromLatin1(c.name).leftJustified(12) << c.summary << "\n";
    };
    QStringList listed;
    for (const CommandGroup &g : kCommandGroups) {
        o << "\n" << g.title << "\n";
        for (const char *name : g.names) {
            if (const Command *c = findCommand(QLatin1String(name)))
                line(*c);
            // The name is recorded even when no such command exists; the list only decides which
            // commands go under "Other commands".
            listed << QLatin1String(name);
        }
    }
    std::vector<const Command *> others;
    for (const Command &c : commands())
        if (!listed.contains(QLatin1String(c.name)))
            others.push_back(&c);
    // Sorting by name makes the extra section independent of the order in which commands
    // registered.
    std::sort(others.begin(), others.end(), [](const Command *a, const Command *b) { return qstrcmp(a->name, b->name) < 0; });
    if (!others.empty()) {
        o << "\nOther commands:\n";
        for (const Command *c : others)
            line(*c);
    }
    o << "\nExit status: 0 done, 1 failed, 2 wrong command line, 130 stopped by Ctrl-C.\n";
}

} // namespace

// The command line's command and its arguments, before any application exists.
static bool drawsPictures(int argc, char **argv)
{
    // Runs before any application object exists, so it reads argv directly, decoded with the local
    // 8-bit encoding.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Skips the global options the way main reads them, consuming the value after "--port" or
    // "--trace"; the "--port=PATH" form is a single argument.
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString a = args.takeFirst();
        if ((a == QLatin1String("--port") || a == QLatin1String("--trace")) && !args.isEmpty())
            args.removeFirst();
    }
    if (args.isEmpty())
        return false;
    const Command *command = nullptr;
    for (const Command &c : commands())
        if (args.first() == QLatin1String(c.name))
            command = &c;
    // True only when the command has a draws callback and that callback accepts the arguments,
    // which start with the command name.
    return command && command->draws && command->draws(args);
}

int main(int argc, char **argv)
{
    // Pictures need fonts and painting, which need the widgets' application;
    // without a display it draws offscreen.
    std::unique_ptr<QCoreApplication> application;
    if (drawsPictures(argc, argv)) {
        // Offscreen is set only when the variable is unset, so a platform the user chose
        // explicitly still wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform's notes (no runtime folder, no session bus) are not the
        // command's: its output stays one line on failure and none on success.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // Debug, info and warning messages are dropped; only critical and fatal ones still
            // reach stderr.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                QTextStream(stderr) << text << Qt::endl;
        });
        // Created after the variable is set, because the platform is chosen when the application
        // is constructed.
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("trovikctl"));
    QCoreApplication::setApplicationVersion(QLatin1String(trovik::kAppVersion));
    QStringList args = QCoreApplication::arguments();
    // The first entry of arguments() is the program path.
    args.removeFirst();
    const QString hint = QStringLiteral(" (see \"trovikctl --help\")");
    // The first argument without a leading dash ends the options and names the command. Help and
    // version return at once, whatever options came before them.
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            QTextStream o(stdout);
            printHelp(o);
            return ExitOk;
        }
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            out(QStringLiteral("trovikctl ") + QLatin1String(trovik::kAppVersion));
            return ExitOk;
        }
        if (a == QLatin1String("--demo")) {
            globalOptions().demo = true;
        } else if (a == QLatin1String("--port")) {
            // "--port" as the last argument has no path and is a usage error. A "--trace" with
            // nothing after it falls through to the unknown-option branch.
            if (args.isEmpty())
                return usageError(QStringLiteral("--port needs a PATH") + hint);
            globalOptions().port = args.takeFirst();
        } else if (a.startsWith(QLatin1String("--port="))) {
            // Seven characters are cut for "--port=", so "--port=/dev/ttyUSB0" gives
            // "/dev/ttyUSB0"; the eight cut for "--trace=" work the same way.
            globalOptions().port = a.mid(7);
        } else if (a == QLatin1String("--trace") && !args.isEmpty()) {
            globalOptions().trace = args.takeFirst();
        } else if (a.startsWith(QLatin1String("--trace="))) {
            globalOptions().trace = a.mid(8);
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(a) + hint);
        }
    }
    // With no command, the help goes to stderr and the exit status is ExitUsage, not ExitOk.
    if (args.isEmpty()) {
        QTextStream err(stderr);
        printHelp(err);
        return ExitUsage;
    }
    const QString name = args.first();
    const Command *command = findCommand(name);
    if (!command)
        return usageError(QStringLiteral("unknown command \"%1\"").arg(name) + hint);
    // Set before the trace starts, so a failure to start it is already reported with the command's
    // prefix.
    setCurrentCommand(name);
    QString error;
    if (!globalOptions().trace.isEmpty() && !startCliTrace(globalOptions().trace, *command, args, &error))
        return fail(error);
    // The command receives its arguments with its own name first, the way a program receives its
    // path; for "download" this first entry becomes "trovikctl download".
    args.first() = QStringLiteral("trovikctl ") + name;
    const int status = command->run(args);
    // Called with the command's status whether or not a trace was started.
    finishCliTrace(status);
    return status;
}
