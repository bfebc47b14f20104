/*
 * Gives tests a per-run scratch area: a temp root, a wiped application folder exported through the
 * environment, and an output folder inside the build tree.
 */
#include "fakes/testenv.h"

#include <QDir>
#include <QStandardPaths>

namespace trovik::test {

static QString tmpRoot()
{
    // A non-empty TROVIK_TEST_TMP overrides the system temp location.
    QString root = qEnvironmentVariable("TROVIK_TEST_TMP");
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/trovik-tests");
    QDir().mkpath(root);
    return root;
}

QString freshAppFolder(const QString &sub)
{
    QDir dir(tmpRoot() + QLatin1Char('/') + sub);
    // The folder is wiped before it is recreated, so files left by an earlier run cannot leak in.
    dir.removeRecursively();
    QDir().mkpath(dir.absolutePath());
    // The trailing slash lets callers append file names directly, as in appFolder + "track.txt".
    const QString path = dir.absolutePath() + QLatin1Char('/');
    qputenv("TROVIK_APP_FOLDER", path.toLocal8Bit());
    return path;
}

QString testOutputDir()
{
    const QString dir = QStringLiteral(TROVIK_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace trovik::test
