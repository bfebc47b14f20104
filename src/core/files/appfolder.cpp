#include "files/appfolder.h"

#include <QDir>
#include <QFileInfo>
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

bool ensureAppFolder(const QString &folder, QString *why)
{
    const QString path = QDir(folder).absolutePath();
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return true;
    if (why) {
        // The nearest part of the path that is there says what went wrong.
        QFileInfo there(path);
        while (!there.exists() && !there.isRoot() && there.absolutePath() != there.absoluteFilePath())
            there = QFileInfo(there.absolutePath());
        const QString at = QDir::toNativeSeparators(there.absoluteFilePath());
        if (there.exists() && !there.isDir())
            *why = QStringLiteral("%1 is a file, not a folder").arg(at);
        else if (there.exists() && !there.isWritable())
            *why = QStringLiteral("no permission to make folders in %1").arg(at);
        else
            *why = QStringLiteral("the system refused to make it");
    }
    return false;
}

QString appFolderFailedText(const QString &folder, const QString &why)
{
    return QStringLiteral("The application folder %1 could not be made: %2.\r\n\r\nPreferences, the event log "
                          "and the pages of downloads are not kept until it can be made.")
        .arg(QDir::toNativeSeparators(folder), why);
}

} // namespace trovik
