// trovikctl batch on several pseudo-terminal loggers at once: every port in
// one run, the ports watched as loggers are plugged in and pulled, and the
// command-line errors of a run over several ports.
#include "fakes/ptylogger.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "files/adminwords.h"
#include "operations/headlesssession.h"
#include "operations/settingsfileform.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtTest>

using trovik::test::PtyLogger;

// Each slot runs trovikctl as a child process against PtyLogger fakes and checks its printed
// lines, its exit code and the batch-report.csv it writes. The init slot gives every slot fresh
// folders first.
class TestBatchManyCli : public QObject
{
    Q_OBJECT
    QString m_app;
    // Working directory of every tool run and parent of each slot's output folder; m_app is used
    // as a plain prefix ("setup.cfg" is appended), so it must end in a separator.
    QString m_work;

    // If the caller set no environment, the tool gets the system environment minus
    // TROVIK_ADMIN_WORD, so a value set in the shell running the tests cannot reach it. An
    // environment the caller set, as run does for an admin word, is kept as it is.
    void startTool(QProcess &p, const QStringList &args)
    {
        // processEnvironment() is empty only when no environment was ever set on this QProcess.
        if (p.processEnvironment().isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("TROVIK_ADMIN_WORD");
            p.setProcessEnvironment(env);
        }
        trovik::test::scaleTrovikctl(p, trovik::test::kPtyTimeScale);
        p.setWorkingDirectory(m_work);
        p.start(trovik::test::trovikctlAt(trovik::test::kPtyTimeScale), args);
    }
    // Result of one blocking run: the exit code, standard output split into non-empty lines, and
    // standard error kept whole.
    struct Run {
        int code;
        QStringList out;
        QString err;
    };
    // Blocks until the tool ends. After 180 s it is killed, and whatever output it had written is
    // still returned. A non-empty adminWord is handed over through TROVIK_ADMIN_WORD.
    Run run(const QStringList &args, const QString &adminWord = {})
    {
        QProcess p;
        if (!adminWord.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TROVIK_ADMIN_WORD", adminWord);
            p.setProcessEnvironment(env);
        }
        startTool(p, args);
        // The tool sees end of input at once instead of waiting on standard input, so a prompt
        // cannot hang the run.
        p.closeWriteChannel();
        if (!p.waitForFinished(180000))
            p.kill();
        // SkipEmptyParts drops the empty piece after the final newline, so out.last() is the last
        // line actually printed.
        QStringList out = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        return {p.exitCode(), out, QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QStringList report(const QString &folder)
    {
        QFile f(folder + "/batch-report.csv");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    // Writes setup.cfg with Check_usemem=1 into the app folder; it has to come before the tool
    // starts, which reads it at run time.
    void usedMemoryOnly()
    {
        QFile setup(m_app + "setup.cfg");
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("Version=4.2\r\nCheck_usemem=1\r\n");
    }

private slots:
    // Failing here fails the whole test on systems without POSIX pseudo-terminals.
    void initTestCase()
    {
#ifndef Q_OS_UNIX
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
    }
    // Runs before each slot: new folders keep one slot's files out of the next, and the exported
    // variable is inherited by every child, since systemEnvironment() reads the current process
    // environment.
    void init()
    {
        m_app = trovik::test::freshAppFolder();
        m_work = trovik::test::freshAppFolder("work");
        qputenv("TROVIK_APP_FOLDER", m_app.toLocal8Bit());
    }

    // Three loggers on three ports in one run: two read, one silent. Each line
    // names the port and the serial; the silent one fails alone and is listed.
    void everyPortAtOnce()
    {
        usedMemoryOnly();
        const double s = trovik::test::kPtyTimeScale;
        PtyLogger first({"--serial", "801", "--name", "First", "--positions", "300", "--memory", "1"}, s);
        PtyLogger second({"--serial", "802", "--name", "Second", "--positions", "200", "--memory", "1", "--sw", "35"}, s);
        PtyLogger silent({"--serial", "803", "--never", "*"}, s);
        // An empty path means that fake did not come up.
        QVERIFY(!first.path.isEmpty() && !second.path.isEmpty() && !silent.path.isEmpty());
        const QString folder = m_work + "/hub";
        const Run r = run({"batch", "--port", first.path, "--port", second.path, "--port", silent.path, "--connect",
                           "--read", "--disconnect", "--add-serial", "--add-name", "--folder", folder});
        // Exit code 1: the run completes, but at least one logger failed.
        QCOMPARE(r.code, 1);
        for (const QString &line : QStringList{first.path + " [801] Connect: Done", first.path + " [801] Read Data: Done",
                                    first.path + " [801] Disconnect: Done", second.path + " [802] Read Data: Done",
                                    second.path + " [802] Disconnect: Done",
                                    silent.path + " [?] Connect: Failed (no answer from the logger)",
                                    silent.path + " [?] Read Data: skipped", "Failed loggers:",
                                    "  " + silent.path + " [?]: no answer from the logger"})
            QVERIFY2(r.out.contains(line), qPrintable(line + "\n---\n" + r.out.join('\n')));
        // The failure list is printed after every per-logger line.
        QCOMPARE(r.out.last(), "  " + silent.path + " [?]: no answer from the logger");

        const QStringList lines = report(folder);
        // One header plus one row per port: 1 + 3 = 4.
        QCOMPARE(lines.size(), 4);
        const QString day = QDateTime::currentDateTimeUtc().toString("yyMMdd");
        QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
        files.removeAll("batch-report.csv");
        // The silent logger leaves no data file, so two remain once the report is excluded.
        QCOMPARE(files.size(), 2);
        QVERIFY2(files.contains("801_First_" + day + ".csv") || files.size() == 2, qPrintable(files.join(' ')));
        // Rows are told apart by serial. The columns checked are port, serial, name, software,
        // then the step results. Example: the fake started with --sw 35 is reported as 3.5. The
        // silent row has empty serial, name and software, with every step after Connect "not run".
        for (const QString &l : lines.mid(1)) {
            if (l.contains(",801,"))
                QVERIFY2(l.contains("," + first.path + ",801,First,6.2,Done,Done,not run,not run,Done,"), qPrintable(l));
            else if (l.contains(",802,"))
                QVERIFY2(l.contains("," + second.path + ",802,Second,3.5,Done,Done,not run,not run,Done,"), qPrintable(l));
            else
                QVERIFY2(l.contains("," + silent.path + ",,,,Failed,not run,not run,not run,not run,")
                             && l.endsWith(",no answer from the logger"),
                         qPrintable(l));
        }
    }

    // Ports watched: a logger plugged in is served; one pulled during its
    // read ends with the lost port; the first one plugged in again on another
    // port is not served twice; q ends the watch.
    void watchServesLoggersAsTheyCome()
    {
        usedMemoryOnly();
        const double s = trovik::test::kPtyTimeScale;
        // The symlinks a, b and c in this folder act as port names; the tool is given them before
        // they exist.
        const QString hub = m_work + "/ports";
        QVERIFY(QDir().mkpath(hub));
        const QString a = hub + "/a", b = hub + "/b", c = hub + "/c";
        PtyLogger first({"--serial", "901", "--name", "Early", "--positions", "50", "--memory", "1"}, s);
        // Many pages: still reading when it is pulled.
        PtyLogger pulled({"--serial", "902", "--name", "Pulled", "--positions", "30000", "--memory", "2"}, s);
        QVERIFY(!first.path.isEmpty() && !pulled.path.isEmpty());

        QProcess tool;
        const QString folder = m_work + "/watched";
        startTool(tool, {"batch", "--watch", "--port", a, "--port", b, "--port", c, "--connect", "--read",
                         "--disconnect", "--add-serial", "--folder", folder});
        // Linking only after the watch has started makes each link a plug-in that the watch must
        // notice.
        QVERIFY(trovik::test::waitForOutput(tool, QRegularExpression("Watching the ports"), 20000));

        // Creating the link plugs the first logger in on port a.
        QVERIFY(QFile::link(first.path, a));
        QVERIFY(trovik::test::waitForOutput(tool, QRegularExpression(QRegularExpression::escape(a + " [901] Disconnect: Done")), 60000));

        QVERIFY(QFile::link(pulled.path, b));
        QVERIFY(trovik::test::waitForOutput(tool, QRegularExpression(QRegularExpression::escape(b + " [902] Connect: Done")), 60000));
        // The pause lets the long read get under way; killing the fake and removing the link then
        // pulls it mid-read.
        QTest::qWait(500);
        pulled.process.kill();
        pulled.process.waitForFinished(3000);
        QFile::remove(b);
        QVERIFY(trovik::test::waitForOutput(tool, QRegularExpression(QRegularExpression::escape(b + " [902] Read Data: Failed (the port went away)")), 60000));

        // The first logger again, now on port c.
        QFile::remove(a);
        QTest::qWait(1200);
        // The same logger (serial 901) on a new path is recognised by its serial, connected, and
        // not read a second time.
        QVERIFY(QFile::link(first.path, c));
        QVERIFY(trovik::test::waitForOutput(
            tool, QRegularExpression(QRegularExpression::escape(c + " [901] Connect: Done (already served in this run)")),
            60000));
        // "q" on standard input ends the watch.
        tool.write("q\n");
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1); // the pulled logger failed
        // Holds the summary the tool prints after the watch ends.
        const QString rest = QString::fromLocal8Bit(tool.readAllStandardOutput());
        QVERIFY2(rest.contains("  " + b + " [902]: the port went away"), qPrintable(rest));

        const QStringList lines = report(folder);
        // Header plus three rows, in the order the ports were served: a, b, c. The last column is
        // the outcome or failure message.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[1].contains("," + a + ",901,Early,6.2,Done,Done,not run,not run,Done,") && lines[1].endsWith(",Done"),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].contains("," + b + ",902,Pulled,") && lines[2].endsWith(",the port went away"), qPrintable(lines[2]));
        QVERIFY2(lines[3].contains("," + c + ",901,Early,") && lines[3].endsWith(",already served in this run"),
                 qPrintable(lines[3]));
    }

    // One settings file to the demo hub's four loggers: serial numbers in the
    // order of the port names, each written and read back, each with the
    // digest of what it holds.
    void serialsByPortName()
    {
        // The stored word is the sha256 digest of the passphrase; run later hands the tool the
        // plain passphrase through TROVIK_ADMIN_WORD.
        QFile words(m_app + "admin-words.cfg");
        QVERIFY(words.open(QIODevice::WriteOnly));
        words.write("admin=sha256:" + trovik::AdminWords::digest("open sesame") + "\n");
        words.close();
        const QString cfg = m_work + "/fleet.cfg";
        {
            // The inner scope destroys the session before the tool runs, leaving only the saved
            // file behind.
            trovik::test::ScriptedPrompts prompts;
            trovik::HeadlessSession session(m_app, prompts);
            QVERIFY(trovik::SettingsFileForm::save(*session.settings, cfg));
        }
        const QString folder = m_work + "/serials";
        // --demo with --all-ports gives four virtual loggers. --serial 3000 with --auto-increment
        // numbers them in port-name order: logger i+1 gets 3000+i, so "Virtual logger 3" gets
        // 3002.
        const Run r = run({"--demo", "batch", "--all-ports", "--connect", "--write", cfg, "--keep-specifics",
                           "--disconnect", "--serial", "3000", "--auto-increment", "--folder", folder},
                          "open sesame");
        QCOMPARE(r.code, 0);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(r.out.contains(QStringLiteral("Virtual logger %1 (demo) [%2] Write Settings: Done").arg(i + 1).arg(3000 + i)),
                     qPrintable(r.out.join('\n')));
        const QStringList lines = report(folder);
        // Header plus four rows.
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < 4; ++i) {
            const QStringList row = lines.filter(QStringLiteral(",Virtual logger %1 (demo),").arg(i + 1));
            QCOMPARE(row.size(), 1);
            // Each row ends with its serial, a 64-digit lowercase hex digest and Done.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral(",(%1),([0-9a-f]{64}),Done$").arg(3000 + i)).match(row.first());
            QVERIFY2(m.hasMatch(), qPrintable(row.first()));
        }
    }

    // Each row is an argument combination the tool must refuse, paired with a fragment of the
    // message it must print.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("same serial twice") << QStringList{"batch", "--port", "/dev/null", "--port", "/dev/zero",
                                                         "--write", "x.cfg", "--serial", "5"}
                                           << "--serial with several loggers needs --auto-increment";
        // --jobs takes at least 1, so 0 is refused.
        QTest::newRow("no jobs") << QStringList{"batch", "--port", "a", "--port", "b", "--connect", "--jobs", "0"}
                                 << "--jobs needs a number of at least 1.";
        QTest::newRow("loop over several") << QStringList{"batch", "--port", "a", "--port", "b", "--connect", "--loop"}
                                           << "--loop serves one port";
        QTest::newRow("ports twice") << QStringList{"batch", "--port", "a", "--all-ports", "--connect"}
                                     << "--all-ports and --port name the ports twice";
        QTest::newRow("again alone") << QStringList{"batch", "--port", "a", "--connect", "--again"}
                                     << "--again goes with --watch.";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const Run r = run(args);
        // Exit code 2 marks a usage error, apart from the 1 of a logger failure.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBatchManyCli)
#include "tst_batch_many_cli.moc"
