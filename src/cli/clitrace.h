#pragma once
#include <QString>
#include <QStringList>

namespace trovikctl {

struct Command;

// --trace FILE: the serial exchange of one command, with the command line,
// the files it read (so that the run can be repeated against the trace) and
// how it ended: exit status, error line, the files it wrote. `args` are the
// command's arguments, args[0] its name.
bool startCliTrace(const QString &path, const Command &command, const QStringList &args, QString *error);
// The command has written `path` (replaced it whole). A file the command line
// names as an output is in the outcome whenever it was written, even with the
// bytes it had before.
void noteOutputWritten(const QString &path);
void noteCliFailure(const QString &message);
void finishCliTrace(int exitStatus);

} // namespace trovikctl
