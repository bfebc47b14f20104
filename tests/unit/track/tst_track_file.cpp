// Every file this program writes opens as a track again: the virtual logger's
// recorded track written in each format and read back gives the same fixes
// (and, from the text table, the same device events); the reader goes by what
// a file holds; a file that is none of them is said so in one line.
#include "fakes/loggertrack.h"
#include "fakes/testenv.h"

#include "datamemory.h"
#include "loggerconfig.h"
#include "retrieval/exportoptions.h"
#include "retrieval/recorddecoder.h"
#include "track/trackexport.h"
#include "track/trackfile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace trovik;

// Registers the enum with the meta-type system so that a QTest data column can hold it and QFETCH
// can read it back in sniff.
Q_DECLARE_METATYPE(trovik::TrackFile::Kind)

namespace {

using test::loggerTrack;

// Joins the raw record of each fix in point order, so two tracks can be compared byte for byte.
// Status records are left out because only the points' records are read.
QByteArray fixRecords(const Track &t)
{
    QByteArray out;
    for (const TrackPoint &p : t.points)
        out.append(reinterpret_cast<const char *>(t.record(p.record)), t.recordSize());
    return out;
}

// Writes the given bytes under the test output folder and returns the path, so a test can load
// exactly those bytes under a chosen file name and ending.
QString write(const QString &name, const QByteArray &bytes)
{
    const QString folder = test::testOutputDir() + QStringLiteral("/trackfile");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

} // namespace

class TestTrackFile : public QObject
{
    Q_OBJECT
private slots:
    // Each row names an export ending and what must survive the trip. sameRecords and speeds
    // together decide whether the test compares raw records, logged speeds within a tolerance, or
    // only whether speeds were logged at all.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("semicolon");
        QTest::addColumn<bool>("dateYmd");
        QTest::addColumn<bool>("sameRecords"); // the fixes come back byte for byte
        QTest::addColumn<bool>("events");
        QTest::addColumn<bool>("speeds"); // logged speeds come back where the records do not
        // CSV rows carry fixes only, so no events are expected back.
        QTest::newRow("CSV, mm/dd/yy") << "csv" << false << false << true << false << true;
        QTest::newRow("CSV, yy-mm-dd") << "csv" << false << true << true << false << true;
        QTest::newRow("text table") << "txt" << false << true << true << true << true;
        QTest::newRow("text table, semicolons") << "txt" << true << false << true << true << true;
        QTest::newRow("byte dump") << "bin" << false << false << true << false << true; // fixes only
        // GPX keeps neither the raw records nor the logged speeds, so it is checked only on
        // positions, times and altitudes.
        QTest::newRow("GPX") << "gpx" << false << false << false << false << false;
        QTest::newRow("KML") << "kml" << false << false << true << false << true;
        QTest::newRow("GeoJSON") << "geojson" << false << false << true << false << true;
        // Fixes only, with their ground speed in metres per second.
        QTest::newRow("Movebank CSV") << "movebank.csv" << false << false << false << false << true;
    }
    // Exports the virtual logger's track in one format, loads the file back and compares it fix by
    // fix. Latitude, longitude, time and altitude must match exactly in every format.
    void roundTrip()
    {
        QFETCH(QString, ending);
        QFETCH(bool, semicolon);
        QFETCH(bool, dateYmd);
        QFETCH(bool, sameRecords);
        QFETCH(bool, events);
        QFETCH(bool, speeds);
        const Track source = loggerTrack();
        // The track must be large enough, with enough events, for the comparison to mean
        // something.
        QVERIFY(source.points.size() > 100);
        QVERIFY(source.events.size() > 3);
        ExportOptions options;
        options.semicolon = semicolon;
        options.dateYmd = dateYmd;
        // Every row of one ending writes to the same file name, so a later row overwrites an
        // earlier one.
        const QString path = test::testOutputDir() + QStringLiteral("/trackfile-roundtrip.") + ending;
        QString error;
        QVERIFY2(exportTrack(source, path, options, error), qPrintable(error));

        Track back;
        QVERIFY2(TrackFile::load(path, back, error), qPrintable(error));
        QCOMPARE(back.source, path);
        QCOMPARE(back.points.size(), source.points.size());
        for (size_t i = 0; i < source.points.size(); ++i) {
            const TrackPoint &a = source.points[i];
            const TrackPoint &b = back.points[i];
            QCOMPARE(b.lat, a.lat);
            QCOMPARE(b.lon, a.lon);
            QCOMPARE(b.time, a.time);
            QCOMPARE(b.altitude, a.altitude);
            // Formats that rebuild the records differently but keep speeds, such as Movebank CSV,
            // must give each speed back within 0.01.
            if (!sameRecords && speeds)
                QVERIFY2(std::fabs(b.speed - a.speed) < 0.01, qPrintable(QString::number(i)));
        }
        if (sameRecords)
            QCOMPARE(fixRecords(back), fixRecords(source));
        else // GPX carries no speeds: they are worked out from the positions
            QCOMPARE(back.hasLoggedSpeed(), speeds);
        // Only the text table carries events; every other format must load with none.
        QCOMPARE(back.events.size(), events ? source.events.size() : size_t(0));
        if (events)
            for (size_t i = 0; i < source.events.size(); ++i) {
                QCOMPARE(back.events[i].time, source.events[i].time);
                QCOMPARE(QByteArray(back.events[i].code, 2), QByteArray(source.events[i].code, 2));
                QCOMPARE(back.events[i].value, source.events[i].value);
                // The event must point at the same fix index as in the source.
                QCOMPARE(back.events[i].point, source.events[i].point);
            }
    }

