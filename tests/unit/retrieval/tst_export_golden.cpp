// Every export format and layout against its golden file in tests/data/export
// (see the README there for how each was made); GPX also against its schema,
// KML and GeoJSON also through a reader of their own.
#include "fakes/gpxcheck.h"
#include "fakes/testenv.h"

#include "retrieval/bytedump.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QtTest>

using namespace trovik;

namespace {
// Returns an empty array when the file cannot be opened, so a missing golden or output file shows
// up as a byte mismatch in the comparison rather than as a separate failure.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Prepends the export folder of the test data directory; the literal concatenation needs
// TROVIK_TEST_DATA_DIR to expand to a string literal.
QString dataPath(const QString &name)
{
    return QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + name;
}
} // namespace

class TestExportGolden : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a byte dump with the golden file it must reproduce, and the expected file's
    // extension also picks the export format through exportFormatForFileName.
    void golden_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("flags"); // T temperature_logged, S speed_logged, L long when empty
        QTest::addColumn<QByteArray>("deviceName");
        QTest::addColumn<bool>("semicolon");
        QTest::addColumn<bool>("ymd");
        QTest::addColumn<bool>("statusInfo");
        QTest::addColumn<double>("tempCorr");
        QTest::addColumn<int>("timezone"); // 99: off

        // A device name mixing control bytes with a byte above 0x7F; documentedLines shows the
        // header of short.csv carrying it as a Name line without the control bytes.
        const QByteArray controlName("Tr\x01\x1bov\xe9k 7");
        QTest::newRow("short csv") << "short.dump" << "short.csv" << "" << controlName << false << false << true << 0.0 << 99;
        QTest::newRow("short txt speed temp") << "short.dump" << "short_speed_temp.txt" << "TS" << QByteArray() << false << false << true << -1.5 << 99;
        QTest::newRow("short txt semicolon") << "short.dump" << "short_semicolon.txt" << "" << QByteArray() << true << true << true << 0.0 << 99;
        QTest::newRow("short gpx") << "short.dump" << "short.gpx" << "" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("short csv speed temp") << "short.dump" << "short_speed_temp.csv" << "TS" << QByteArray("Trovik") << false << false << true << 0.0 << 99;
        QTest::newRow("short gpx speed: no pdop") << "short.dump" << "short_speed.gpx" << "S" << QByteArray() << false << true << true << 0.0 << 99;
        QTest::newRow("short bin") << "short.dump" << "short.bin" << "" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("long csv") << "long.dump" << "long.csv" << "" << QByteArray("Trovik") << false << true << true << 0.0 << 99;
        QTest::newRow("long txt mm/dd/yy +2 h") << "long.dump" << "long_mdy_tz.txt" << "" << QByteArray() << false << false << true << 0.0 << 2;
        // Here -1 is a real offset of minus one hour, since only 99 switches the zone off.
        QTest::newRow("long txt positions only") << "long.dump" << "long_positions.txt" << "" << QByteArray() << true << true << false << 0.0 << -1;
        QTest::newRow("long gpx ignores date form and zone") << "long.dump" << "long.gpx" << "" << QByteArray() << false << false << true << 0.0 << 2;
        QTest::newRow("long bin") << "long.dump" << "long.bin" << "" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("empty csv") << "empty.dump" << "empty.csv" << "" << QByteArray("Trovik") << false << false << true << 0.0 << 99;
        // With L the empty dump is exported in the long layout whatever record size it parsed
        // with.
        QTest::newRow("empty txt long") << "empty.dump" << "empty.txt" << "L" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("empty gpx") << "empty.dump" << "empty.gpx" << "" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("empty bin") << "empty.dump" << "empty.bin" << "" << QByteArray() << false << false << true << 0.0 << 99;
        QTest::newRow("short kml") << "short.dump" << "short.kml" << "" << controlName << false << false << true << 0.0 << 99;
        QTest::newRow("short geojson speed temp") << "short.dump" << "short_speed_temp.geojson" << "TS" << QByteArray("Trovik") << false << false << true << -1.5 << 99;
        QTest::newRow("long kml ignores zone") << "long.dump" << "long.kml" << "" << QByteArray("Trovik") << false << true << true << 0.0 << 2;
        QTest::newRow("long geojson") << "long.dump" << "long.geojson" << "" << controlName << false << false << true << 0.0 << 99;
        QTest::newRow("empty kml") << "empty.dump" << "empty.kml" << "L" << QByteArray("Trovik") << false << false << true << 0.0 << 99;
        QTest::newRow("empty geojson") << "empty.dump" << "empty.geojson" << "L" << QByteArray("Trovik") << false << false << true << 0.0 << 99;
    }
    void golden()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, flags);
        QFETCH(QByteArray, deviceName);
        QFETCH(bool, semicolon);
        QFETCH(bool, ymd);
        QFETCH(bool, statusInfo);
        QFETCH(double, tempCorr);
        QFETCH(int, timezone);

        ByteDump dump;
        int line = 0;
        QString error;
        // parse reports failure through its return value and fills error, which becomes the
        // failure message; line is an output that is not checked.
        QVERIFY2(ByteDump::parse(readFile(dataPath(input)), 0, dump, line, error), qPrintable(error));

        ExportOptions o;
        o.semicolon = semicolon;
        o.dateYmd = ymd;
        o.statusInfo = statusInfo;
        o.temperatureCorrection = tempCorr;
        // Only 99 means off, so 0 and negative values switch the zone on; when off the hours are
        // forced to 0.
        o.timezoneOn = timezone != 99;
        o.timezoneHours = o.timezoneOn ? timezone : 0;

        // The output keeps the golden file's name under the test output directory, so after a
        // mismatch the two files can be compared side by side.
        const QString outPath = QDir(test::testOutputDir()).filePath(expected);
        ExportContext c;
        // The layout is long when the dump's records are kLongRecordBytes wide or the L flag is
        // set, and short otherwise.
        c.layout = dump.recordSize == kLongRecordBytes || flags.contains('L') ? RecordLayout::Long
                                                                              : RecordLayout::Short;
        c.temperatureLogged = flags.contains('T');
        c.speedLogged = flags.contains('S');
        // The separator reaches the context from the options, so the semicolon column affects both
        // the context and the fixed options passed to the exporter.
        c.fieldSeparator = o.fieldSeparator();
        c.deviceName = deviceName;
        c.fileName = outPath;

        QFile out(outPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        RecordExporter e(exportFormatForFileName(expected).format, &out, c,
                         RecordExporter::fixedOptions(o));
        // The exporter is driven as header, every record in dump order, footer, then flush, and
        // the flush result is checked before the file is closed and read back.
        e.writeHeader();
        for (int i = 0; i < dump.count(); ++i)
            e.addRecord(dump.record(i));
        e.writeFooter();
        QVERIFY(e.flush());
        out.close();

        // The comparison is byte for byte, so line endings, number formatting and trailing blanks
        // all have to match.
        QCOMPARE(readFile(outPath), readFile(dataPath(expected)));
        if (expected.endsWith(QLatin1String(".gpx")))
            TROVIK_VERIFY_GPX(outPath);
        if (expected.endsWith(QLatin1String(".kml"))) {
            // KML is only checked for well-formedness: reading to the end sets hasError on any XML
            // syntax error, and no schema is applied.
            QXmlStreamReader xml(readFile(outPath));
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        }
        if (expected.endsWith(QLatin1String(".geojson"))) {
            // GeoJSON must parse and its top-level type must be FeatureCollection, and this holds
            // for the empty dump too.
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(readFile(outPath), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QCOMPARE(doc.object().value(QLatin1String("type")).toString(), QStringLiteral("FeatureCollection"));
        }
    }

    // The documented example lines, independent of the golden files.
    void documentedLines()
    {
        // These are the expected first lines of the .bin exports, each record written as its byte
        // values in decimal and ended by CRLF; the two differ in the fourteenth value, and the
        // long one has four more.
        const QByteArray longRecord("19 7 10 15 0 48 8 30 5 11 30 0 0 129 15 12 28 21 149 10 35 38 44");
        const QByteArray shortRecord("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149");
        // Surrounding the line with CRLF on both sides requires it to appear as a whole line and
        // not as the start of the file.
        QVERIFY(readFile(dataPath("long.csv")).contains(
            "\r\n2016-03-07, 10:15:00, 48.1383417, 11.5, 542, 7, 1.2, 2.1, 21, 18.52, 35, 38, 44\r\n"));
        QVERIFY(readFile(dataPath("long.bin")).startsWith(longRecord + "\r\n"));
        QVERIFY(readFile(dataPath("short.bin")).startsWith(shortRecord + "\r\n"));
        // short.csv begins with the Name line, four empty lines and a dashed rule, and only then
        // the column header.
        QVERIFY(readFile(dataPath("short.csv")).startsWith("Name:Trov\xc3\xa9k 7\r\n\r\n\r\n\r\n\r\n--------\r\n"
                                                           "Date, Time, Latitude, Longitude, Altitude, Satellites, HDOP, PDOP, TTF [s], Info\r\n"));
        // With the semicolon option the header separator becomes "; " in place of ", ".
        QVERIFY(readFile(dataPath("short_semicolon.txt")).startsWith(
            "Date; Time; Latitude; Longitude; Altitude; Satellites; HDOP; PDOP; TTF [s]; Info\r\n"));
    }
};

// Runs the slots without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestExportGolden)
#include "tst_export_golden.moc"
