/*
 * Builds the line with the singular form when a count is exactly 1 and the plural for any other
 * count, 0 included.
 */
#include "cli/leftoutnote.h"

namespace trovikctl {

QString leftOutNote(qint64 status, qint64 untimed)
{
    return QStringLiteral("Left out of the file: %1 status record%2, %3 fix%4 with an impossible time")
        .arg(status)
        .arg(status == 1 ? QString() : QStringLiteral("s"))
        .arg(untimed)
        .arg(untimed == 1 ? QString() : QStringLiteral("es"));
}

} // namespace trovikctl
