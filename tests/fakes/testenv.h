#pragma once
#include <QString>
#include <QTest>

// A helper that checks with QVERIFY or QCOMPARE leaves only itself when a check
// fails. This runs such a helper and ends the calling test function (or data
// row) when a check in it failed:
//     TROVIK_CHECKED(connectTo(f));
#define TROVIK_CHECKED(...)                                                                                \
    do {                                                                                                   \
        __VA_ARGS__;                                                                                       \
        if (QTest::currentTestFailed())                                                                    \
            return;                                                                                        \
    } while (false)

namespace trovik::test {

// A fresh, empty application folder for the running test (under the build
// tree's tmp/<test>/), exported as TROVIK_APP_FOLDER. Each call empties it.
QString freshAppFolder(const QString &sub = QStringLiteral("app"));

// Folder for files a test writes (screenshots, exports); created when missing.
QString testOutputDir();

} // namespace trovik::test
