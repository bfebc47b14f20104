#pragma once
#include <QString>

#include <functional>

namespace trovik {

// A name the program chose itself never replaces a file: folder + base +
// ending when no such file is there, else the first free of base-2, base-3,
// ... ("4711_261214.csv", "4711_261214-2.csv"). The ending includes its dot
// and may be a double one (".movebank.csv"). The folder ends with a separator
// or is empty.
QString freeFileName(const QString &folder, const QString &base, const QString &ending);
// The same, where `taken` also rules out names (chosen for files not written yet).
QString freeFileName(const QString &folder, const QString &base, const QString &ending,
                     const std::function<bool(const QString &)> &taken);

} // namespace trovik
