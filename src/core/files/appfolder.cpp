#include "files/appfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace trovik {

QString appFolderPath()
{
    QString base = qEnvironmentVariable("TROVIK_APP_FOLDER");
    if (base.isEmpty()) {
        // GenericDataLocation is exactly the platform folder the program has
        // always used: %LOCALAPPDATA%, $XDG_DATA_HOME or ~/.local/share,
        // ~/Library/Application Support.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Lookup failed: the folder lives relative to the working folder.
        base = data.isEmpty() ? QStringLiteral("Trovik") : data + QStringLiteral("/Trovik");
    }
    base = QDir::cleanPath(base);
    return base + QLatin1Char('/');
}

bool ensureAppFolder(const QString &folder)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    // One level only: the parent is the platform's own folder.
    return QDir().mkdir(dir.absolutePath());
}

} // namespace trovik
