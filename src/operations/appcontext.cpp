#include "operations/appcontext.h"

#include "common/controlmodel.h"
#include "files/eventlog.h"

namespace trovik {

void AppContext::write_log(const QString &text) const
{
    if (log)
        log->write_log(text);
}

bool AppContext::keepDeviceSpecifics() const
{
    return batch && batch->checked(QStringLiteral("Check_Keepn"));
}

} // namespace trovik
