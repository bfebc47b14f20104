// trovikctl download --new-only over the real serial port: the virtual logger
// on a pseudo-terminal, restarted between downloads as if it had been out
// logging, with the page store in the application folder in between.
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString trovikctl() { return QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// One download from a freshly started logger with these options, both sides
// at the given time scale (1: real time).
Run download(const QStringList &loggerOptions, const QStringList &args, double scale)
{
    trovik::test::PtyLogger logger(loggerOptions, scale);
    if (logger.path.isEmpty())
        return {};
    QProcess p;
    trovik::test::scaleTrovikctl(p, scale);
    p.start(trovik::test::trovikctlAt(scale), QStringList{"--port", logger.path, "download", "--used-only"} + args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

const QStringList kLogger{"--serial", "779", "--positions", "300", "--memory", "1"};

} // namespace

class TestDownloadNewCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_app;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(trovikctl()).isExecutable());
        QVERIFY(m_dir.isValid());
    }
    void init() { m_app = trovik::test::freshAppFolder(); }

    void secondDownload_data()
    {
        QTest::addColumn<QStringList>("later");   // the logger at the second download
        QTest::addColumn<QString>("line");        // what the second download says about its pages
        QTest::addColumn<double>("scale");        // of both sides' time
        QTest::newRow("grown by 11 records") << QStringList{"--added", "11"}
                                             << "3 of 30 pages read from the logger, 27 from this computer"
                                             << 1.0;
        QTest::newRow("erased and refilled") << QStringList{"--seed", "5"}
                                             << "Memory changed since the last download: reading all pages"
                                             << trovik::test::kPtyTimeScale;
    }
    void secondDownload()
    {
        QFETCH(QStringList, later);
        QFETCH(QString, line);
        QFETCH(double, scale);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        Run r = download(kLogger, {"--new-only", "--out", file(tag + "-first.txt")}, scale);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(!r.out.contains(QLatin1String("pages read")), qPrintable(r.out));
        QVERIFY(QFile::exists(m_app + "archive/779/hw5.0.pages"));

        r = download(kLogger + later, {"--new-only", "--out", file(tag + "-new.txt")}, scale);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.endsWith(line + "\n"), qPrintable(r.out));

        // The full download of the same memory, leaving the store alone.
        const QByteArray store = readFile(m_app + "archive/779/hw5.0.pages");
        r = download(kLogger + later, {"--no-store", "--out", file(tag + "-full.txt")}, scale);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(readFile(file(tag + "-full.txt")).count("\r\n") > 300);
        QCOMPARE(readFile(file(tag + "-new.txt")), readFile(file(tag + "-full.txt")));
        QCOMPARE(readFile(m_app + "archive/779/hw5.0.pages"), store);
    }

    void noStoreLeavesNoCopy()
    {
        const Run r = download(kLogger, {"--no-store", "--out", file("nostore.csv")},
                               trovik::test::kPtyTimeScale);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!QDir(m_app + "archive").exists());
    }
};

QTEST_GUILESS_MAIN(TestDownloadNewCli)
#include "tst_download_new_cli.moc"
