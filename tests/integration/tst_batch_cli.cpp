/*
 * Runs the trovikctl command-line tool as a child process and checks its batch mode by the lines
 * it prints, its exit code, its error text and the data files and batch-report.csv it leaves
 * behind. Before each test, init makes fresh application and work folders and points the tool at
 * the former through TROVIK_APP_FOLDER. run() starts the tool in the work folder, feeds it
 * standard input, and returns the exit code, the non-empty output lines and the error text. Most
 * tests use the built-in demo logger; some use a PtyLogger on a pseudo-terminal. setAdminWord and
 * report write the admin-word file and read back the report.
 */
#include "fakes/testenv.h"
#include "fakes/ptylogger.h"
#include "fakes/scriptedprompts.h"
#include "files/adminwords.h"
#include "operations/headlesssession.h"
#include "operations/settingsfileform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

namespace {

using trovik::test::PtyLogger;

} // namespace

class TestBatchCli : public QObject
{
    Q_OBJECT
    struct Run {
        // The tool's exit code, read after it finished or was killed.
        int code;
        // Standard output split on '\n' with empty lines dropped, so a trailing newline adds no
        // entry.
        QStringList out;
        // Standard error kept whole, so checks use contains or startsWith on it.
        QString err;
    };
    // Application folder of the current test; file names are appended to it directly.
    QString m_app;
    // Working directory the tool is started in, where the report lands when no --folder is given.
    QString m_work;

    // The tool five times as fast as real time (its logger too, the built-in
    // one or one started at the same scale), unless `scale` says otherwise.
    Run run(const QStringList &args, const QByteArray &input = {}, const QString &adminWord = {},
            double scale = trovik::test::kPtyTimeScale)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An admin word left over from the test environment is removed, so only `adminWord`
        // decides; an empty one means the tool finds no word in its environment.
        env.remove("TROVIK_ADMIN_WORD");
        if (!adminWord.isEmpty())
            env.insert("TROVIK_ADMIN_WORD", adminWord);
        p.setProcessEnvironment(env);
        trovik::test::scaleTrovikctl(p, scale);
        p.setWorkingDirectory(m_work);
        // The executable is picked by scale, matching the setup done by scaleTrovikctl just
        // before.
        p.start(trovik::test::trovikctlAt(scale), args);
        p.write(input);
        // All input is written before the tool reads it; closing the channel gives the tool end of
        // input after it, e.g. "\nq\n" answers one prompt with Enter and the next with q.
        p.closeWriteChannel();
        // After two minutes a hung tool is killed; whatever it printed and its exit code are still
        // returned.
        if (!p.waitForFinished(120000))
            p.kill();
        QStringList out = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
        out.removeAll(QString());
        return {p.exitCode(), out, QString::fromLocal8Bit(p.readAllStandardError())};
    }
    void setAdminWord(const QByteArray &word)
    {
        // Replaces any earlier file; QVERIFY here returns from this void helper on failure, so
        // callers wrap it with TROVIK_CHECKED.
        QFile words(m_app + "admin-words.cfg");
        QVERIFY(words.open(QIODevice::WriteOnly));
        // One line of the form admin=sha256:<digest of the word>, the stored form the tool checks
        // a given word against.
        words.write("admin=sha256:" + trovik::AdminWords::digest(word) + "\n");
    }
    QStringList report(const QString &folder)
    {
        QFile f(folder + "/batch-report.csv");
        // A missing report gives an empty list, which the tests compare against their expected
        // line counts.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The report uses CRLF line ends; the first line is a header and each run adds one line
        // after it.
        QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
        lines.removeAll(QString());
        return lines;
    }

