#include "operations/shell.h"

namespace trovik {

Shell::~Shell() = default;

Shell &Shell::none()
{
    struct NoShell : Shell {};
    static NoShell shell;
    return shell;
}

} // namespace trovik
