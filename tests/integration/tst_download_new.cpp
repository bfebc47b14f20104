// "Only new data" against the in-process virtual logger: a second download
// takes the pages it already has from the store and gives the same file as a
// full download; whenever the memory changed it reads everything.
#include "operations/controlmodel.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "operations/preferences.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/loggerstore.h"
#include "operations/maintenance.h"
#include "operations/readdata.h"
#include "retrieval/exportformats.h"
#include "virtuallogger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A connected logger whose downloads go to files in `dir`.
struct Logger {
    explicit Logger(const emu::LoggerConfig &config) : f(config)
    {
        defineReadDataControls(form);
        f.ctx.readDataForm = &form;
        f.shell.onReadSettings = [] {};
        f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
        But_Connect_Click(f.ctx);
        f.shell.onReadDataProgress = [this](const ReadDataProgress &p) {
            if (onProgress)
                onProgress(p);
        };
    }

    // One Read Data run into `path`; whether it read without error. `newOnly` false and
    // `store` false give the plain full download the others are held against.
    bool run(const QString &path, bool newOnly = true, bool store = true)
    {
        f.prefs->model().setChecked(QStringLiteral("Check_Newonly"), newOnly);
        ReadDataOptions options = readDataOptions(*f.prefs);
        options.store = store;
        f.prompts.clear();
        f.written.clear();
        result = readDataToFile(f.ctx, options, path);
        return result.ok;
    }
    QByteArray reference(const QString &path)
    {
        run(path, false, false);
        return readFile(path);
    }
    // What "Connect" would read again after the logger changed.
    void reconnected() { f.queries->read_mem(); }

    // The pages the last run asked for with "XB" or "XR".
    QList<int> requestedPages() const
    {
        QSet<int> pages;
        static const QRegularExpression request(QStringLiteral("X[BR]([0-9A-F]{4})"));
        auto it = request.globalMatch(QString::fromLatin1(f.written));
        while (it.hasNext())
            pages.insert(it.next().captured(1).toInt(nullptr, 16));
        QList<int> out = pages.values();
        std::sort(out.begin(), out.end());
        return out;
    }
    int usedPages() const { return f.logger->data().usedPages(); }
    bool pageFull(int page) const
    {
        const emu::DataMemory &m = f.logger->data();
        return (page + 1) * m.recordsPerPage() <= m.recordCount();
    }
    emu::DataMemory &memory() { return f.logger->data(); }
    DownloadStore store() const { return loggerStore(f.ctx.appFolder, f.ctx.logger.image.image_a); }

    DeviceFixture f;
    ReadDataResult result; // of the last run
    ControlModel form{QStringLiteral("Form_ReadData")};
    std::function<void(const ReadDataProgress &)> onProgress;
};

QList<int> range(int from, int to) // [from, to]
{
    QList<int> out;
    for (int p = from; p <= to; ++p)
        out << p;
    return out;
}

emu::LoggerConfig track(int positions = 300)
{
    emu::LoggerConfig c;
    c.positions = positions;
    return c;
}

const QString kChanged = QStringLiteral("Memory changed since the last download: reading all pages");

} // namespace

