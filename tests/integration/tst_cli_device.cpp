/*
 * Checks trovikctl's device commands (info, clock, query and erase) against the built-in demo
 * logger and, on Unix, against PtyLogger fakes started with chosen options. Each slot calls the
 * tool through runTrovikctl, which returns the exit code, standard output and standard error as a
 * CliRun. Data-driven slots pair logger options or arguments with expected output. The failure
 * slot checks standard error line by line and an empty standard output.
 */
#include "fakes/clirun.h"
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"

#include <QRegularExpression>
#include <QtTest>

class TestCliDevice : public QObject
{
    Q_OBJECT
    using Run = trovik::test::CliRun;
    // input is fed to the tool as standard input; "n\n", for example, answers a yes/no prompt.
    static Run run(const QStringList &args, const QByteArray &input = {})
    {
        return trovik::test::runTrovikctl(args, input);
    }

private slots:
    // Only the call's side effect is wanted; its returned path is dropped.
    void initTestCase() { trovik::test::freshAppFolder(); }

    void infoOnTheVirtualLogger()
    {
        const Run r = run({"--demo", "info"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("Software: 6.2\n"), qPrintable(r.out));
        QVERIFY(r.out.contains("Serial: 4711\n"));
        QVERIFY(r.out.contains("Name: Trovik Demo\n"));
        // Only the start of the status line is compared, so the memory figure after it is free.
        QVERIFY(r.out.contains("Status: Voltage 3.9V / Memory used "));
        // The JSON form uses lowercase keys and gives the software version as a string.
        const Run j = run({"--demo", "info", "--json"});
        QCOMPARE(j.code, 0);
        QVERIFY(j.out.contains("\"software\":\"6.2\""));
    }

    // The window's two lines, then both clocks in ISO 8601 and how far the
    // logger's is ahead. A logger whose clock runs behind by a known offset
    // shows it (a second either way: the clock may tick between the readings).
    void clockComparison_data()
    {
        QTest::addColumn<QStringList>("loggerOptions"); // empty: the built-in virtual logger
        QTest::addColumn<int>("offset");
        QTest::newRow("demo") << QStringList() << 0;
#ifdef Q_OS_UNIX
        // Fake-logger rows exist only on Unix, where the pseudo-terminal fakes run.
        QTest::newRow("90 s behind") << QStringList{"--clock-offset", "-90"} << -90;
        QTest::newRow("a day ahead") << QStringList{"--clock-offset", "86400"} << 86400;
#endif
    }
    void clockComparison()
    {
        QFETCH(QStringList, loggerOptions);
        QFETCH(int, offset);
        // Started only for rows with options; the demo row never uses logger.path.
        trovik::test::PtyLogger logger;
        if (!loggerOptions.isEmpty())
            QVERIFY(logger.start(loggerOptions));
        const Run r = run(loggerOptions.isEmpty() ? QStringList{"--demo", "clock"}
                                                  : QStringList{"--port", logger.path, "clock"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The first three lines are the raw device time, the computer time and the comparison
        // line.
        const QStringList lines = r.out.split('\n');
        QVERIFY2(lines.size() >= 3, qPrintable(r.out));
        QVERIFY2(lines[0].startsWith("Device time: "), qPrintable(r.out));
        QVERIFY(lines[1].startsWith("Computer time: "));
        // Fields are separated by two spaces; the difference is a signed count of whole seconds.
        static const QRegularExpression iso(
            QStringLiteral("^Device: (\\S+)  Computer: (\\S+)  Difference: (-?\\d+) s$"));
        const QRegularExpressionMatch m = iso.match(lines[2]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[2]));
        const QDateTime device = QDateTime::fromString(m.captured(1), Qt::ISODate);
        const QDateTime computer = QDateTime::fromString(m.captured(2), Qt::ISODate);
        QVERIFY(device.isValid() && device.timeSpec() == Qt::UTC);
        QVERIFY(computer.isValid() && computer.timeSpec() == Qt::UTC);
        // The difference is computer.secsTo(device), so it is positive when the logger runs ahead.
        // Example: the "90 s behind" row must show -90, give or take one.
        QCOMPARE(m.captured(3).toLongLong(), computer.secsTo(device));
        QVERIFY2(qAbs(m.captured(3).toInt() - offset) <= 1, qPrintable(lines[2]));
        // The computer time must lie within two minutes of now, which rules out a frozen or
        // wrongly zoned value.
        QVERIFY(qAbs(computer.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        // The ISO time is the one the first line shows: " 5s,  4m,  13h,  7d,  12m,  11a".
        const QString shown = QStringLiteral(" %1s,  %2m,  %3h,  %4d,  %5m,  %6a")
                                  .arg(device.time().second())
                                  .arg(device.time().minute())
                                  .arg(device.time().hour())
                                  .arg(device.date().day())
                                  .arg(device.date().month())
                                  .arg(device.date().year() - 2015);
        // shown begins with a space, so exactly one space must follow "Device time:".
        QCOMPARE(lines[0], "Device time:" + shown);
    }

    // The logger's clock as a moment, beside its raw seconds.
    void queryShowsTheClockAsATime()
    {
        const Run r = run({"--demo", "query"});
        QCOMPARE(r.code, 0);
        // MultilineOption lets ^ and $ match the clock line among the other lines of output.
        const QRegularExpression line(QStringLiteral("^Device clock:   (\\S+)$"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        const QDateTime device = QDateTime::fromString(m.captured(1), Qt::ISODate);
        QVERIFY2(device.isValid() && device.timeSpec() == Qt::UTC, qPrintable(m.captured(1)));
        QVERIFY(qAbs(device.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    }

    // What info reports is the logger's own: identity, model, memory, clock
    // and whether this program can write its settings.
    void infoJsonIsTheLoggers_data()
    {
        QTest::addColumn<QStringList>("loggerOptions");
        QTest::addColumn<QStringList>("expected"); // "key":value as the JSON holds them
#ifdef Q_OS_UNIX
        QTest::newRow("6.2, 4 MB")
            << QStringList{"--serial", "321", "--name", "Fox"}
            << QStringList{"\"software\":\"6.2\"", "\"serial\":321", "\"name\":\"Fox\"", "\"camera\":false",
                           "\"memoryMB\":4", "\"clockOutOfSync\":false", "\"supported\":true",
                           "\"identified\":true"};
        QTest::newRow("camera, 16 MB, clock a day ahead")
            << QStringList{"--camera", "--memory", "16", "--clock-offset", "86400"}
            << QStringList{"\"camera\":true", "\"memoryMB\":16", "\"clockOutOfSync\":true"};
        // --sw 100 is reported as 10.0 and flagged as unsupported.
        QTest::newRow("10.0: newer than this program writes")
            << QStringList{"--sw", "100"} << QStringList{"\"software\":\"10.0\"", "\"supported\":false"};
        // --sw 35 and --hw 3 show as 3.5 and 3.0, and this logger gives an empty status.
        QTest::newRow("3.5: no status line") << QStringList{"--sw", "35", "--hw", "3"}
                                             << QStringList{"\"software\":\"3.5\"", "\"hardware\":\"3.0\"",
                                                            "\"status\":\"\""};
#endif
    }
    void infoJsonIsTheLoggers()
    {
        QFETCH(QStringList, loggerOptions);
        QFETCH(QStringList, expected);
        trovik::test::PtyLogger logger;
        QVERIFY(logger.start(loggerOptions));
        const Run r = run({"--port", logger.path, "info", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Substring checks, so field order and any extra fields do not matter.
        for (const QString &field : expected)
            QVERIFY2(r.out.contains(field), qPrintable(field + " in " + r.out));
    }

    // A failed erase says which failure, and the program's copy of the
    // logger's pages stays (the memory may still hold them).
    void eraseTooShortFails()
    {
#ifdef Q_OS_UNIX
        trovik::test::PtyLogger logger;
        // With --erase-ms 500 the fake finishes erasing so fast that the tool takes it as a
        // failure: exit code 1, a warning on standard error, nothing on standard output.
        QVERIFY(logger.start({"--erase-ms", "500"}));
        const Run r = run({"--port", logger.path, "erase", "--yes"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Erase time very short, check that memory is actually erased."), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
#endif
    }

    void eraseAsksUnlessYes()
    {
        // "n" refuses at the prompt, which is printed on standard error; the exit code must then
        // be non-zero.
        const Run no = run({"--demo", "erase"}, "n\n");
        QVERIFY(no.err.contains("Are you sure you want to erase the data in the device?"));
        QVERIFY(no.code != 0);
        // --yes skips the prompt.
        const Run yes = run({"--demo", "erase", "--yes"});
        QCOMPARE(yes.code, 0);
        QCOMPARE(yes.out.trimmed(), QString("Data successfully erased."));
    }

    // One message a line, each line naming the command; nothing on standard output.
    void failuresAreOneMessageALine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines");
        // Argument problems exit with 2. An unreachable port exits with 1 and prints three lines.
        QTest::newRow("no port") << QStringList{"info"} << 2
                                 << QStringList{"trovikctl info: No port given: use --port PATH or --demo."};
        QTest::newRow("demo and port") << QStringList{"--demo", "--port", "/dev/ttyS0", "info"} << 2
                                       << QStringList{"trovikctl info: --demo and --port name two loggers: give one of them."};
        QTest::newRow("missing device")
            << QStringList{"--port", "/dev/trovik-no-such-port", "info"} << 1
            << QStringList{"trovikctl info: Error, no COM ports present or settings incorrect",
                           "trovikctl info: Serial port /dev/trovik-no-such-port not found",
                           "trovikctl info: Failed to connect"};
    }
    void failuresAreOneMessageALine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        const Run r = run(args);
        QCOMPARE(r.code, code);
        // The error lines must match exactly and in order, each one prefixed with the command
        // name.
        QCOMPARE(r.err.split('\n', Qt::SkipEmptyParts), lines);
        QVERIFY(r.out.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCliDevice)
#include "tst_cli_device.moc"
