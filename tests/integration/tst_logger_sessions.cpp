// Loggers as sessions: each session runs its exchanges on a thread of its
// own, over the real serial port to a virtual logger on a pseudo-terminal.
// Two sessions download at the same time, and each file is the file of that
// logger read alone.
#include "device/loggersession.h"
#include "fakes/ptylogger.h"
#include "link/serialtransport.h"
#include "retrieval/exportcontext.h"
#include "retrieval/recordexporter.h"
#include "virtuallogger.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

using namespace trovik;
using trovik::test::PtyLogger;

namespace {

// Each option list goes both to PtyLogger::start and to recordsOf. The expected record counts
// therefore come from the same configuration as the running logger. The "--sw 35" in kSecond is
// what connectGivesIdentityAndCapabilities checks as FirmwareVersion(3, 5) and
// settingsClockAndBusy checks as "3.5".
const QStringList kFirst{"--serial", "801", "--name", "First", "--positions", "400", "--memory", "1", "--seed", "3"};
const QStringList kSecond{"--serial", "802", "--name", "Second", "--positions", "300", "--memory", "1",
                          "--seed", "9", "--sw", "35"};

LoggerSession::TransportFactory portAt(const QString &path)
{
    // The path is captured by value, so the factory outlives the caller's string. Each call builds
    // a fresh SerialTransport, which the session takes over through the unique_ptr.
    return [path] { return std::make_unique<SerialTransport>(path); };
}

// The sessions run at the pace of the loggers on the pseudo-terminals.
LoggerSessionOptions scaled()
{
    // Uses the same kPtyTimeScale the pseudo-terminal loggers are started with in initTestCase, so
    // the session's waits match the logger's slowed replies.
    LoggerSessionOptions options;
    options.pace = Pace(trovik::test::kPtyTimeScale);
    return options;
}

// A CSV file in memory, written from the session's thread as the records come.
struct CsvSink {
    QBuffer buffer;
    std::unique_ptr<RecordExporter> exporter;
    QThread *thread = nullptr;
    int progressEvents = 0;

    // The identity is copied into begin, because the ConnectOutcome it comes from may be gone by
    // the time the download starts.
    DownloadSink sink(const Identity &identity)
    {
        DownloadSink s;
        s.begin = [this, identity](const DownloadPlan &plan) {
            // Records which thread ran begin, so the tests can check that it equals the session's
            // own thread.
            thread = QThread::currentThread();
            buffer.open(QIODevice::WriteOnly);
            ExportContext context;
            context.layout = plan.layout();
            context.temperatureLogged = plan.temperature_logged;
            context.speedLogged = plan.speed_logged;
            context.deviceName = identity.name.toLatin1();
            context.serial = QString::number(identity.serial);
            context.fileName = QStringLiteral("logger.csv");
            // The exporter writes straight into buffer, which is why buffer is opened before the
            // exporter is built.
            exporter = std::make_unique<RecordExporter>(ExportFormat::Csv, &buffer, context,
                                                        RecordExporter::fixedOptions(ExportOptions()));
            exporter->writeHeader();
        };
        // Called once per record with the raw record bytes, which go straight to the exporter as
        // they arrive.
        s.record = [this](const quint8 *data) { exporter->addRecord(data); };
        // Only counts events; some tests replace this callback on the returned sink to stop a
        // download at a given page.
        s.progress = [this](const DownloadProgress &) { ++progressEvents; };
        return s;
    }
    // Called on the test thread after the download has returned. It ends the CSV, then destroys
    // the exporter before closing the buffer it writes to, and returns every byte written since
    // begin.
    QByteArray finish()
    {
        exporter->writeFooter();
        exporter->flush();
        exporter.reset();
        buffer.close();
        return buffer.data();
    }
};

// Builds the in-process virtual logger from the same arguments and returns its record count, which
// is the datapoint total a full download must report.
int recordsOf(const QStringList &options)
{
    emu::LoggerConfig c;
    QString error;
    emu::LoggerConfig::fromArguments(options, c, &error);
    return emu::VirtualLogger(c).data().recordCount();
}

} // namespace

