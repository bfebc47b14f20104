// The download exchange on its own: a virtual logger, no window, no file; the
// typed result, the records handed over and the reported steps.
#include "operations/programpace.h"
#include "fakes/loopbacklogger.h"
#include "retrieval/downloadengine.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using Outcome = DownloadResult::Outcome;
using Event = DownloadEngine::Event;

Q_DECLARE_METATYPE(trovik::DownloadResult::Outcome)

namespace {

bool erased(const QByteArray &record)
{
    for (char c : record)
        if (quint8(c) != 0x00 && quint8(c) != 0xFF)
            return false;
    return true;
}

// The logger's non-empty records [0, to), in order.
QByteArray recordsUpTo(const emu::VirtualLogger &logger, int to)
{
    QByteArray out;
    for (int i = 0; i < to && i < logger.data().recordCount(); ++i)
        if (!erased(logger.data().record(i)))
            out += logger.data().record(i);
    return out;
}

struct Seen {
    QList<int> started;
    QList<int> done;
    QList<int> tries;
    int rejected = 0;
    bool raised = false;
    bool raiseFailed = false;
    QByteArray records;
};

} // namespace

class TestDownloadEngine : public QObject
{
    Q_OBJECT
private slots:
    // A twentieth of real time: the speed change's waits stay long enough on a
    // machine busy with other tests (the sanitizer build runs several times slower).
    void init() { setProgramPace(Pace(0.05)); }
    void cleanup() { setProgramPace(Pace(1.0)); }

    void outcomes_data()
    {
        QTest::addColumn<int>("positions");
        QTest::addColumn<bool>("pageMode");
        QTest::addColumn<bool>("usedOnly");    // the last page is the last used one
        QTest::addColumn<bool>("refuseSpeed");
        QTest::addColumn<int>("badRecord");    // a record whose check byte is always wrong; -1 none
        QTest::addColumn<int>("stopAtPage");   // the stop request when this page starts; -1 none
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("complete, pages") << 120 << true << true << false << -1 << -1 << Outcome::Complete;
        QTest::newRow("complete, records") << 60 << false << true << false << -1 << -1 << Outcome::Complete;
        QTest::newRow("speed raise refused") << 60 << true << true << true << -1 << -1 << Outcome::Complete;
        QTest::newRow("stopped") << 200 << true << true << false << -1 << 3 << Outcome::Stopped;
        QTest::newRow("read error") << 120 << true << true << false << 2 * 11 + 3 << -1 << Outcome::ReadError;
        QTest::newRow("end of data: empty run") << 30 << true << false << false << -1 << -1 << Outcome::Complete;
    }
    void outcomes()
    {
        QFETCH(int, positions);
        QFETCH(bool, pageMode);
        QFETCH(bool, usedOnly);
        QFETCH(bool, refuseSpeed);
        QFETCH(int, badRecord);
        QFETCH(int, stopAtPage);
        QFETCH(Outcome, outcome);

        emu::LoggerConfig config; // software 6.2: 23-byte records with a check byte, 11 a page
        config.positions = positions;
        config.refuseSpeedChange = refuseSpeed;
        if (badRecord >= 0)
            config.badCheckRecords.insert(badRecord, 1000);
        test::LoopbackLogger rig(config);
        const emu::VirtualLogger &logger = *rig.logger;
        const int used = logger.data().usedPages();
        const int recordCount = logger.data().recordCount();

        DownloadOptions options;
        options.plan = DownloadPlan::forDevice(QStringLiteral("6.2"), 0);
        options.pageReadMode = pageMode;
        options.memUsed = used;
        options.memTotal = logger.data().totalPages();
        options.lastPage = lastDownloadPage(used, options.memTotal, usedOnly);

        bool stop = false;
        Seen seen;
        DownloadEngine::Events events;
        events.event = [&](Event e, int page, int tries) {
            switch (e) {
            case Event::SpeedRaised: seen.raised = true; break;
            case Event::SpeedRaiseFailed: seen.raiseFailed = true; break;
            case Event::PageStarted:
                seen.started << page;
                stop = stop || page == stopAtPage;
                break;
            case Event::PageReplyRejected: ++seen.rejected; break;
            case Event::Retry: seen.tries << tries; break;
            case Event::PageDone: seen.done << page; break;
            default: break;
            }
        };
        events.record = [&](const quint8 *data) { seen.records.append(reinterpret_cast<const char *>(data), 23); };
        events.stopRequested = [&] { return stop; };
        DownloadEngine engine(rig.link, options, events);

        QCOMPARE(engine.begin(true, 2), !refuseSpeed);
        QCOMPARE(seen.raised, !refuseSpeed);
        QCOMPARE(seen.raiseFailed, refuseSpeed);
        QVERIFY(!rig.link.idle_poll);
        const DownloadResult result = engine.readPages();
        engine.finish();
        engine.release();
        QVERIFY(rig.link.idle_poll);
        QCOMPARE(logger.deviceBaud(), 9600);

        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.readError(), outcome == Outcome::ReadError);
        QCOMPARE(seen.done, seen.started); // every page requested was finished, in order
        QCOMPARE(result.pagesDone, int(seen.done.size()));
        QCOMPARE(result.pagesFromLogger, result.pagesDone);
        QCOMPARE(result.pagesFromStore, 0);
        for (int i = 0; i < seen.done.size(); ++i)
            QCOMPARE(seen.done.at(i), i);
        QCOMPARE(result.datapoints, qint64(seen.records.size() / 23));

