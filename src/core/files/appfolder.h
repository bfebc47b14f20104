#pragma once
#include <QString>

namespace trovik {

// The application data folder: the user's local application data folder
// followed by "Trovik/" (Windows: local AppData; Linux: $XDG_DATA_HOME or
// ~/.local/share; macOS: ~/Library/Application Support). The environment
// variable TROVIK_APP_FOLDER points it elsewhere (tests, portable use).
// The result always ends with a separator.
QString appFolderPath();

// Creates the folder, and the folders above it that are missing (a fresh
// account has no ~/.local/share yet). False when it cannot be made; `why`
// then names the folder that stands in the way and the reason.
bool ensureAppFolder(const QString &folder, QString *why = nullptr);

// The one message of a start whose application folder could not be made.
QString appFolderFailedText(const QString &folder, const QString &why);

} // namespace trovik