    // The content decides; the ending only between a CSV and a text table.
    void sniff_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("name");
        QTest::addColumn<TrackFile::Kind>("kind");
        using K = TrackFile::Kind;
        // The header decides: CSV content named .bin is still read as CSV.
        QTest::newRow("CSV named .bin") << QByteArray("Name:Trovik\r\n\r\n\r\n\r\n\r\n--------\r\nDate, Time") << "a.bin" << K::Csv;
        QTest::newRow("text table") << QByteArray("Date, Time, Latitude") << "a.txt" << K::Txt;
        // With a text-table header, the ending alone separates a CSV from a text table.
        QTest::newRow("text table named .csv") << QByteArray("Date; Time; Latitude") << "a.csv" << K::Csv;
        QTest::newRow("GPX named .txt") << QByteArray("<?xml version=\"1.0\"?>\r\n<gpx xmlns=") << "a.txt" << K::Gpx;
        // A byte-order mark before the XML declaration does not stop KML from being recognised.
        QTest::newRow("KML") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<kml xmlns=") << "a.kml" << K::Kml;
        QTest::newRow("GeoJSON named .json") << QByteArray("{\"type\":\"FeatureCollection\"") << "a.json" << K::GeoJson;
        QTest::newRow("Movebank CSV") << QByteArray("event-id,visible,timestamp,location-long") << "a.movebank.csv"
                                      << K::Movebank;
        QTest::newRow("byte dump named .dat") << QByteArray("19 7 10 15 0 48 8 30\r\n") << "a.dat" << K::ByteDump;
        // Bytes of no known format give None, whatever the ending.
        QTest::newRow("random bytes named .bin") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0", 9) << "a.bin" << K::None;
        // An XML file whose root is neither gpx nor kml gives None, even when it is named .gpx.
        QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><html>") << "a.gpx" << K::None;
        // An empty head gives None.
        QTest::newRow("empty") << QByteArray() << "a.csv" << K::None;
    }
    void sniff()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, name);
        QFETCH(TrackFile::Kind, kind);
        QCOMPARE(TrackFile::sniff(head, name), kind);
    }

    // Each row gives only the start of the expected message, since the rest, such as a parser
    // detail or a line number, may vary.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("none of them") << QByteArray("\x01\x02\x03 some bytes") << "dump.bin"
                                      << "dump.bin is none of the files this program writes (CSV, text table, GPX, "
                                         "KML, GeoJSON or byte dump).";
        QTest::newRow("a CSV without positions")
            << QByteArray("Name:Trovik\r\n\r\n\r\n\r\n\r\n--------\r\nDate, Time, Latitude, Longitude\r\n") << "empty.csv"
            << "empty.csv holds no positions.";
        // The GPX is cut off in the middle of a track point, so it is recognised as GPX but cannot
        // be parsed.
        QTest::newRow("a broken GPX") << QByteArray("<?xml version=\"1.0\"?>\r\n<gpx><trk><trkpt lat=\"1\" lon=\"2\">")
                                      << "cut.gpx" << "cut.gpx looks like a GPX file but cannot be read: ";
        // The second line holds a field that is not a number, so the byte dump is rejected and the
        // message names the line.
        QTest::newRow("a bad byte dump") << QByteArray("19 7 10\r\n1 2 x\r\n") << "bad.bin"
                                         << "bad.bin is not a byte dump (line ";
    }
    // A failed load must return false and report its reason in a single line, starting with the
    // expected text.
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Track t;
        QString error;
        QVERIFY(!TrackFile::load(write(name, bytes), t, error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY(!error.contains('\n'));
    }

    // The device events of a text table come back from their messages.
    void statusMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("value");
        // The value parsed from the voltage in the message becomes the event's value byte.
        QTest::newRow("battery voltage") << "Battery Voltage =  3.92V" << QByteArray("BV") << 200;
        QTest::newRow("low battery, long") << "Low battery shutdown ( 3.45V)" << QByteArray("BL") << 176;
        // Without a voltage in brackets, the low-battery event still parses, with value 0.
        QTest::newRow("low battery, short") << "Low battery shutdown" << QByteArray("BL") << 0;
        QTest::newRow("switch on") << "Switch ON manually" << QByteArray("ON") << 0;
        QTest::newRow("problem flag") << "Problem Flag =  7" << QByteArray("PR") << 7;
    }
    void statusMessages()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, code);
        QFETCH(int, value);
        // The outputs start at zero, so a value the parser does not set reads as 0.
        char c[2] = {0, 0};
        quint8 v = 0;
        QVERIFY(statusFromMessage(message, c, v));
        QCOMPARE(QByteArray(c, 2), code);
        QCOMPARE(int(v), value);
        // The buffers are reused after a match; only the return value is checked for text that
        // names no event.
        QVERIFY(!statusFromMessage(QStringLiteral("Something else"), c, v));
    }
};

QTEST_GUILESS_MAIN(TestTrackFile)
#include "tst_track_file.moc"