        int pagesRead = 0;
        QByteArray expected;
        switch (outcome) {
        case Outcome::Complete:
            pagesRead = usedOnly ? options.lastPage + 1 : (recordCount + kEmptyRunLimit + 10) / 11;
            expected = recordsUpTo(logger, recordCount);
            QCOMPARE(result.failures, 0);
            QCOMPARE(result.errorPage, -1);
            break;
        case Outcome::Stopped:
            pagesRead = stopAtPage + 1; // the page running when Stop came is finished
            expected = recordsUpTo(logger, pagesRead * 11);
            break;
        case Outcome::ReadError:
            pagesRead = badRecord / 11 + 1;
            expected = recordsUpTo(logger, badRecord); // the records before the failed one
            QCOMPARE(result.errorPage, badRecord / 11);
            QCOMPARE(seen.tries, (QList<int>{1, 2, 3, 4}));
            QCOMPARE(result.failures, 4);
            QCOMPARE(seen.rejected, 1); // its page reply did not check out first
            break;
        case Outcome::PortLost:
            QFAIL("not a case here");
        }
        QCOMPARE(result.pagesDone, pagesRead);
        QCOMPARE(seen.records, expected);
        QVERIFY(result.datapoints > 0);
        // Only whole pages can be stored.
        QCOMPARE(result.pages.pageCount(), outcome == Outcome::ReadError ? pagesRead - 1 : pagesRead);
    }

    // Pages stored by an earlier download are checked against page 0 and the
    // last stored page and then taken instead of being asked for.
    void storedPages_data()
    {
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("memory unchanged") << false;
        QTest::newRow("memory rewritten") << true;
    }
    void storedPages()
    {
        QFETCH(bool, rewritten);
        emu::LoggerConfig config;
        config.positions = 200;
        test::LoopbackLogger rig(config);
        const emu::VirtualLogger &logger = *rig.logger;

        DownloadOptions options;
        options.plan = DownloadPlan::forDevice(QStringLiteral("6.2"), 0);
        options.memUsed = logger.data().usedPages();
        options.memTotal = logger.data().totalPages();
        options.lastPage = lastDownloadPage(options.memUsed, options.memTotal, true);

        StoredPages stored(23, 11);
        for (int p = 0; p < 6; ++p) {
            QByteArray page;
            for (int r = 0; r < 11; ++r)
                page += logger.data().record(p * 11 + r);
            if (rewritten && p == 5)
                page[3] = char(page[3] ^ 0x40);
            stored.append(page);
        }
        options.stored = &stored;

        bool memoryChanged = false;
        QByteArray records;
        DownloadEngine::Events events;
        events.event = [&](Event e, int, int) { memoryChanged = memoryChanged || e == Event::MemoryChanged; };
        events.record = [&](const quint8 *data) { records.append(reinterpret_cast<const char *>(data), 23); };
        DownloadEngine engine(rig.link, options, events);
        engine.begin(false, 0);
        const DownloadResult result = engine.readPages();
        engine.finish();
        engine.release();

        QCOMPARE(result.outcome, Outcome::Complete);
        QCOMPARE(records, recordsUpTo(logger, logger.data().recordCount()));
        QCOMPARE(result.memoryChanged, rewritten);
        QCOMPARE(memoryChanged, rewritten);
        QCOMPARE(result.fromStore, !rewritten);
        // Unchanged: pages 1..4 come from the store, page 0 and 5 are read for the check.
        QCOMPARE(result.pagesFromStore, rewritten ? 0 : 4);
        QCOMPARE(result.pagesFromLogger + result.pagesFromStore, rewritten ? result.pagesDone + 1 : result.pagesDone);
    }
};

QTEST_GUILESS_MAIN(TestDownloadEngine)
#include "tst_download_engine.moc"
