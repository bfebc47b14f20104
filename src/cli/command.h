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

// One subcommand of trovikctl. Each lives in its own file and registers itself
// with a static Registration object.
struct Command {
    const char *name;
    const char *summary;
    // args: the subcommand's own arguments (argv[0] is "trovikctl <name>").
    // global: the global options seen before the subcommand (--port, --demo).
    std::function<int(const QStringList &args)> run;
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

// The recording of --trace, or null without it.
trovik::SerialTracing *cliTracing();
// The transport as --trace wants it: recorded when tracing, else unchanged.
std::unique_ptr<trovik::Transport> traced(std::unique_ptr<trovik::Transport> transport);

// One clear line on standard error, exit status 1.
int fail(const QString &message);
void out(const QString &line);

} // namespace trovikctl