// The two pseudo-terminal loggers are started once and shared by every test; each test opens its
// own LoggerSession on their paths.
class TestLoggerSessions : public QObject
{
    Q_OBJECT
    PtyLogger m_first;
    PtyLogger m_second;

    // One logger alone: connect, download, disconnect.
    QByteArray readAlone(const QString &path, qint64 *datapoints)
    {
        // On any failure the result is empty and *datapoints is left as it was, so the caller's
        // comparisons fail.
        LoggerSession session(portAt(path), scaled());
        const ConnectOutcome c = session.connectLogger();
        if (!c.ok())
            return {};
        CsvSink csv;
        const DownloadOutcome d = session.download(DownloadRequest(), csv.sink(c.identity));
        // Disconnects before the download result is checked, so the port is released even when the
        // download failed.
        session.disconnectLogger();
        if (!d.ok())
            return {};
        *datapoints = d.result.datapoints;
        return csv.finish();
    }

private slots:
    // On a system without pseudo-terminals the whole test case fails here, before any logger is
    // started.
    void initTestCase()
    {
#if !defined(Q_OS_UNIX)
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        // Both loggers run with the time scale that scaled() gives the sessions.
        QVERIFY(m_first.start(kFirst, trovik::test::kPtyTimeScale));
        QVERIFY(m_second.start(kSecond, trovik::test::kPtyTimeScale));
    }

    // Checks what connecting to the "--sw 35" logger reports: its identity, no page reads, and a
    // record length of 19.
    void connectGivesIdentityAndCapabilities()
    {
        LoggerSession session(portAt(m_second.path), scaled());
        const ConnectOutcome c = session.connectLogger();
        QCOMPARE(c.kind, ConnectOutcome::Kind::Connected);
        QCOMPARE(c.identity.serial, 802);
        QCOMPARE(c.identity.name, QStringLiteral("Second"));
        QCOMPARE(c.identity.software, FirmwareVersion(3, 5));
        QVERIFY(c.identity.identified);
        QVERIFY(!c.capabilities.pageReads);
        QCOMPARE(c.capabilities.recordLength, 19);
        session.disconnectLogger();
    }

    void noPortAndNoLogger()
    {
        // A factory that yields no transport gives NoPort, while a path that cannot be opened
        // gives PortNotOpened with a port error text.
        LoggerSession none([] { return std::unique_ptr<Transport>(); }, scaled());
        QCOMPARE(none.connectLogger().kind, ConnectOutcome::Kind::NoPort);
        LoggerSession missing(portAt(QStringLiteral("/dev/trovik-no-such-port")), scaled());
        const ConnectOutcome c = missing.connectLogger();
        QCOMPARE(c.kind, ConnectOutcome::Kind::PortNotOpened);
        QVERIFY(!c.portError.isEmpty());
        // Nothing to download from.
        QCOMPARE(missing.download(DownloadRequest(), DownloadSink()).kind, DownloadOutcome::Kind::NotConnected);
    }

