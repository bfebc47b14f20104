// Eight loggers in one trovikctl batch run, three of them in trouble: one
// silent, one pulled in the middle of its read, one whose line corrupts one
// byte in a thousand. The five others give the files they give alone, each
// of the three rows says what happened, and the report has all eight rows.
// A kill -9 of the tool in the middle of such a run leaves every data file
// and the report whole.
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

using trovik::test::PtyLogger;

namespace {

constexpr int kGood = 5;

QStringList goodLogger(int i)
{
    return {"--serial", QString::number(601 + i), "--name", QStringLiteral("Good%1").arg(i), "--positions",
            QString::number(150 + 40 * i), "--memory", "1", "--seed", QString::number(20 + i)};
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBatchManyFaults : public QObject
{
    Q_OBJECT
    QString m_app;
    QString m_work;
    std::vector<std::unique_ptr<PtyLogger>> m_good;
    QHash<QString, QByteArray> m_alone; // file name -> bytes read alone

    void startTool(QProcess &p, const QStringList &args)
    {
        trovik::test::scaleTrovikctl(p, trovik::test::kPtyTimeScale);
        p.setWorkingDirectory(m_work);
        p.start(trovik::test::trovikctlAt(trovik::test::kPtyTimeScale), args);
    }
    QStringList readArgs(const QStringList &ports, const QString &folder)
    {
        QStringList args{"batch"};
        for (const QString &p : ports)
            args << "--port" << p;
        return args + QStringList{"--connect", "--read", "--disconnect", "--add-serial", "--add-name", "--folder",
                                  folder};
    }
    QStringList csvFiles(const QString &folder)
    {
        QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
        files.removeAll("batch-report.csv");
        return files;
    }
    QStringList report(const QString &folder)
    {
        return QString::fromUtf8(bytesOf(folder + "/batch-report.csv")).split("\r\n", Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_UNIX
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        m_app = trovik::test::freshAppFolder();
        m_work = trovik::test::freshAppFolder("work");
        qputenv("TROVIK_APP_FOLDER", m_app.toLocal8Bit());
        QFile setup(m_app + "setup.cfg"); // only the used pages
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("Version=4.2\r\nCheck_usemem=1\r\n");
        setup.close();
        // The good loggers, each read alone first (one port: the batch of one logger).
        for (int i = 0; i < kGood; ++i) {
            m_good.push_back(std::make_unique<PtyLogger>(goodLogger(i), trovik::test::kPtyTimeScale));
            QVERIFY(!m_good.back()->path.isEmpty());
            const QString folder = m_work + QStringLiteral("/alone%1").arg(i);
            QProcess p;
            startTool(p, readArgs({m_good.back()->path}, folder));
            QVERIFY(p.waitForFinished(120000));
            QCOMPARE(p.exitCode(), 0);
            const QStringList files = csvFiles(folder);
            QCOMPARE(files.size(), 1);
            m_alone.insert(files.first(), bytesOf(folder + "/" + files.first()));
        }
    }

    void threeInTroubleFiveAsAlone()
    {
        const double s = trovik::test::kPtyTimeScale;
        PtyLogger silent({"--serial", "701", "--name", "Silent", "--never", "*"}, s);
        PtyLogger pulled({"--serial", "702", "--name", "Pulled", "--positions", "30000", "--memory", "2"}, s);
        PtyLogger noisy({"--serial", "703", "--name", "Noisy", "--positions", "300", "--memory", "1", "--corrupt",
                         "0.001", "--seed", "5"}, s);
        QStringList ports{silent.path, pulled.path, noisy.path};
        for (const auto &g : m_good)
            ports << g->path;
        const QString folder = m_work + "/faults";
        QProcess tool;
        startTool(tool, readArgs(ports, folder));
        QVERIFY(trovik::test::waitForOutput(
            tool, QRegularExpression(QRegularExpression::escape(pulled.path + " [702] Connect: Done")), 60000));
        QTest::qWait(600);
        pulled.process.kill(); // the cable pulled in the middle of the read
        QVERIFY(tool.waitForFinished(180000));
        QCOMPARE(tool.exitCode(), 1);
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());

        // Each row of the three says what happened.
        QVERIFY2(out.contains(silent.path + " [?] Connect: Failed (no answer from the logger)"), qPrintable(out));
        QVERIFY2(out.contains(pulled.path + " [702] Read Data: Failed (the port went away)"), qPrintable(out));
        const bool noisyDone = out.contains(noisy.path + " [703] Read Data: Done");
        QVERIFY2(noisyDone || out.contains(noisy.path + " [703] Read Data: Failed (Error Reading Data.)"),
                 qPrintable(out));

        // The five others: their files exactly as read alone.
        int same = 0;
        for (const QString &name : csvFiles(folder))
            if (m_alone.contains(name))
                same += bytesOf(folder + "/" + name) == m_alone.value(name);
        QCOMPARE(same, kGood);

        const QStringList lines = report(folder);
        QCOMPARE(lines.size(), 1 + 8);
        const int columns = lines[0].count(',');
        for (const QString &l : lines)
            QCOMPARE(l.count(','), columns);
        QCOMPARE(lines.filter(",Silent,").size() + lines.filter("," + silent.path + ",,").size(), 1);
        QVERIFY(lines.filter("," + silent.path + ",").first().endsWith(",no answer from the logger"));
        QVERIFY(lines.filter(",702,Pulled,").first().endsWith(",the port went away"));
        QVERIFY(lines.filter(",703,Noisy,").first().endsWith(noisyDone ? ",Done" : ",Error Reading Data."));
        QCOMPARE(lines.filter(QRegularExpression(",60[1-5],Good[0-4],6.2,Done,Done,not run,not run,Done,.*,Done$")).size(),
                 kGood);
    }

    // Killed at a random moment while the loggers are read: every data file
    // there is whole (the file of that logger read alone) and every line of
    // the report is whole.
    void killedRunLeavesWholeFiles()
    {
        QStringList ports;
        for (const auto &g : m_good)
            ports << g->path;
        QRandomGenerator random(QRandomGenerator::global()->generate());
        int finishedFiles = 0;
        for (int round = 0; round < 4; ++round) {
            const QString folder = m_work + QStringLiteral("/kill%1").arg(round);
            QProcess tool;
            startTool(tool, readArgs(ports, folder));
            QVERIFY(trovik::test::waitForOutput(tool, QRegularExpression("Read Data: Done"), 60000));
            QTest::qWait(int(random.bounded(1500)));
            tool.kill(); // SIGKILL: no handler, no flush
            tool.waitForFinished(5000);
            const QStringList files = csvFiles(folder);
            finishedFiles += files.size();
            for (const QString &name : files) {
                QVERIFY2(m_alone.contains(name), qPrintable(name));
                QVERIFY2(bytesOf(folder + "/" + name) == m_alone.value(name), qPrintable(name + " is not whole"));
            }
            const QByteArray raw = bytesOf(folder + "/batch-report.csv");
            if (raw.isEmpty())
                continue;
            QVERIFY2(raw.endsWith("\r\n"), raw.constData());
            const QStringList lines = QString::fromUtf8(raw).split("\r\n", Qt::SkipEmptyParts);
            for (const QString &l : lines)
                QCOMPARE(l.count(','), lines[0].count(','));
            QVERIFY(lines.size() - 1 <= files.size());
        }
        QVERIFY(finishedFiles > 0);
    }
};

QTEST_GUILESS_MAIN(TestBatchManyFaults)
#include "tst_batch_many_faults.moc"
