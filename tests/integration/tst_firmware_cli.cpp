/*
 * Runs trovikctl firmware as a separate process against the virtual logger on a POSIX
 * pseudo-terminal and checks exit code, standard output and standard error. Each test starts a
 * PtyLogger, writes a test image into the fresh application folder with image(), and passes both
 * paths to run(), which also feeds any terminal input. The update itself runs at real time; the
 * other cases use kPtyTimeScale for both the logger and the tool.
 */
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// trovikctl firmware against the virtual logger on a pseudo-terminal (real
// serial port).
using trovik::test::PtyLogger;

class TestFirmwareCli : public QObject
{
    Q_OBJECT

    struct Run {
        int code;
        QString out;
        QString err;
    };

    // The update runs once in real time; the failures with the logger and the
    // tool five times as fast.
    Run run(const QStringList &args, const QByteArray &input = {}, double scale = trovik::test::kPtyTimeScale)
    {
        // The process is given two minutes. If it has not finished by then it is killed and its
        // exit code read as is.
        QProcess p;
        trovik::test::scaleTrovikctl(p, scale);
        p.start(trovik::test::trovikctlAt(scale), args);
        // Input is written and the channel closed before waiting, so a prompt reads these bytes
        // and then end of input.
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QString image(int bytes)
    {
        // m_folder must end in a separator. Every call rewrites the same image.bin.
        const QString path = m_folder + QStringLiteral("image.bin");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Byte i holds i truncated to a char. A 4-byte image is 0,1,2,3 with sum 6, which matches
        // the expected "Chk:6".
        for (int i = 0; i < bytes; ++i)
            f.putChar(char(i));
        return path;
    }

    QString m_folder;

private slots:
    void initTestCase()
    {
#if !defined(Q_OS_UNIX)
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        // The fresh folder is created once for the whole test case, not per test.
        m_folder = trovik::test::freshAppFolder();
    }

    void updatesAndShowsProgress()
    {
        PtyLogger logger({"--firmware-bytes", "40"});
        QVERIFY(logger.path.startsWith("/dev/"));
        // A short image loads only with --any-size.
        const Run r = run({"--port", logger.path, "firmware", image(40), "--yes", "--any-size"}, {}, 1.0);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString("Update completed, device is rebooting.\n"));
        // Standard error is no terminal here: plain progress lines, the last one complete.
        QVERIFY2(r.err.startsWith("Transfer progress: "), qPrintable(r.err));
        // 40 of 16384 bytes is about 0.244%, shown as 0.2%. The checksum 12 matches 780 mod 256.
        QVERIFY2(r.err.endsWith("Transfer progress: 0.2%   Chk:12\n"), qPrintable(r.err)); // 0+1+...+39 = 780
        QVERIFY(!r.err.contains("Are you sure"));
    }

    // Without --any-size a file of another size than an image is refused
    // before the logger is even asked anything.
    void wrongSizeRefused()
    {
        PtyLogger logger({"--firmware-bytes", "40"});
        QVERIFY(logger.path.startsWith("/dev/"));
        const QString path = image(40);
        const Run r = run({"--port", logger.path, "firmware", path, "--yes"});
        QCOMPARE(r.code, 1);
        // The message names the full path, the actual size and the expected 16384 bytes, and
        // stdout stays empty.
        QCOMPARE(r.err, QStringLiteral("trovikctl firmware: %1 holds 40 bytes, a firmware image holds 16384; nothing "
                                       "was sent (--any-size loads it anyway).\n")
                            .arg(path));
        QVERIFY(r.out.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("loggerOptions");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // Without --yes the tool prompts on standard error, and "n" stops the update with exit
        // code 1.
        QTest::newRow("No on the terminal") << QStringList{} << QStringList{} << QByteArray("n\n")
                                            << "trovikctl firmware: Update stopped";
        QTest::newRow("mismatch, repeated once")
            << QStringList{"--firmware-bytes", "4", "--wrong-checksum"} << QStringList{"--yes", "--repeat", "1"}
            << QByteArray()
            << "trovikctl firmware: Update failed due to checksum mismatch. The logger stays in its bootloader: run "
               "the update again with a good image.";
    }
    void failures()
    {
        QFETCH(QStringList, loggerOptions);
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        PtyLogger logger(loggerOptions, trovik::test::kPtyTimeScale);
        QVERIFY(logger.path.startsWith("/dev/"));
        const Run r = run(QStringList{"--port", logger.path, "firmware", image(4), "--any-size"} + extra, input);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith(message + "\n"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        if (!input.isEmpty())
            QVERIFY(r.err.contains("Are you sure you want to start erasing and updating device? [y/N]"));
        if (extra.contains("--repeat")) // two passes, each with its progress
            QCOMPARE(r.err.count("Transfer progress: 0%   Chk:6\n"), 2);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Usage errors exit with 2 and an unreadable image with 1. For the missing file only the
        // prefix is compared, since the system's reason follows the colon.
        QTest::newRow("missing image") << QStringList{"--demo", "firmware", "/nonexistent/fw.bin"} << 1
                                       << "trovikctl firmware: Cannot open the firmware file fw.bin: ";
        QTest::newRow("no image") << QStringList{"--demo", "firmware"} << 2 << "trovikctl firmware: missing IMAGE";
        QTest::newRow("bad repeat") << QStringList{"--demo", "firmware", "x.bin", "--repeat", "-1"} << 2
                                    << "trovikctl firmware: --repeat needs";
        QTest::newRow("no port") << QStringList{"firmware", "IMAGE"} << 2 << "trovikctl firmware: No port given";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The placeholder is replaced by a full-size 16384-byte image, so only the missing --port
        // can cause the error.
        if (args.last() == "IMAGE")
            args.last() = image(16384);
        const Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        // Every error must be reported as exactly one line on standard error.
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareCli)
#include "tst_firmware_cli.moc"