    // Both loggers at once, each on its own session and thread, while this
    // thread's own event loop goes on; each file equals the file of the
    // logger read alone.
    void twoSessionsDownloadSideBySide()
    {
        qint64 firstAlonePoints = 0;
        qint64 secondAlonePoints = 0;
        // The reference files are read first, one logger at a time, so the side-by-side run has
        // something to be compared with.
        const QByteArray firstAlone = readAlone(m_first.path, &firstAlonePoints);
        const QByteArray secondAlone = readAlone(m_second.path, &secondAlonePoints);
        QCOMPARE(firstAlonePoints, qint64(recordsOf(kFirst)));
        QCOMPARE(secondAlonePoints, qint64(recordsOf(kSecond)));

        LoggerSession first(portAt(m_first.path), scaled());
        LoggerSession second(portAt(m_second.path), scaled());
        // Each session must own a separate thread, or the two downloads could not overlap.
        QVERIFY(first.sessionThread() != second.sessionThread());
        const ConnectOutcome c1 = first.connectLogger();
        const ConnectOutcome c2 = second.connectLogger();
        QVERIFY(c1.ok() && c2.ok());

        CsvSink csv1;
        CsvSink csv2;
        // Each completion callback counts itself, and only the second one to arrive quits the
        // loop.
        int done = 0;
        DownloadOutcome d1;
        DownloadOutcome d2;
        QEventLoop loop;
        // Counts turns of this thread's event loop while both run.
        int turns = 0;
        // A 10 ms timer on this thread, counted in turns, shows that the event loop kept running
        // while both downloads were in progress.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
        tick.start(10);
        // this is given as the context object for the completion callback.
        first.downloadAsync(DownloadRequest(), csv1.sink(c1.identity), this, [&](const DownloadOutcome &o) {
            d1 = o;
            if (++done == 2)
                loop.quit();
        });
        second.downloadAsync(DownloadRequest(), csv2.sink(c2.identity), this, [&](const DownloadOutcome &o) {
            d2 = o;
            if (++done == 2)
                loop.quit();
        });
        // A second exchange on a busy session is refused, not nested.
        QCOMPARE(first.connectLogger().kind, ConnectOutcome::Kind::Busy);
        // If a completion never comes, the loop ends after 120 s, and the done == 2 check below
        // then fails.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(done, 2);
        QVERIFY(turns > 0);
        QCOMPARE(d1.kind, DownloadOutcome::Kind::Complete);
        QCOMPARE(d2.kind, DownloadOutcome::Kind::Complete);
        // Both downloads must report that the line speed was raised.
        QVERIFY(d1.speedRaised && d2.speedRaised);
        QCOMPARE(csv1.thread, first.sessionThread());
        QCOMPARE(csv2.thread, second.sessionThread());
        QVERIFY(csv1.progressEvents > 0 && csv2.progressEvents > 0);
        QCOMPARE(d1.result.datapoints, firstAlonePoints);
        QCOMPARE(d2.result.datapoints, secondAlonePoints);
        // Byte-for-byte equality with the reference file shows that running at the same time
        // changed nothing in either file.
        QCOMPARE(csv1.finish(), firstAlone);
        QCOMPARE(csv2.finish(), secondAlone);
        first.disconnectLogger();
        second.disconnectLogger();
    }

    // Read Settings and the clock as values; an exchange asked for while a
    // download runs is refused, not nested.
    void settingsClockAndBusy()
    {
        LoggerSession session(portAt(m_second.path), scaled());
        // Reading settings before any connect gives NotConnected rather than an exchange.
        QVERIFY(session.readSettings().kind == ReadSettingsOutcome::Kind::NotConnected);
        const ConnectOutcome c = session.connectLogger();
        QVERIFY(c.ok());
        const ReadSettingsOutcome r = session.readSettings();
        QCOMPARE(r.kind, ReadSettingsOutcome::Kind::Read);
        // The settings values hold the serial as a floating-point number, hence 802.0.
        QCOMPARE(r.values.serial, 802.0);
        QCOMPARE(r.values.name, QStringLiteral("Second"));
        QCOMPARE(r.values.softwareVersion, QStringLiteral("3.5"));
        const ClockOutcome clock = session.readClock();
        QVERIFY(clock.ok());
        // A full clock is accepted only when the connect capabilities announced one.
        QVERIFY(!clock.fullClock || c.capabilities.fullClock);

        QEventLoop loop;
        DownloadOutcome download;
        CsvSink csv;
        DownloadSink sink = csv.sink(c.identity);
        ReadSettingsOutcome during;
        bool asked = false;
        // The raw pointer lets the progress callback reach the session that is running it.
        LoggerSession *s = &session;
        // Asked from this thread while the download runs on the session's.
        sink.progress = [&, s](const DownloadProgress &p) {
            // Acts only on the first PageDone of page 0; the asked flag keeps later events from
            // queuing the request again.
            if (p.event == DownloadEngine::Event::PageDone && p.page == 0 && !asked) {
                asked = true;
                // Queued to the loop object, so readSettings runs on this thread while the
                // download is still running on the session's thread. It must answer Busy, and the
                // stop that follows ends the download as Stopped.
                QMetaObject::invokeMethod(&loop, [&, s] {
                    during = s->readSettings();
                    s->stop();
                }, Qt::QueuedConnection);
            }
        };
        session.downloadAsync(DownloadRequest(), sink, &loop, [&](const DownloadOutcome &d) {
            download = d;
            loop.quit();
        });
        loop.exec();
        QCOMPARE(during.kind, ReadSettingsOutcome::Kind::Busy);
        QCOMPARE(download.kind, DownloadOutcome::Kind::Stopped);
        // Once the outcome has arrived, the session is free again and the port was not lost.
        QVERIFY(!session.busy());
        QVERIFY(!session.portLost());
        session.disconnectLogger();
    }

