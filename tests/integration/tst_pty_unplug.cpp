// The real serial port losing its device: the virtual logger on a
// pseudo-terminal is killed in the middle of an exchange, as a USB adapter
// pulled out of its socket. The port reports a resource error, every wait
// ends at once, the port is closed, and trovikctl fails with a clear line.
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "fakes/ptylogger.h"
#include "settings/settingsimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace trovik;

using test::PtyLogger;


class TestPtyUnplug : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#if !defined(Q_OS_UNIX)
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        QVERIFY2(QFileInfo(test::virtualLoggerPath()).isExecutable(), qPrintable(test::virtualLoggerPath() + " is not built"));
    }

    void waitsEndWhenTheDeviceGoes()
    {
        PtyLogger logger;
        QVERIFY(logger.start({"--late", "TR=3000"}));
        DeviceLink link([] { return QStringLiteral("1"); });
        link.setTransport(std::make_unique<SerialTransport>(logger.path));
        QVERIFY2(link.openPort(), qPrintable(link.portError()));
        link.idle_poll = false;
        DeviceQueries q(link);
        QElapsedTimer clock;
        qint64 killedAt = -1;
        QTimer::singleShot(500, [&] {
            killedAt = clock.elapsed();
            logger.process.kill();
        });
        clock.start();
        SettingsImage image;
        QVERIFY(!q.read_settings_memory(image)); // six requests, each 4.25 s without the loss
        const qint64 after = clock.elapsed() - killedAt;
        QVERIFY(killedAt >= 0);
        QVERIFY(link.portLost());
        QVERIFY(!link.isOpen());
        QVERIFY(!link.lostReason().isEmpty());
        QVERIFY2(after < 1500, qPrintable(QString::number(after)));
    }

    void trovikctlSaysDisconnected()
    {
        PtyLogger logger;
        QVERIFY(logger.start({"--late", "TR=2000", "--log-commands"}));
        QProcess ctl;
        ctl.start(test::trovikctlPath(), {"--port", logger.path, "info"});
        QVERIFY(ctl.waitForStarted(5000));
        // Connected, waiting for the first settings block.
        QVERIFY(test::waitForOutput(logger.process, QRegularExpression(QStringLiteral("^> TR"), QRegularExpression::MultilineOption), 30000));
        logger.process.kill();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ctl.waitForFinished(10000));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        const QString err = QString::fromLocal8Bit(ctl.readAllStandardError());
        QVERIFY(ctl.exitCode() != 0);
        QVERIFY2(err.contains("The logger was disconnected"), qPrintable(err));
        // Worded for the command line, one message a line.
        QVERIFY2(err.contains("trovikctl info: Check the cable, then run the command again.\n"), qPrintable(err));
        QVERIFY2(!err.contains("press Connect"), qPrintable(err));
    }

    void trovikctlDownloadStopsAtOnce()
    {
        PtyLogger logger;
        QVERIFY(logger.start({"--positions", "4000"}));
        const QString out = QDir::tempPath() + QStringLiteral("/trovik-unplug-download.csv");
        QProcess ctl;
        ctl.start(test::trovikctlPath(), {"--port", logger.path, "download", "--out", out, "--speed", "9600"});
        QVERIFY(ctl.waitForStarted(5000));
        // Connected, some pages into the download.
        QVERIFY(test::waitForOutput(ctl, QRegularExpression(QStringLiteral("\\bpage (?:[3-9]|[1-9]\\d+) of about \\d+")), 60000, true));
        QCOMPARE(ctl.state(), QProcess::Running);
        logger.process.kill();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ctl.waitForFinished(15000));
        // No 4-second time-out per remaining page: the end steps' pauses at most.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        const QString err = QString::fromLocal8Bit(ctl.readAllStandardError());
        QVERIFY(ctl.exitCode() != 0);
        QVERIFY2(err.contains("The logger was disconnected"), qPrintable(err.right(600)));
        QFile::remove(out);
    }
};

QTEST_MAIN(TestPtyUnplug)
#include "tst_pty_unplug.moc"
