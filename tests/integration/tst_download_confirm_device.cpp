// Records whose two changed bytes cancel out in the XOR check byte pass the
// check. On a page that needed a retry, or right after one, the records are
// read a second time and kept only when both reads agree; on a clean page
// nothing is read twice. Software below 3.0 has no check byte at all: there
// Setup's "Confirm every page on a noisy line" reads every page twice.
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "operations/preferences.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "virtuallogger.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace trovik;
using test::DeviceFixture;

namespace {

// Once: after `header` ("0001:" starts the page reply of page 1, "0001,2:"
// the single-record reply of its record 2) and `skip` more record markers
// ">XX", the next record gets bit 0 of its data bytes 5 and 6 flipped, two
// changes that leave the XOR of the data as it was.
std::function<QByteArray(const QByteArray &)> cancellingChanges(const QByteArray &header, int skip)
{
    struct State {
        QByteArray tail;
        bool inReply = false;
        bool done = false;
        int markers = 0;
        int inRecord = -1; // bytes seen since the target's "<"
    };
    auto st = std::make_shared<State>();
    return [=](const QByteArray &in) {
        QByteArray out;
        for (char c : in) {
            if (!st->done) {
                if (st->inRecord >= 0) {
                    ++st->inRecord;
                    if (st->inRecord == 5 || st->inRecord == 6)
                        c = char(c ^ 0x01);
                    if (st->inRecord == 6)
                        st->done = true;
                } else if (st->inReply) {
                    st->tail.append(c);
                    if (st->tail.endsWith(">XX"))
                        ++st->markers;
                    if (c == '<' && st->markers == skip && !st->tail.endsWith(">XX"))
                        st->inRecord = 0;
                } else {
                    st->tail.append(c);
                    if (st->tail.endsWith(header)) {
                        st->inReply = true;
                        st->tail.clear();
                    }
                }
                if (st->tail.size() > 64)
                    st->tail.remove(0, st->tail.size() - 16);
            }
            out.append(c);
        }
        return out;
    };
}

struct Download {
    QByteArray file;
    QByteArray written;
    bool ok = false;
};

Download download(int software, int badCheckRecord, bool confirmEveryPage,
                  const std::function<QByteArray(const QByteArray &)> &filter)
{
    emu::LoggerConfig cfg;
    cfg.softwareVersion = software;
    cfg.positions = 60;
    if (badCheckRecord >= 0)
        cfg.badCheckRecords.insert(badCheckRecord, 1);
    DeviceFixture f(cfg);
    f.shell.onReadSettings = [] {};
    f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
    But_Connect_Click(f.ctx);
    f.prefs->model().setChecked("Check_usemem", true);
    f.prefs->model().setChecked("Check_Confirm", confirmEveryPage);
    f.queries->mem_used = f.logger->data().usedPages();
    f.queries->mem_total = f.logger->data().totalPages();
    f.written.clear();
    f.replyFilter = filter;
    const QString path = f.ctx.appFolder + QStringLiteral("track.csv");
    f.prompts.files.enqueue({path, 0});
    const ReadDataResult read = But_ReadData_Click(f.ctx);
    Download d;
    d.written = f.written;
    d.ok = read.ok;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        d.file = file.readAll();
    return d;
}

} // namespace

class TestDownloadConfirmDevice : public QObject
{
    Q_OBJECT
private slots:
    void cancellingChangesAreCaught_data()
    {
        QTest::addColumn<int>("software");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("badCheckRecord"); // page x records per page + slot; -1: none
        QTest::addColumn<bool>("confirmEveryPage");
        QTest::addColumn<QByteArray>("request");  // the one that asks for the changed record
        QTest::addColumn<int>("requests");        // how often it was sent

        // Pages of 11 records (6.2, "XB") and single records of pages of 13 (3.5,
        // "XR"). A page read again confirms all but the changed record, which
        // one "XR" then confirms; a record read again disagrees with the
        // changed one, and a third read agrees with the second.
        QTest::newRow("pages: a retry on the same page") << 62 << QByteArray("0001:") << 2 << 11 + 5 << false
                                                         << QByteArray("XB0001") << 2;
        QTest::newRow("pages: a retry on the page before") << 62 << QByteArray("0002:") << 2 << 11 + 5 << false
                                                           << QByteArray("XB0002") << 2;
        QTest::newRow("records: a retry on the same page") << 35 << QByteArray("0001,2:") << 0 << 13 + 5 << false
                                                           << QByteArray("XR00012") << 3;
        QTest::newRow("2.4: every page confirmed when Setup asks") << 24 << QByteArray("0001,2:") << 0 << -1 << true
                                                                   << QByteArray("XR00012") << 3;
        // A clean line: taken at once, the protocol cannot tell.
        QTest::newRow("pages: a clean page") << 62 << QByteArray("0001:") << 2 << -1 << false
                                             << QByteArray("XB0001") << 1;
        QTest::newRow("records: a clean page") << 35 << QByteArray("0001,2:") << 0 << -1 << false
                                               << QByteArray("XR00012") << 1;
        QTest::newRow("2.4: a clean page, Setup leaves it") << 24 << QByteArray("0001,2:") << 0 << -1 << false
                                                            << QByteArray("XR00012") << 1;
    }
    void cancellingChangesAreCaught()
    {
        QFETCH(int, software);
        QFETCH(QByteArray, header);
        QFETCH(int, skip);
        QFETCH(int, badCheckRecord);
        QFETCH(bool, confirmEveryPage);
        QFETCH(QByteArray, request);
        QFETCH(int, requests);

        const Download clean = download(software, -1, false, {});
        QVERIFY(clean.ok);
        QVERIFY(clean.file.startsWith("Name:"));
        QCOMPARE(clean.written.count(request + "\r\n"), 1);

        const Download noisy = download(software, badCheckRecord, confirmEveryPage, cancellingChanges(header, skip));
        QVERIFY(noisy.ok);
        QCOMPARE(noisy.written.count(request + "\r\n"), requests);
        if (requests > 1)
            QCOMPARE(noisy.file, clean.file);
        else
            QVERIFY(noisy.file != clean.file); // the changes did reach the record
    }

    void cleanLineReadsEveryPageOnce()
    {
        const Download clean = download(62, -1, true, {}); // the Setup box is for software below 3.0
        QVERIFY(clean.ok);
        QCOMPARE(clean.written.count("XB0001\r\n"), 1);
        QVERIFY(!clean.written.contains("XR"));
    }
};

QTEST_MAIN(TestDownloadConfirmDevice)
#include "tst_download_confirm_device.moc"