    // A settings write tells its caller what goes out before the first byte
    // and each event as it happens; the status is read after it on request.
    void writeSettingsAsItGoes()
    {
        // A logger of its own, of software that reports its status.
        PtyLogger logger;
        // A logger of its own with "--sw 62", whose software answers the status query that
        // readStatus makes.
        QVERIFY(logger.start({"--serial", "803", "--sw", "62"}, trovik::test::kPtyTimeScale));
        LoggerSession session(portAt(logger.path), scaled());
        QVERIFY(session.connectLogger().ok());
        const ReadSettingsOutcome before = session.readSettings();
        QVERIFY(before.ok());

        WriteSettingsRequest request;
        request.values = before.values;
        // Toggles intervalA between 120 and 180, so the write always changes a value: 120 becomes
        // 180, and anything else becomes 120.
        request.values.intervalA = before.values.intervalA == 120 ? 180 : 120;
        request.keepDeviceSpecifics = false;
        QStringList seen;
        // Must run on the session thread. The test expects the serial 803 in bytes 5 and 6, high
        // byte first: 3 * 256 + 35.
        request.encoded = [&](const SettingsImage::Block &a, const SettingsImage::Block &) {
            QVERIFY(QThread::currentThread() == session.sessionThread());
            seen << QStringLiteral("encoded %1").arg(a[5] * 256 + a[6]);
        };
        // Only ClockSet events are recorded, so seen shows the encoding followed by the clock
        // setting, in that order.
        request.events = [&](const SettingsWriteEvent &e) {
            if (e.kind == SettingsWriteEvent::Kind::ClockSet)
                seen << QStringLiteral("clock");
        };
        const WriteSettingsOutcome w = session.writeSettings(request);
        QCOMPARE(w.kind, WriteSettingsOutcome::Kind::Written);
        QCOMPARE(seen, (QStringList{QStringLiteral("encoded 803"), QStringLiteral("clock")}));
        // Reading back proves the new interval reached the logger.
        QCOMPARE(session.readSettings().values.intervalA, request.values.intervalA);
        const DeviceQueries::Status status = session.readStatus();
        QVERIFY(status.asked);
        QVERIFY(!status.voltage.isEmpty());
        session.disconnectLogger();
        // After disconnecting, readStatus makes no query at all.
        QVERIFY(!session.readStatus().asked);
    }

    // Stop ends a running download after its page: the outcome says so.
    void stopEndsAfterThePage()
    {
        LoggerSession session(portAt(m_first.path), scaled());
        const ConnectOutcome c = session.connectLogger();
        QVERIFY(c.ok());
        CsvSink csv;
        DownloadSink sink = csv.sink(c.identity);
        LoggerSession *s = &session;
        // Replaces the counting progress callback and asks for a stop once page 1 is done.
        sink.progress = [s](const DownloadProgress &p) {
            if (p.event == DownloadEngine::Event::PageDone && p.page == 1)
                s->stop();
        };
        const DownloadOutcome d = session.download(DownloadRequest(), sink);
        QCOMPARE(d.kind, DownloadOutcome::Kind::Stopped);
        // Pages 0 and 1 both finish before the stop takes effect, so two pages are done and fewer
        // records than a full download are read.
        QCOMPARE(d.result.pagesDone, 2);
        QVERIFY(d.result.datapoints < recordsOf(kFirst));
        session.disconnectLogger();
    }
};

// Runs the tests with a console-only application, whose event loop the sessions' queued calls
// need.
QTEST_GUILESS_MAIN(TestLoggerSessions)
#include "tst_logger_sessions.moc"
