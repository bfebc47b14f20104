// trovikctl download over the real serial port: the virtual logger on a
// pseudo-terminal, real speed changes; one download in real time, the others
// with the logger and the tool both five times as fast.
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"
#include "loggerconfig.h"
#include "fakes/gpxcheck.h"
#include "virtuallogger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

namespace {

// Only the unscaled binary: `initTestCase` and `badOptions` start it directly, while runs against
// a pseudo-terminal logger use `trovikctlAt(timeScale)`.
QString trovikctl() { return QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"); }

// Gives an empty array when the file cannot be opened, so a missing output file fails the byte
// comparisons below instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One virtual logger process; `path` is its serial device.
struct PtyLogger : trovik::test::PtyLogger {
    using trovik::test::PtyLogger::PtyLogger;
    // Records the same logger holds that are not erased.
    int records() const
    {
        // Builds a second, in-process virtual logger from the same option list, so the expected
        // record count comes from the configuration and not from what crossed the serial line.
        trovik::emu::LoggerConfig c;
        QString error;
        trovik::emu::LoggerConfig::fromArguments(options, c, &error);
        return trovik::emu::VirtualLogger(c).data().recordCount();
    }
};

// `code` stays -1 unless the tool exited normally, so a crash never matches an expected exit code.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs `trovikctl --port <pty> download <args>` at the logger's time scale, waits up to 120 s, and
// collects both streams once the run has ended.
Run download(const PtyLogger &logger, const QStringList &args)
{
    QProcess p;
    // Makes the tool's timing match the logger's, so a logger run five times as fast is also read
    // five times as fast.
    trovik::test::scaleTrovikctl(p, logger.timeScale);
    p.start(trovik::test::trovikctlAt(logger.timeScale), QStringList{"--port", logger.path, "download"} + args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Serial 777 and name "Pty" show up in the names the tool proposes, such as
// "777_Pty_<yyMMdd>.csv". `kLarge` has 3000 positions and no name, which gives a download long
// enough to interrupt.
const QStringList kSmall{"--serial", "777", "--name", "Pty", "--positions", "100", "--memory", "1"};
const QStringList kLarge{"--serial", "778", "--positions", "3000", "--memory", "1"};

} // namespace

class TestDownloadCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Starts a long download and returns once it is reading pages.
    bool startLong(QProcess &p, const PtyLogger &logger, const QString &file)
    {
        trovik::test::scaleTrovikctl(p, logger.timeScale);
        p.start(trovik::test::trovikctlAt(logger.timeScale), {"--port", logger.path, "download", "--out", file});
        return trovik::test::waitForOutput(p, QRegularExpression(QStringLiteral("\\bpage \\d+ of about \\d+")),
                                           60000, true);
    }

private slots:
    // Every check here starts the built tool, so a missing binary or temporary folder fails the
    // whole run at once.
    void initTestCase()
    {
#if !defined(Q_OS_UNIX)
        // `QFAIL` returns from this slot and fails the test case, so none of the slots below run
        // on a system without pseudo-terminals.
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        QVERIFY(QFileInfo(trovikctl()).isExecutable());
        QVERIFY(m_dir.isValid());
        // Resets the preferences so speed and latency start from known defaults in every test run.
        trovik::test::freshAppFolder(); // default preferences: 115200 baud, TX latency 1 ms
    }

    // Exit code 2 marks option errors found before any work starts. The missing folder gets 1
    // because it is only noticed when the tool tries to write.
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("no file") << QStringList{"--demo", "download"} << 2
                                 << "trovikctl download: give either --out FILE or --folder DIR";
        QTest::newRow("both") << QStringList{"--demo", "download", "--out", "a.csv", "--folder", "."} << 2
                              << "trovikctl download: give either --out FILE or --folder DIR";
        QTest::newRow("speed") << QStringList{"--demo", "download", "--out", "a.csv", "--speed", "19200"} << 2
                               << "trovikctl download: --speed is 9600, 38400, 57600 or 115200";
        QTest::newRow("format without folder")
            << QStringList{"--demo", "download", "--out", "a.csv", "--format", "gpx"} << 2
            << "trovikctl download: --format goes with --folder; with --out the name's ending decides";
        QTest::newRow("unknown format") << QStringList{"--demo", "download", "--folder", ".", "--format", "kmz"} << 2
                                        << "trovikctl download: unknown format \"kmz\" (use csv|txt|gpx|bin|kml|geojson";
        QTest::newRow("missing folder") << QStringList{"--demo", "download", "--out", "/no/such/folder/a.csv"} << 1
                                        << "trovikctl download: no such folder: /no/such/folder";
        QTest::newRow("no port") << QStringList{"download", "--out", "a.csv"} << 2
                                 << "trovikctl download: No port given: use --port PATH or --demo.";
    }
    void badOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, line);
        QProcess p;
        // Relative names such as "a.csv" resolve inside the temporary folder, so no row writes
        // into the build tree.
        p.setWorkingDirectory(m_dir.path());
        p.start(trovikctl(), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), code);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // The format list grows with the format table.
        QVERIFY2(line.startsWith("trovikctl download: unknown format") ? err.startsWith(line) : err == line + "\n",
                 qPrintable(err));
        // An option error must print nothing to stdout, since scripts read the written count from
        // there.
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    // A logger that never confirms the speed change is read at 9600 baud:
    // the same file as at 115200. The confirmed download runs in real time,
    // the others five times as fast.
    void speedChangeOverTheSerialPort()
    {
        // Index 1 is left empty here and filled with each run's own folder further down, so the
        // two downloads never share an output name.
        const QStringList common{"--folder", "", "--format", "csv", "--add-name", "--used-only"};
        QString files[2];
        // Run 0 confirms the speed change and runs in real time. Run 1 adds "--no-bdok" and runs
        // at `kPtyTimeScale`, so the tool must fall back to 9600 baud.
        for (int unconfirmed = 0; unconfirmed < 2; ++unconfirmed) {
            PtyLogger logger(unconfirmed ? kSmall + QStringList{"--no-bdok"} : kSmall,
                             unconfirmed ? trovik::test::kPtyTimeScale : 1.0);
            QVERIFY(!logger.path.isEmpty());
            const QString folder = m_dir.filePath(QStringLiteral("speed%1").arg(unconfirmed));
            QDir().mkpath(folder);
            QStringList args = common;
            args[1] = folder;
            const Run r = download(logger, args);
            QVERIFY2(r.code == 0, qPrintable(r.err));
            // The name is serial, logger name and the current UTC date as yyMMdd. This assumes
            // both runs finish on the same UTC day.
            const QString name = "777_Pty_" + QDateTime::currentDateTimeUtc().date().toString("yyMMdd") + ".csv";
            files[unconfirmed] = QDir(folder).filePath(name);
            // Stdout must be exactly one line, and its count must equal the number of records the
            // configuration holds.
            QCOMPARE(r.out, QStringLiteral("%1 datapoints written to %2\n").arg(logger.records()).arg(files[unconfirmed]));
            QVERIFY2(r.err.contains(unconfirmed ? "Speed increase failed" : "Speed increased successfully"),
                     qPrintable(r.err));
        }
        const QByteArray fast = readFile(files[0]);
        // With 100 positions the file has well over 90 CRLF lines. An empty or cut-short file
        // therefore cannot pass the byte comparison that follows.
        QVERIFY(fast.count("\r\n") > 90);
        QCOMPARE(readFile(files[1]), fast);
    }

    // A logger whose software has a two-digit major version is newer than
    // every version this program names: whole pages, the raised speed and
    // the long record layout, as for the newest logger it knows.
    void twoDigitMajorVersionReadsAsNewest()
    {
        // "--sw 100" gives the logger a software version with a two-digit major number.
        PtyLogger logger(kSmall + QStringList{"--sw", "100"}, trovik::test::kPtyTimeScale);
        QVERIFY(!logger.path.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("ten.csv"));
        const QString trace = m_dir.filePath(QStringLiteral("ten.trace"));
        QProcess p;
        trovik::test::scaleTrovikctl(p, logger.timeScale);
        p.start(trovik::test::trovikctlAt(logger.timeScale),
                {"--trace", trace, "--port", logger.path, "download", "--out", file, "--used-only"});
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QVERIFY2(QString::fromLocal8Bit(p.readAllStandardOutput())
                     .startsWith(QStringLiteral("%1 datapoints written to ").arg(logger.records())),
                 qPrintable(err));
        // The trace file holds what the tool sent. "BDH3" asks for the raised speed, "XB0000" asks
        // for page 0 whole, and no "XR" means no page was read record by record.
        const QByteArray sent = readFile(trace);
        QVERIFY(sent.contains("\"BDH3\\r\\n\""));
        QVERIFY(sent.contains("\"XB0000\\r\\n\""));
        QVERIFY(!sent.contains("\"XR"));
        // The long layout's header: the newest loggers log every value.
        QVERIFY(readFile(file).contains("SNR MAX"));
    }

    // Movebank through --format: the proposed name with its two-part ending,
    // the logger's serial and name as tag and animal, the left-out count;
    // without the data checks the columns of old.
    void movebankFormat()
    {
        // No time scale is given, so this logger runs in real time.
        PtyLogger logger(kSmall);
        QVERIFY(!logger.path.isEmpty());
        const QString folder = m_dir.filePath(QStringLiteral("movebank"));
        QDir().mkpath(folder);
        const Run r = download(logger, {"--folder", folder, "--format", "movebank", "--add-serial",
                                        "--add-name", "--used-only", "--no-checks"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = QDir(folder).filePath(
            "777_Pty_" + QDateTime::currentDateTimeUtc().date().toString("yyMMdd") + ".movebank.csv");
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // The file line comes first, then the left-out count. With `--no-checks` there are no
        // flagged-fix or rule lines.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("%1 datapoints written to %2").arg(logger.records()).arg(file));
        QVERIFY2(lines.at(1).startsWith("Left out of the file: "), qPrintable(lines.at(1)));
        const QByteArray text = readFile(file);
        QVERIFY(text.startsWith("event-id,visible,timestamp,location-long,location-lat,height-above-msl,"));
        // Only the header line, up to its first CR, is checked for the tag and animal columns. The
        // next line checks that data rows fill them with "gps", the serial and the name.
        QVERIFY(text.left(text.indexOf('\r')).endsWith(",sensor-type,tag-local-identifier,individual-local-identifier"));
        QVERIFY(text.contains(",gps,777,Pty\r\n"));
    }

    // A name the tool made up never replaces a file: the next free one is taken.
    void folderKeepsTheFileThereBefore()
    {
        PtyLogger logger(kSmall, trovik::test::kPtyTimeScale);
        QVERIFY(!logger.path.isEmpty());
        const QString folder = m_dir.filePath(QStringLiteral("again"));
        QDir().mkpath(folder);
        const QString day = QDateTime::currentDateTimeUtc().date().toString("yyMMdd");
        // Only `--add-serial` is given, so the proposed name has no logger name in it. This file
        // takes that name before the download runs.
        const QString first = QDir(folder).filePath("777_" + day + ".csv");
        {
            QFile f(first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the first run's track\r\n");
        }
        const Run r = download(logger, {"--folder", folder, "--format", "csv", "--add-serial", "--used-only"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The next free name gets "-2" before the ending.
        const QString second = QDir(folder).filePath("777_" + day + "-2.csv");
        QCOMPARE(r.out, QStringLiteral("%1 datapoints written to %2\n").arg(logger.records()).arg(second));
        QCOMPARE(readFile(first), QByteArray("the first run's track\r\n"));
        // The new file starts with the logger's name header, which shows it is the download and
        // not the old file.
        QVERIFY(readFile(second).startsWith("Name:Pty\r\n"));
    }

    // The data checks as Setup starts them (all on): the flag column, and
    // after the left-out count a line of flagged fixes and one per rule.
    void movebankChecks()
    {
        PtyLogger logger(kSmall);
        QVERIFY(!logger.path.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("checked.movebank.csv"));
        // The ".movebank.csv" ending of `--out` picks the format. Checks are on by default, and
        // `--check-max-speed 5` sets the speed rule to 5 m/s.
        const Run r = download(logger, {"--out", file, "--used-only", "--check-max-speed", "5"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Eight stdout lines: the written count, the left-out count, the flagged-fix total, and
        // one line per rule, with the speed rule at index 5.
        QCOMPARE(lines.size(), 8);
        QVERIFY2(lines.at(2).startsWith("Flagged fixes (kept in the file): "), qPrintable(lines.at(2)));
        QVERIFY2(lines.at(5).startsWith("Speed above 5 m/s: "), qPrintable(lines.at(5)));
        const QByteArray text = readFile(file);
        QVERIFY(text.left(text.indexOf('\r')).endsWith(",import-marked-outlier"));
        QCOMPARE(QByteArray::number(text.count(",TRUE\r\n")), lines.at(2).section(' ', -1).toLatin1());
        // Every line except the header ends in TRUE or FALSE, so no row lacks the flag column.
        QCOMPARE(text.count(",TRUE\r\n") + text.count(",FALSE\r\n") + 1, text.count('\n'));
    }

    void readErrorExitsWithOne()
    {
        // "--bad-check" makes the read fail partway. The tool must then exit with 1, print its
        // error on stderr, and still report the records it wrote before the failure.
        PtyLogger logger(kSmall + QStringList{"--bad-check", "5=100"}, trovik::test::kPtyTimeScale);
        const QString file = m_dir.filePath("failed.txt");
        const Run r = download(logger, {"--out", file, "--used-only"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith("\ntrovikctl download: Error Reading Data.\n"), qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("5 datapoints written to %1\n").arg(file));
        // The records read before the failure are kept.
        QVERIFY(readFile(file).startsWith("Date, Time, Latitude"));
    }

    void ctrlCStopsAfterThePage()
    {
#if defined(Q_OS_UNIX)
        // `kLarge` at real time, so the download is still running when the signal arrives.
        PtyLogger logger(kLarge);
        const QString file = m_dir.filePath("stopped.gpx");
        QProcess p;
        QVERIFY(startLong(p, logger, file));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(out.endsWith(QStringLiteral(" datapoints written to %1\nThe read was stopped before the end of the "
                                             "memory: later records are not in the file.\n")
                                  .arg(file)),
                 qPrintable(out));
        // The written count is the first word of stdout. It must be at least 33 (3 × 11) and still
        // below the full record count, which shows the run stopped early but after writing
        // something.
        const int count = out.section(' ', 0, 0).toInt();
        QVERIFY(count >= 3 * 11 && count < logger.records());
        // Even a stopped download closes the GPX track, segment and document, so the file stays
        // valid GPX.
        QVERIFY(readFile(file).endsWith("</trkseg>\r\n</trk>\r\n</gpx>\r\n"));
        TROVIK_VERIFY_GPX(file);
#endif
    }

    // The old file of the chosen name is untouched while the download runs and
    // survives when the program is killed.
    void killedDownloadKeepsTheOldFile()
    {
#if defined(Q_OS_UNIX)
        PtyLogger logger(kLarge);
        const QString file = m_dir.filePath("precious.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("yesterday's track\r\n");
        }
        QProcess p;
        QVERIFY(startLong(p, logger, file));
        // While the download is running, the old file of that name is still unchanged.
        QCOMPARE(readFile(file), QByteArray("yesterday's track\r\n"));
        // Unlike SIGINT, SIGKILL gives the tool no chance to clean up.
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        // After the kill, the old file's content must be exactly as it was before the download
        // started.
        QCOMPARE(readFile(file), QByteArray("yesterday's track\r\n"));
#endif
    }
};

// Runs without a GUI application object, so the test needs no display.
QTEST_GUILESS_MAIN(TestDownloadCli)
#include "tst_download_cli.moc"
