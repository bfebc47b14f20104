/*
 * These service calls put up with unset hooks: no makeTransport gives no transport, and with no
 * log the text is dropped.
 */
#include "operations/appcontext.h"

#include "files/eventlog.h"
#include "link/transport.h"

namespace trovik {

std::unique_ptr<Transport> Services::selectedTransport() const
{
    if (!makeTransport)
        return nullptr;
    return makeTransport(selectedPort ? selectedPort() : QString());
}

void Services::write_log(const QString &text) const
{
    if (log)
        log->write_log(text);
}

} // namespace trovik
