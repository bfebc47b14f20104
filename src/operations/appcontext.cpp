#include "operations/appcontext.h"

#include "files/eventlog.h"

namespace trovik {

void AppContext::write_log(const QString &text) const
{
    if (log)
        log->write_log(text);
}

} // namespace trovik
