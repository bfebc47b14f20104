/*
 * Checks the CSV report of batch runs, one line per logger. It covers how a record becomes a line,
 * that newer columns only ever join the end of the header, and how append writes the header once,
 * keeps a cut-off last line apart and reports a folder it cannot write to. sample() gives one
 * fixed record that each test changes; readAll and writeRaw read and preset the file's raw bytes.
 */
#include "fakes/testenv.h"
#include "operations/batchreport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace trovik;

namespace {

// Five step results, the last one empty; the expected lines show that empty result as "not run".
BatchRecord sample()
{
    BatchRecord r;
    r.utc = QDateTime(QDate(2016, 12, 7), QTime(9, 30, 5), Qt::UTC);
    r.port = "/dev/ttyUSB0";
    r.serial = "1041";
    r.deviceName = "Dog";
    r.software = "6.2";
    r.results = {"Done", "Done", "Done", "Failed", ""};
    r.read.datapoints = 1234;
    r.read.fileName = "/data/1041_Dog_161207.csv";
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestBatchReport : public QObject
{
    Q_OBJECT
private slots:
    // In each expected line the nine commas after the data file are the empty flagged, pages,
    // serial, digest and outcome columns of the sample record.
    void lineFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("datapoints");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "Dog" << qint64(1234)
                               << "2016-12-07T09:30:05Z,/dev/ttyUSB0,1041,Dog,6.2,Done,Done,Done,Failed,not run,1234,"
                                  "/data/1041_Dog_161207.csv,,,,,,,,,";
        // A field holding the separator or a quote is wrapped in quotes, and each inner quote is
        // doubled.
        QTest::newRow("separator and quote quoted")
            << "Dog, \"Rex\"" << qint64(0)
            << "2016-12-07T09:30:05Z,/dev/ttyUSB0,1041,\"Dog, \"\"Rex\"\"\",6.2,Done,Done,Done,Failed,not run,0,"
               "/data/1041_Dog_161207.csv,,,,,,,,,";
        // A negative datapoints count leaves its column empty instead of writing -1.
        QTest::newRow("no download") << "Dog" << qint64(-1)
                                     << "2016-12-07T09:30:05Z,/dev/ttyUSB0,1041,Dog,6.2,Done,Done,Done,Failed,not run,,"
                                        "/data/1041_Dog_161207.csv,,,,,,,,,";
    }
    void lineFields()
    {
        QFETCH(QString, name);
        QFETCH(qint64, datapoints);
        QFETCH(QString, line);
        BatchRecord r = sample();
        r.deviceName = name;
        r.read.datapoints = datapoints;
        QCOMPARE(BatchReport::line(r), line);
    }

    // Newer columns come after older ones: a reader by position finds every
    // older column where it was. The data checks' counts follow the file,
    // the pages, serial, settings digest and outcome come after them.
    void newColumnsAtTheEnd()
    {
        QVERIFY(BatchReport::header().endsWith(
            ",datapoints,data_file,flagged_satellites,flagged_hdop,flagged_speed,flagged_time,flagged_position"
            ",pages,serial_written,settings_sha256,outcome"));
        BatchRecord r = sample();
        r.read.checks = DataCheckSettings();
        r.read.checks.on[size_t(CheckRule::Time)] = false;
        r.read.checkCounts.perRule = {3, 0, 2, 9, 1};
        // chopped(8) removes eight of the sample line's nine trailing commas, keeping the one
        // before the first flagged column. The five counts follow, with time left empty because
        // its rule is off even though its count is 9. Then come four commas for the pages, serial,
        // digest and outcome columns.
        QCOMPARE(BatchReport::line(r), BatchReport::line(sample()).chopped(8) + "3,0,2,,1,,,,");
        // Whatever the rules, a line has exactly as many separators as the header.
        QCOMPARE(BatchReport::line(r).count(','), BatchReport::header().count(','));
        r.read.pages = 12;
        r.serialWritten = "2001";
        r.settingsSha256 = "ab12";
        r.outcome = "Failed";
        QVERIFY(BatchReport::line(r).endsWith(",3,0,2,,1,12,2001,ab12,Failed"));
    }

    // The first append to a missing file writes the header; the second adds only its line. Every
    // line ends in CRLF.
    void appendsWithHeaderOnce()
    {
        const QString path = test::freshAppFolder() + BatchReport::kFileName;
        QString error;
        QVERIFY(BatchReport::append(path, sample(), &error));
        QVERIFY(BatchReport::append(path, sample(), &error));
        const QByteArray line = BatchReport::line(sample()).toUtf8();
        QCOMPARE(readAll(path), BatchReport::header().toUtf8() + "\r\n" + line + "\r\n" + line + "\r\n");
    }

    // The file ends mid-record with no line end. Append adds CRLF first, so the new record starts
    // its own line and the cut text stays unchanged.
    void aLineCutShortStaysApart()
    {
        const QString path = test::freshAppFolder() + BatchReport::kFileName;
        const QByteArray before = BatchReport::header().toUtf8() + "\r\nfirst line\r\n2016-12-07T09:3";
        TROVIK_CHECKED(writeRaw(path, before));
        QString error;
        QVERIFY(BatchReport::append(path, sample(), &error));
        QCOMPARE(readAll(path), before + "\r\n" + BatchReport::line(sample()).toUtf8() + "\r\n");
    }

    // A path under folders that do not exist makes append return false and fill in the error text.
    void unwritableFolderSaysWhy()
    {
        QString error;
        QVERIFY(!BatchReport::append(test::freshAppFolder() + "no/such/folder/" + BatchReport::kFileName, sample(),
                                     &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBatchReport)
#include "tst_batch_report.moc"
