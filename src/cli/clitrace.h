#pragma once
#include <QString>
#include <QStringList>

namespace trovikctl {

// --trace FILE: the serial exchange of one command, with the command line,
// the files it read (so that the run can be repeated against the trace) and
// how it ended: exit status, error line, the files it wrote.
bool startCliTrace(const QString &path, const QStringList &command, QString *error);
void noteCliFailure(const QString &message);
void finishCliTrace(int exitStatus);

} // namespace trovikctl
