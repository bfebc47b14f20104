// Page replies whose framing was damaged on the way: a record's ">XX" marker
// changed. The scanner still counts the page complete, but the piece up to the
// next marker then holds two records; it must not pass for one (the second
// would be skipped), and since the same reply cannot be read differently, the
// page goes on with single-record requests. The file comes out as from a
// clean line.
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

// Changes the second "X" of the nth ">XX" in the answers (once).
std::function<QByteArray(const QByteArray &)> spoilMarker(int nth)
{
    auto seen = std::make_shared<int>(0);
    auto tail = std::make_shared<QByteArray>();
    return [=](const QByteArray &in) {
        QByteArray out;
        for (char c : in) {
            tail->append(c);
            if (tail->size() > 3)
                tail->remove(0, 1);
            if (*tail == ">XX" && ++*seen == nth)
                c = 'Y';
            out.append(c);
        }
        return out;
    };
}

QByteArray download(const std::function<QByteArray(const QByteArray &)> &filter, QByteArray *written = nullptr)
{
    emu::LoggerConfig cfg;
    cfg.positions = 40;
    DeviceFixture f(cfg);
    f.shell.onReadSettings = [] {};
    f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
    But_Connect_Click(f.ctx);
    f.prefs->model().setChecked("Check_usemem", true);
    f.written.clear();
    f.replyFilter = filter;
    const QString path = f.ctx.appFolder + QStringLiteral("track.csv");
    f.prompts.files.enqueue({path, 0});
    const ReadDataResult read = But_ReadData_Click(f.ctx);
    if (written)
        *written = f.written;
    if (!read.ok)
        return QByteArray("failed: ") + f.prompts.texts().join(QLatin1Char('|')).toUtf8();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file");
}

} // namespace

class TestDownloadFramingDevice : public QObject
{
    Q_OBJECT
private slots:
    void spoiledMarkerSkipsNoRecord_data()
    {
        QTest::addColumn<int>("marker");
        QTest::newRow("first record of page 0") << 1;
        QTest::newRow("fourth record of page 0") << 4;
        QTest::newRow("last but one of page 1") << 11 + 10;
    }
    void spoiledMarkerSkipsNoRecord()
    {
        QFETCH(int, marker);
        const QByteArray clean = download({});
        QVERIFY(clean.startsWith("Name:"));
        QByteArray sent;
        const QByteArray spoiled = download(spoilMarker(marker), &sent);
        QCOMPARE(spoiled, clean);
        // The page of the spoiled marker went on record by record.
        const QByteArray page = marker <= 11 ? "0000" : "0001";
        const int record = (marker - 1) % 11;
        QVERIFY2(sent.contains("XR" + page + QByteArray::number(record, 16).toUpper() + "\r\n"), sent.constData());
    }
};

QTEST_MAIN(TestDownloadFramingDevice)
#include "tst_download_framing_device.moc"
