#include "files/freefilename.h"

#include <QFileInfo>

namespace trovik {

QString freeFileName(const QString &folder, const QString &base, const QString &ending)
{
    return freeFileName(folder, base, ending, {});
}

QString freeFileName(const QString &folder, const QString &base, const QString &ending,
                     const std::function<bool(const QString &)> &taken)
{
    QString name = folder + base + ending;
    // A dangling link or a folder of that name counts as taken as well.
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink() || (taken && taken(name)); ++n)
        name = folder + base + QLatin1Char('-') + QString::number(n) + ending;
    return name;
}

} // namespace trovik
