#pragma once
#include <QString>

namespace trovik::test {

// A fresh, empty application folder for the running test (under the build
// tree's tmp/<test>/), exported as TROVIK_APP_FOLDER. Each call empties it.
QString freshAppFolder(const QString &sub = QStringLiteral("app"));

// Folder for files a test writes (screenshots, exports); created when missing.
QString testOutputDir();

} // namespace trovik::test
