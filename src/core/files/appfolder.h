#pragma once
#include <QString>

namespace trovik {

// The application data folder: the user's local application data folder
// followed by "Trovik/" (Windows: local AppData; Linux: $XDG_DATA_HOME or
// ~/.local/share; macOS: ~/Library/Application Support). The environment
// variable TROVIK_APP_FOLDER points it elsewhere (tests, portable use).
// The result always ends with a separator.
QString appFolderPath();

// Creates the folder one level deep when it is missing. Failure is not an
// error for start-up: later writes into it fail on their own.
bool ensureAppFolder(const QString &folder);

} // namespace trovik
