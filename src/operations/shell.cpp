/*
 * Gives Shell's default threaded read, which reads at once and then calls done, and the shared
 * do-nothing shell.
 */
#include "operations/shell.h"

namespace trovik {

Shell::~Shell() = default;

void Shell::readSettingsOn(QObject *, std::function<void()> done)
{
    readSettings();
    done();
}

Shell &Shell::none()
{
    struct NoShell : Shell {};
    static NoShell shell;
    return shell;
}

} // namespace trovik
