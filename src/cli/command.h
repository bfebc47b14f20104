#pragma once
#include <QStringList>

#include <memory>

#include <functional>
#include <vector>

namespace trovik {
class SerialTracing;
class Transport;
} // namespace trovik

namespace trovikctl {

// Exit statuses: 0 done, 1 the work failed, 2 the command line was wrong
// (nothing was touched), 130 stopped by Ctrl-C.
enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitInterrupted = 130 };

// One subcommand of trovikctl. Each lives in its own file and registers itself
// with a static Registration object; where it stands in the help is one row of
// the command table in main.cpp.
struct Command {
    const char *name;
    const char *summary;
    // args: the subcommand's own arguments (argv[0] is "trovikctl <name>").
    std::function<int(const QStringList &args)> run;
    // The files the command line asks the command to write, as it names them
    // (`args` as `run` gets them). Without it: the FILE of --out FILE, the
    // option every command that writes a named file takes.
    std::function<QStringList(const QStringList &args)> outputs = nullptr;
    // Whether this command line draws (fonts, pictures): the tool then starts
    // with the widgets' application, offscreen unless a platform is named.
    std::function<bool(const QStringList &args)> draws = nullptr;
};

void registerCommand(const Command &command);
const std::vector<Command> &commands();

struct Registration {
    explicit Registration(const Command &command) { registerCommand(command); }
};

// Global options given before the subcommand.
struct GlobalOptions {
    QString port;
    bool demo = false;
    QString trace; // --trace FILE: record the serial exchange of this command
};
GlobalOptions &globalOptions();

// The command running now, as its error lines name it ("download",
// "settings write"); empty before one is chosen.
QString currentCommand();
void setCurrentCommand(const QString &name);

// The recording of --trace, or null without it.
trovik::SerialTracing *cliTracing();
// The transport as --trace wants it: recorded when tracing, else unchanged.
std::unique_ptr<trovik::Transport> traced(std::unique_ptr<trovik::Transport> transport);

// One clear line on standard error, "trovikctl COMMAND: message", and the exit
// status: fail() for work that failed (1), usageError() for a command line
// that cannot be run (2). A message that names the command already keeps it.
int fail(const QString &message);
int usageError(const QString &message);
// "trovikctl COMMAND: " + message, as fail() writes it.
QString errorLine(const QString &message);

void out(const QString &line);
// Each line of `text` with errorLine()'s prefix on standard error, the work
// going on (a warning, an operation's message).
void errorLines(const QString &text);

} // namespace trovikctl
