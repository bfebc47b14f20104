#pragma once
#include <QString>

namespace trovikctl {

// The line that counts what a format left out on purpose, for example
// "Left out of the file: 3 status records, 1 fix with an impossible time".
QString leftOutNote(qint64 status, qint64 untimed);

} // namespace trovikctl
