// The time scale of the tests stays out of the shipped tool: trovikctl holds
// nothing that reads TROVIK_TEST_TIME_SCALE, only the test-only build
// trovikctl-scaled does (src/cli/CMakeLists.txt). Proved on the executables
// themselves, not by timing a run: the variable's name is in one and not in
// the other.
#include "fakes/clirun.h"
#include "fakes/ptylogger.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

const QByteArray kVariable("TROVIK_TEST_TIME_SCALE");

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCliTestScale : public QObject
{
    Q_OBJECT
private slots:
    void shippedToolDoesNotReadTheVariable()
    {
        const QString shipped = trovik::test::trovikctlPath();
        QVERIFY2(QFileInfo(shipped).isExecutable(), qPrintable(shipped));
        const QByteArray bytes = contentsOf(shipped);
        QVERIFY(!bytes.isEmpty());
        QVERIFY2(!bytes.contains(kVariable), "the shipped trovikctl holds the test-only time scale");
    }

    // The scan would find it: the test-only build holds the name it reads.
    void testBuildReadsTheVariable()
    {
        const QString scaled = trovik::test::scaledTrovikctlPath();
        QVERIFY2(QFileInfo(scaled).isExecutable(), qPrintable(scaled));
        QVERIFY(contentsOf(scaled).contains(kVariable));
    }

    // Otherwise the same tool: at real time the test runs start the shipped one.
    void realTimeRunsStartTheShippedTool()
    {
        QCOMPARE(trovik::test::trovikctlAt(1.0), trovik::test::trovikctlPath());
        QCOMPARE(trovik::test::trovikctlAt(trovik::test::kPtyTimeScale), trovik::test::scaledTrovikctlPath());
        const trovik::test::CliRun shipped = trovik::test::runTrovikctl({"--version"});
        QProcess p;
        p.start(trovik::test::scaledTrovikctlPath(), {"--version"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(shipped.code, 0);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), shipped.out);
    }
};

QTEST_GUILESS_MAIN(TestCliTestScale)
#include "tst_cli_test_scale.moc"