class TestDownloadNew : public QObject
{
    Q_OBJECT
    QString m_dir;
    QString file(const QString &name) const { return m_dir + name; }

private slots:
    void initTestCase()
    {
        m_dir = QDir::tempPath() + QStringLiteral("/trovik-download-new/");
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir));
    }

    void secondDownload_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fromStore");
        // The line speed raised: not for a few pages, which take less time
        // at 9600 baud than the change there and back.
        QTest::addColumn<bool>("raised");
        QTest::newRow("unchanged memory") << "none" << true << false;
        QTest::newRow("grown by 1 record") << "grow 1" << true << false;
        QTest::newRow("grown by 11 records") << "grow 11" << true << false;
        QTest::newRow("grown by 500 records") << "grow 500" << true << true;
        QTest::newRow("erased and refilled with other records") << "refill" << false << true;
        QTest::newRow("same first page, last stored page rewritten") << "rewrite last" << false << true;
        QTest::newRow("erased by Erase Data and refilled") << "erase" << false << true;
        QTest::newRow("store cut off") << "truncate" << false << true;
        QTest::newRow("store changed on disk") << "flip" << false << true;
        QTest::newRow("store of another serial only") << "other serial" << false << true;
    }
    void secondDownload()
    {
        QFETCH(QString, change);
        QFETCH(bool, fromStore);
        QFETCH(bool, raised);
        Logger l(track());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(l.run(file(tag + "-first.txt")));
        QVERIFY(l.result.pagesFromStore == 0);
        const int last = l.usedPages() - 1; // the last stored page
        QVERIFY(last > 2);
        StoredPages before;
        QCOMPARE(l.store().load(before), DownloadStore::Loaded::Pages);
        QCOMPARE(before.pageCount(), last + 1);

        const QString storePath = l.store().path();
        QFile::remove(file(tag + "-store"));
        QVERIFY(QFile::copy(storePath, file(tag + "-store")));
        if (change.startsWith(QLatin1String("grow")))
            l.memory().append(emu::DataMemory::laterRecords(l.f.logger->config(), 0, change.section(' ', 1).toInt()));
        if (change == QLatin1String("refill")) {
            emu::LoggerConfig other = track(280);
            other.seed = 9;
            l.memory().refill(other, 0);
        }
        if (change == QLatin1String("rewrite last"))
            l.memory().rewrite(last * l.memory().recordsPerPage());
        if (change == QLatin1String("erase")) {
            l.f.prompts.clear();
            l.f.prompts.answers.enqueue(true);
            QVERIFY(But_EraseData_Click(l.f.ctx).endedWell());
            QVERIFY(!QFile::exists(storePath));
            l.memory().refill(l.f.logger->config(), 0); // the same track, recorded again
        }
        if (change == QLatin1String("truncate") || change == QLatin1String("flip")) {
            QByteArray bytes = readFile(storePath);
            if (change == QLatin1String("truncate"))
                bytes.chop(100);
            else
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
            QFile f(storePath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        const QString otherFolder = QFileInfo(storePath).absolutePath() + QStringLiteral("1");
        if (change == QLatin1String("other serial")) {
            QDir(otherFolder).removeRecursively();
            QVERIFY(QDir().rename(QFileInfo(storePath).absolutePath(), otherFolder));
        }
        l.reconnected();

        const QByteArray expected = l.reference(file(tag + "-full.txt"));
        QVERIFY(expected.size() > 1000);
        const QString logBefore = l.f.logText();
        const QString path = file(tag + "-new.txt");
        QVERIFY(l.run(path));
        QCOMPARE(readFile(path), expected);
        const ReadDataResult &r = l.result;
        QCOMPARE(l.f.written.contains("BDH3\r\n"), raised);
        QCOMPARE(l.f.written.contains("BDLO\r\n"), raised);
        QCOMPARE(r.speedKept, !raised && fromStore);
        const QString log = l.f.logText().mid(logBefore.size());

        if (fromStore) {
            // Page 0, the last stored page, and the new pages behind it:
            // up to the last one holding data, and one more after a full one.
            const int end = l.usedPages() - 1;
            QList<int> expectedPages = QList<int>{0} + range(last, end + (l.pageFull(end) ? 1 : 0));
            QCOMPARE(l.requestedPages(), expectedPages);
            QCOMPARE(r.pagesFromStore, last - 1);
            QCOMPARE(r.pagesFromLogger, expectedPages.size());
            QVERIFY(!r.memoryChanged);
            QCOMPARE(l.form.text(QStringLiteral("Text_Source")),
                     pagesSourceText(r.pagesFromLogger, r.pagesFromStore));
        } else {
            QCOMPARE(r.pagesFromStore, 0);
            QCOMPARE(l.requestedPages().mid(0, l.usedPages()), range(0, l.usedPages() - 1));
            const bool announced = change == QLatin1String("refill") || change == QLatin1String("rewrite last");
            QCOMPARE(r.memoryChanged, announced);
            QCOMPARE(log.contains(kChanged), announced);
            QCOMPARE(log.contains(QLatin1String("are damaged")),
                     change == QLatin1String("truncate") || change == QLatin1String("flip"));
        }
        if (change == QLatin1String("other serial")) // left as it was
            QCOMPARE(readFile(otherFolder + QLatin1Char('/') + QFileInfo(storePath).fileName()), readFile(file(tag + "-store")));

        // The store now holds this memory: a third run asks for page 0 and
        // the last page only, and still gives the same file.
        StoredPages after;
        QCOMPARE(l.store().load(after), DownloadStore::Loaded::Pages);
        QCOMPARE(after.pageCount(), l.usedPages());
        const QString again = file(tag + "-again.txt");
        QVERIFY(l.run(again));
        QCOMPARE(readFile(again), expected);
        const int end = l.usedPages() - 1;
        QCOMPARE(l.requestedPages(), QList<int>{0} + range(end, end + (l.pageFull(end) ? 1 : 0)));
    }

    // Erase Data removes the logger's store only once the logger confirmed
    // the erase (batch runs and trovikctl erase call the same handler).
    void eraseClearsTheStore_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("erase confirmed") << true;
        QTest::newRow("no answer to the erase") << false;
    }
    void eraseClearsTheStore()
    {
        QFETCH(bool, confirmed);
        Logger l(track(60));
        QVERIFY(l.run(file("erase.txt")));
        QVERIFY(QFile::exists(l.store().path()));
        if (!confirmed) {
            // Nothing reaches the computer any more: neither the erase's first
            // line nor the "DONE" it sends when the memory is clear.
            emu::LoggerConfig faults;
            faults.lateCommands.insert("TXER", -1);
            faults.dropRate = 1.0;
            l.f.logger->setFaults(faults);
        }
        l.f.prompts.answers.enqueue(true);
        QCOMPARE(But_EraseData_Click(l.f.ctx).endedWell(), confirmed);
        QCOMPARE(QFile::exists(l.store().path()), !confirmed);
    }

    // Every format comes out the same: the writers run over the stored
    // records and the new ones exactly as in a full download.
    void everyFormat()
    {
        for (const ExportFormatInfo &format : exportFormats()) {
            Logger l(track(120));
            const QString ext = QLatin1String(format.name);
            // GPX, KML and GeoJSON name the file: the same name in two folders.
            for (const char *sub : {"first", "full", "new"})
                QVERIFY(QDir().mkpath(file(QLatin1String(sub))));
            QVERIFY(l.run(file("first/formats." + ext)));
            l.memory().append(emu::DataMemory::laterRecords(l.f.logger->config(), 0, 30));
            l.reconnected();
            const QByteArray expected = l.reference(file("full/formats." + ext));
            QVERIFY(l.run(file("new/formats." + ext)));
            QVERIFY(l.result.pagesFromStore > 0);
            QVERIFY2(readFile(file("new/formats." + ext)) == expected, format.name);
        }
    }

    // Stop and a read error in the new pages: the store stays usable, and the
    // next run gives the whole file.
    void interruptedRun_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("Stop") << true;
        QTest::newRow("read error") << false;
    }
    void interruptedRun()
    {
        QFETCH(bool, stop);
        Logger l(track());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(l.run(file(tag + "-first.txt")));
        const int last = l.usedPages() - 1;
        l.memory().append(emu::DataMemory::laterRecords(l.f.logger->config(), 0, 200));
        l.reconnected();
        const QByteArray expected = l.reference(file(tag + "-full.txt"));

        const int breakAt = last + 5;
        l.onProgress = [&](const ReadDataProgress &p) {
            if (p.page < breakAt)
                return;
            if (stop)
                set_stop(l.f.ctx);
            else
                l.f.replyFilter = [](const QByteArray &) { return QByteArray(); }; // the line goes quiet
        };
        const QString cut = file(tag + "-cut.txt");
        QCOMPARE(l.run(cut), stop);
        l.onProgress = nullptr;
        l.f.replyFilter = nullptr;
        QVERIFY(l.result.pagesFromStore > 0);
        // What was written is the start of the whole file.
        const QByteArray part = readFile(cut);
        QVERIFY(part.size() > 1000);
        QVERIFY(expected.startsWith(part.left(part.lastIndexOf("\r\n"))));

        StoredPages kept;
        QCOMPARE(l.store().load(kept), DownloadStore::Loaded::Pages);
        QVERIFY(kept.pageCount() >= last + 1);
        QVERIFY(kept.pageCount() <= breakAt + 1);
        const QString whole = file(tag + "-whole.txt");
        QVERIFY(l.run(whole));
        QCOMPARE(readFile(whole), expected);
        QVERIFY(l.result.pagesFromStore > 0);
        QVERIFY(!l.result.memoryChanged);
    }
};

QTEST_GUILESS_MAIN(TestDownloadNew)
#include "tst_download_new.moc"
