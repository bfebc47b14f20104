// The page store of earlier downloads: what it accepts back, and which pages
// count as unchanged.
#include "fakes/testenv.h"
#include "retrieval/downloadstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace trovik;

namespace {

// `pages` pages of 11 records of 23 bytes; record r holds the byte r + 1,
// the records from `filled` on are erased.
StoredPages pages(int count, int filled)
{
    // Each page is 11 records of 23 bytes. The fill byte is r % 200 + 1, so it wraps every 200
    // records and is never 0x00 or 0xFF. With pages(3, 25), records 0..24 hold data and records
    // 25..32 are 0xFF.
    StoredPages p(23, 11);
    for (int r = 0; r < count * 11; ++r)
        p.data += QByteArray(23, r < filled ? char(r % 200 + 1) : char(0xFF));
    return p;
}

// Replaces the last 32 bytes with the SHA-256 of everything before them. An edited encoding then
// carries a matching digest again, so only the edited field can make the load refuse it.
QByteArray rehashed(QByteArray bytes)
{
    bytes.chop(32);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

class TestDownloadStore : public QObject
{
    Q_OBJECT
private slots:
    void savedPagesComeBack()
    {
        const QString folder = test::freshAppFolder();
        const DownloadStore store(folder, 4711, QStringLiteral("5.0"));
        // Before any save there is no file, and load reports Nothing rather than Damaged.
        StoredPages none;
        QCOMPARE(store.load(none), DownloadStore::Loaded::Nothing);
        const StoredPages saved = pages(3, 30);
        QVERIFY(store.save(saved));
        // The file sits under archive/<serial>/, named after the hardware version.
        QCOMPARE(store.path(), QDir(folder).filePath(QStringLiteral("archive/4711/hw5.0.pages")));
        StoredPages loaded;
        QCOMPARE(store.load(loaded), DownloadStore::Loaded::Pages);
        QCOMPARE(loaded.data, saved.data);
        QCOMPARE(loaded.pageCount(), 3);

        // One store per serial: another hardware version replaces it.
        const DownloadStore newer(folder, 4711, QStringLiteral("6.0"));
        // Saving for the same serial under version 6.0 leaves hw6.0.pages as the only file in that
        // serial's folder.
        QVERIFY(newer.save(pages(1, 5)));
        QCOMPARE(QDir(newer.folder()).entryList(QDir::Files), QStringList{QStringLiteral("hw6.0.pages")});
        // clear removes the serial's whole folder, not just the file.
        QVERIFY(newer.clear());
        QVERIFY(!QDir(newer.folder()).exists());
    }

    // A logger whose whole memory holds long-layout records: the largest
    // store there can be still loads.
    void fullMemoryOfLongPagesLoads()
    {
        const DownloadStore store(test::freshAppFolder(), 4711, QStringLiteral("6.0"));
        // Every record of the largest allowed page count is filled, so the encoding is as large as
        // the store accepts.
        const StoredPages full = pages(DownloadStore::kMaxPages, DownloadStore::kMaxPages * 11);
        QVERIFY(store.save(full));
        StoredPages loaded;
        QCOMPARE(store.load(loaded), DownloadStore::Loaded::Pages);
        QCOMPARE(loaded.pageCount(), DownloadStore::kMaxPages);
    }

    void damagedStoresAreRefused_data()
    {
        // A store with an empty folder is used here only to produce encodings for the rows.
        const DownloadStore store(QString(), 4711, QStringLiteral("5.0"));
        const QByteArray good = store.encode(pages(2, 15));
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("cut off") << good.left(good.size() - 40);
        QByteArray flipped = good;
        // Flips one bit inside the encoding while keeping the old digest.
        flipped[60] = char(flipped[60] ^ 1);
        QTest::newRow("one bit changed") << flipped;
        QTest::newRow("another serial's") << DownloadStore(QString(), 4712, QStringLiteral("5.0")).encode(pages(2, 15));
        QTest::newRow("another hardware version's") << DownloadStore(QString(), 4711, QStringLiteral("4.0")).encode(pages(2, 15));
        QByteArray moreClaimed = good;
        // The summed widths reach the page-count field. It is set to 3 while two pages follow, and
        // rehashed keeps the digest valid, so the count check itself must refuse it.
        moreClaimed[8 + 2 + 4 + 1 + 3 + 2 + 3] = 3; // page count 3, two pages there
        QTest::newRow("more pages claimed than held") << rehashed(moreClaimed);
        QByteArray oddRecords = good;
        // The summed widths reach the record-length field, which is set to 20, a length neither
        // layout uses.
        oddRecords[8 + 2 + 4 + 1 + 3] = 20;
        QTest::newRow("unknown record length") << rehashed(oddRecords);
        QTest::newRow("not a store") << QByteArray("Version=4.2\r\nCheck_Logfile=1\r\n").repeated(4);
    }
    void damagedStoresAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const DownloadStore store(test::freshAppFolder(), 4711, QStringLiteral("5.0"));
        // The folder must exist before the file can be written into it by hand.
        QVERIFY(QDir().mkpath(store.folder()));
        QFile f(store.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        StoredPages loaded;
        QString why;
        // A refused file gives Damaged, a non-empty reason, and leaves the target empty.
        QCOMPARE(store.load(loaded, &why), DownloadStore::Loaded::Damaged);
        QVERIFY(!why.isEmpty());
        QVERIFY(loaded.isEmpty());
    }

    // The last stored page may have gained records behind its last one;
    // everything else must be unchanged.
    void pagesAgree_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("filledNow");
        QTest::addColumn<bool>("agrees");
        // Stored: 3 pages, 25 records (the last page holds 3 of 11).
        QTest::newRow("first page unchanged") << 0 << 25 << true;
        QTest::newRow("last page unchanged") << 2 << 25 << true;
        // With 30 records filled, page 2 has 22..29: more records after the stored ones, which is
        // still accepted.
        QTest::newRow("last page gained records") << 2 << 30 << true;
        // With 23 records filled, page 2 keeps only record 22, so stored records 23 and 24 are
        // missing.
        QTest::newRow("last page lost records") << 2 << 23 << false;
        QTest::newRow("first page erased") << 0 << 0 << false;
        // With 12 records filled, only record 11 of page 1 remains filled and 12..21 are erased.
        QTest::newRow("middle page erased") << 1 << 12 << false;
    }
    void pagesAgree()
    {
        QFETCH(int, page);
        QFETCH(int, filledNow);
        QFETCH(bool, agrees);
        const StoredPages stored = pages(3, 25);
        // The stored page is compared against the same page rebuilt with filledNow records.
        QCOMPARE(stored.agrees(page, pages(3, filledNow).page(page)), agrees);
    }

    void trimmedEndsWithTheLastRecord()
    {
        // With 25 records the last filled record is 24, on page 2, so 3 pages remain. With 22
        // records it is 21, on page 1, so 2 pages remain. With no filled records nothing remains.
        QCOMPARE(pages(5, 25).trimmed().pageCount(), 3);
        QCOMPARE(pages(5, 22).trimmed().pageCount(), 2);
        QVERIFY(pages(5, 0).trimmed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDownloadStore)
#include "tst_downloadstore.moc"