private slots:
    void init()
    {
        m_app = trovik::test::freshAppFolder();
        // A second fresh folder, named "work", separate from the application folder.
        m_work = trovik::test::freshAppFolder("work");
        qputenv("TROVIK_APP_FOLDER", m_app.toLocal8Bit());
    }

    void loopRunsOnTheSamePort()
    {
        // Enter after the first run starts a second one; q after the second ends the loop, so two
        // runs are expected.
        const Run r = run({"--demo", "batch", "--connect", "--disconnect", "--loop"}, "\nq\n");
        QCOMPARE(r.code, 0);
        const QString next = "Attach the next logger and press Enter (q to quit)";
        QCOMPARE(r.out, (QStringList{"Connect: Done", "Disconnect: Done", next, "Connect: Done", "Disconnect: Done",
                                     next}));
        // No --folder: the report lands in the current folder, one line per run.
        const QStringList lines = report(m_work);
        // Header plus one line for each of the two runs.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].contains(",Virtual logger (demo),4711,Trovik Demo,6.2,Done,not run,not run,not run,Done,"),
                 qPrintable(lines[1]));
    }

    void readsToTheFormatAndFolderGiven()
    {
#ifndef Q_OS_UNIX
        // Without pseudo-terminals the test fails outright rather than passing silently.
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        QFile setup(m_app + "setup.cfg"); // only the used pages: the download ends sooner
        QVERIFY(setup.open(QIODevice::WriteOnly));
        // Setup file lines end in CRLF, like the report.
        setup.write("Version=4.2\r\nCheck_usemem=1\r\n");
        setup.close();
        // In real time: the batch path's one run at the speed of a real logger.
        PtyLogger logger({"--serial", "1041", "--name", "Dog", "--positions", "40", "--memory", "1"});
        QVERIFY(!logger.path.isEmpty());
        const QString folder = m_work + "/logs";
        // The day is taken before the run; the check below also accepts the day read after it,
        // covering a run that crosses midnight UTC.
        const QString day = QDateTime::currentDateTimeUtc().toString("yyMMdd"); // or the next, past midnight
        const Run r = run({"--port", logger.path, "batch", "--connect", "--read", "--disconnect", "--format", "TXT",
                           "--add-serial", "--add-name", "--folder", folder},
                          {}, {}, 1.0);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, (QStringList{"Connect: Done", "Read Data: Done", "Disconnect: Done"}));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY2(files.contains("1041_Dog_" + day + ".txt")
                     || files.contains("1041_Dog_" + QDateTime::currentDateTimeUtc().toString("yyMMdd") + ".txt"),
                 qPrintable(files.join(' ')));
        const QStringList lines = report(folder);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].contains(",1041,Dog,6.2,Done,Done,not run,not run,Done,"), qPrintable(lines[1]));
        // The data file, then a count per data check (the virtual logger's track is clean).
        QVERIFY2(lines[1].contains(".txt,0,0,0,0,0,"), qPrintable(lines[1]));
        // The pages read, and no settings written.
        QVERIFY2(QRegularExpression(",[1-9][0-9]*,,,Done$").match(lines[1]).hasMatch(), qPrintable(lines[1]));

        // A failing erase stops the run: exit 1, the logger stays connected until the tool ends.
        PtyLogger quick({"--erase-ms", "0", "--positions", "1", "--memory", "1"}, trovik::test::kPtyTimeScale);
        // A logger whose erase takes no time at all, which the tool treats as a failed erase.
        const Run e = run({"--port", quick.path, "batch", "--connect", "--erase", "--disconnect"});
        QCOMPARE(e.code, 1);
        // After a failed step the later steps are printed as skipped, not run.
        QCOMPARE(e.out, (QStringList{"Connect: Done", "Erase Data: Failed", "Disconnect: skipped"}));
        QVERIFY2(e.err.contains("Erase time very short, check that memory is actually erased."), qPrintable(e.err));
    }

    // Running the batch again on the same day keeps the first run's file: the
    // second takes the next free name, and the report names each run's file.
    void secondRunKeepsTheFirstFile()
    {
        QFile setup(m_app + "setup.cfg"); // only the used pages: the download ends sooner
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("Version=4.2\r\nCheck_usemem=1\r\n");
        setup.close();
        // Cleaned so the path written into the report matches the one built here character for
        // character.
        const QString folder = QDir::cleanPath(m_work + "/b4");
        const QStringList args{"--demo", "batch", "--connect", "--read", "--disconnect",
                               "--folder", folder, "--format", "csv", "--add-serial"};
        const QString day = QDateTime::currentDateTimeUtc().toString("yyMMdd");
        // Three runs on the same day with the same serial, so the file names collide.
        for (int i = 0; i < 3; ++i) {
            const Run r = run(args);
            QCOMPARE(r.code, 0);
        }
        const QStringList names{"4711_" + day + ".csv", "4711_" + day + "-2.csv", "4711_" + day + "-3.csv"};
        // Sorted by name, the "-2" and "-3" files come before the first run's ".csv" because '-'
        // sorts before '.'.
        QCOMPARE(QDir(folder).entryList({"*.csv"}, QDir::Files, QDir::Name),
                 (QStringList{"4711_" + day + "-2.csv", "4711_" + day + "-3.csv", "4711_" + day + ".csv",
                              "batch-report.csv"}));
        const QStringList lines = report(folder);
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 3; ++i) {
            // The file column, before the data checks' columns.
            QVERIFY2(lines[i + 1].contains(QLatin1Char(',') + QDir::toNativeSeparators(folder + "/" + names[i])
                                           + QLatin1Char(',')),
                     qPrintable(lines[i + 1]));
            QFile data(folder + "/" + names[i]);
            QVERIFY(data.open(QIODevice::ReadOnly));
            // Each numbered file holds data of its own, not an empty placeholder.
            QVERIFY(data.size() > 1000);
        }
    }

    void aFailedStepExitsOne()
    {
        const QString folder = m_work + "/out";
        // A port that does not exist, so connecting fails at once.
        const Run r = run({"--port", "/dev/trovik-no-such-port", "batch", "--connect", "--erase", "--disconnect",
                           "--folder", folder});
        QCOMPARE(r.code, 1);
        // The later steps are not run, and say so.
        QCOMPARE(r.out, (QStringList{"Connect: Failed", "Erase Data: skipped", "Disconnect: skipped"}));
        QVERIFY2(r.err.contains("Failed to connect"), qPrintable(r.err));
        // Even a failed run writes the header and its one line.
        QCOMPARE(report(folder).size(), 2);
    }

    // Without --connect there is no logger to work on: the ticked step cannot
    // run, and the tool says so instead of reporting success.
    void aStepWithoutALoggerExitsOne_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("caption");
        QTest::newRow("read") << QStringList{"--read", "--add-serial"} << "Read Data";
        QTest::newRow("erase") << QStringList{"--erase"} << "Erase Data";
        QTest::newRow("disconnect") << QStringList{"--disconnect"} << "Disconnect";
    }
    void aStepWithoutALoggerExitsOne()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, caption);
        // The work folder is given as --folder, so the report is looked up there.
        const Run r = run(QStringList{"--demo", "batch"} + steps + QStringList{"--folder", m_work});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QStringList{caption + ": skipped"});
        QCOMPARE(r.err, "trovikctl batch: " + caption + " could not run: no logger is connected (add --connect).\n");
        // The last report line belongs to this run, whose step was not run.
        QVERIFY(report(m_work).last().contains(",not run,"));
    }

    void readNeedsANameOption()
    {
        QFile setup(m_app + "setup.cfg");
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("Version=4.2\r\nCheck_Addname=0\r\nCheck_Addserial=0\r\n");
        setup.close();
        // Both naming options are off in setup.cfg, so reading is refused.
        const Run r = run({"--demo", "batch", "--connect", "--read"});
        QCOMPARE(r.code, 1);
        // The refusal comes before the logger is connected, or at least no connect is reported
        // done.
        QVERIFY(r.out.isEmpty() || !r.out.contains("Connect: Done"));
        QVERIFY2(r.err.contains("Reading device data in Batchmode requires to set Option Add Serial or Add Devicename "
                                "in Setup Dialog."),
                 qPrintable(r.err));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Argument errors exit 2; only the admin-word refusal below exits 1.
        QTest::newRow("no step") << QStringList{"--demo", "batch"} << 2 << "no step given";
        QTest::newRow("format") << QStringList{"--demo", "batch", "--read", "--format", "xls"} << 2
                                << "unknown format 'xls'";
        QTest::newRow("increment alone") << QStringList{"--demo", "batch", "--connect", "--auto-increment"} << 2
                                         << "--auto-increment needs --serial N.";
        QTest::newRow("serial too big") << QStringList{"--demo", "batch", "--write", "x.cfg", "--serial", "65536"} << 2
                                        << "the serial number must be a number from 0 to 65535.";
        QTest::newRow("no port") << QStringList{"batch", "--connect"} << 2 << "No port given";
        QTest::newRow("serial without the admin word")
            << QStringList{"--demo", "batch", "--write", "x.cfg", "--serial", "1041"} << 1
            << "--serial needs the admin word";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The input "wrong\n" answers any admin-word prompt with a wrong word.
        const Run r = run(args, "wrong\n");
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains("trovikctl batch: " + message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // No report is written when the arguments are rejected.
        QVERIFY(!QFile::exists(m_work + "/batch-report.csv"));
    }

    void writesSettingsWithAnIncrementingSerial()
    {
        TROVIK_CHECKED(setAdminWord("open sesame"));
        // The defaults of a fresh start as the settings file.
        const QString cfg = m_work + "/fleet.cfg";
        {
            trovik::test::ScriptedPrompts prompts;
            trovik::HeadlessSession session(m_app, prompts);
            // The session is closed at the end of this scope, so the file is complete before the
            // tool reads it.
            QVERIFY(trovik::SettingsFileForm::save(*session.settings, cfg));
        }
        const Run r = run({"--demo", "batch", "--connect", "--write", cfg, "--keep-specifics", "--disconnect",
                           "--serial", "1041", "--auto-increment", "--loop"},
                          "\nq\n", "open sesame");
        QCOMPARE(r.code, 0);
        const QString next = "Attach the next logger and press Enter (q to quit)";
        QCOMPARE(r.out, (QStringList{"Connect: Done", "Write Settings: Done", "Disconnect: Done", next,
                                     "Connect: Done", "Write Settings: Done", "Disconnect: Done", next}));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = report(m_work);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].contains(",1041,Trovik Demo,6.2,Done,not run,not run,Done,Done,"), qPrintable(lines[1]));
        // --auto-increment raises the serial by one for the loop's second run: 1041, then 1042.
        QVERIFY2(lines[2].contains(",1042,Trovik Demo,6.2,Done,not run,not run,Done,Done,"), qPrintable(lines[2]));

        // A settings file that does not exist stops the run with exit 1.
        const Run missing = run({"--demo", "batch", "--write", m_work + "/none.cfg"});
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.startsWith("trovikctl batch: cannot read " + m_work + "/none.cfg"), qPrintable(missing.err));
    }

    void theAdminWordUnlocksTheSerial()
    {
        TROVIK_CHECKED(setAdminWord("open sesame"));
        // Past the word, the missing settings file stops it.
        const QStringList args{"--demo", "batch", "--write", "x.cfg", "--serial", "7"};
        // A wrong word in the environment is refused.
        QVERIFY(run(args, {}, "wrong").err.contains("needs the admin word"));
        const Run r = run(args, {}, "open sesame");
        // With the right word the tool gets past the check and then fails on the missing x.cfg.
        QVERIFY2(r.err.startsWith("trovikctl batch: cannot read x.cfg"), qPrintable(r.err));
        // Typed when asked.
        const Run typed = run(args, "open sesame\n");
        // With no word in the environment the tool asks for it on standard error and reads the
        // answer from standard input.
        QVERIFY2(typed.err.startsWith("Admin word: \n"), qPrintable(typed.err));
        QVERIFY2(typed.err.contains("\ntrovikctl batch: cannot read x.cfg"), qPrintable(typed.err));
    }
};

// The tests need no GUI, since the tool runs as a separate process.
QTEST_GUILESS_MAIN(TestBatchCli)
#include "tst_batch_cli.moc"
