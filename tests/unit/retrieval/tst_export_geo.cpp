// KML and GeoJSON: read back by their consumers (gpsbabel for KML, a JSON
// parser for GeoJSON) with the same points, longitude first, and with names
// that hold markup, quotes and non-Latin characters intact.
#include "fakes/testenv.h"

#include "retrieval/geojsonwriter.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace trovik;

namespace {

// Latitude, longitude and altitude are parsed from the decoder's text, and time is the ISO UTC
// form the exports are expected to write.
struct Fix {
    double lat, lon, alt;
    QString time;
};

// A track of n records of the layout with a status record every 7th; the fixes
// as the decoder reads them.
std::vector<QByteArray> makeRecords(RecordLayout layout, int n, std::vector<Fix> &fixes)
{
    std::vector<QByteArray> records;
    const int size = recordSize(layout);
    for (int i = 0; i < n; ++i) {
        QByteArray r(size, char(0));
        // The low nibble of byte 0 is the month (1..12) and byte 1 is the day (1..28). Hour i %
        // 24, minute i % 60 and second i * 7 % 60 stay in range, so every generated stamp is a
        // real moment.
        r[0] = char(0x10 | (1 + i % 12));
        r[1] = char(1 + i % 28);
        r[2] = char(i % 24);
        r[3] = char(i % 60);
        r[4] = char(i * 7 % 60);
        // Records with i % 7 == 3 are status records and add no Fix. For example, 400 records give
        // 343 fixes, and the fixes line up only with the position records.
        if (i % 7 == 3) {
            r[5] = char(200); r[6] = char(201); r[7] = char(202); r[8] = 'B'; r[9] = 'V'; r[10] = char(190);
        } else {
            r[5] = char(i % 90); r[6] = char(i % 60); r[7] = char(i % 100); r[8] = char(i * 7 % 100);
            r[9] = char(i % 180); r[10] = char(i * 3 % 60); r[11] = char(i * 11 % 100); r[12] = char(i * 13 % 100);
            r[13] = char(0x70 + i % 32); r[14] = char(i); r[15] = char(i % 200);
            // Byte 16 packs i % 13 above the two low bits, which hold i % 4.
            r[16] = char((i % 13) << 2 | (i % 4));
            for (int b = 17; b < size; ++b)
                r[b] = char(i * b % 251);
            LogRecord rec;
            // The expected values come from the decoder itself, so these tests check that the
            // writers carry the decoder's values through rather than recomputing them.
            decode_record(layout, reinterpret_cast<const quint8 *>(r.constData()), false, false, {}, rec);
            fixes.push_back({rec.latitude.toString().toDouble(), rec.longitude.toString().toDouble(),
                             rec.altitude.toString().toDouble(),
                             rec.utcDate.toString() + 'T' + rec.utcTime.toString() + 'Z'});
        }
        records.push_back(r);
    }
    return records;
}

QString writeFile(ExportFormat format, const QString &name, RecordLayout layout,
                  const std::vector<QByteArray> &records, const QByteArray &device = {},
                  const ExportOptions &options = {})
{
    // On an open or flush failure an empty path is returned, which callers catch through isEmpty
    // or a read error.
    const QString path = QDir(test::testOutputDir()).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    ExportContext c;
    c.layout = layout;
    c.deviceName = device;
    c.fileName = path;
    RecordExporter e(format, &out, c, RecordExporter::fixedOptions(options));
    e.writeHeader();
    for (const QByteArray &r : records)
        e.addRecord(reinterpret_cast<const quint8 *>(r.constData()));
    e.writeFooter();
    if (!e.flush())
        return {};
    return path;
}

QJsonObject readJson(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // On a parse error the message gets the byte offset, and the empty object returned makes the
    // later checks fail too.
    if (pe.error != QJsonParseError::NoError)
        error = pe.errorString() + QStringLiteral(" at %1").arg(pe.offset);
    return doc.object();
}

// gpsbabel's unicsv of the file: one row per point, columns by header name.
bool babel(const QString &path, const QString &what, QList<QStringList> &rows, QStringList &head,
           QString &error)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    // A missing gpsbabel fails the test with an install hint; it does not skip the test.
    if (exe.isEmpty()) {
        error = QStringLiteral("gpsbabel is not installed (Debian package gpsbabel; scripts/setup installs it)");
        return false;
    }
    QProcess p;
    // what is -w for waypoints or -t for tracks. The KML is converted to unicsv with UTC times and
    // written to standard output ("-F -").
    p.start(exe, {what, "-i", "kml", "-f", path, "-o", "unicsv,utc=0", "-F", "-"});
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Empty output is not an error here; the caller's row-count check reports it instead.
    if (lines.isEmpty())
        return true;
    // The header and each row are split on every comma, so fields are taken to hold no commas.
    head = lines.takeFirst().trimmed().split(',');
    for (const QString &l : lines)
        rows << l.trimmed().split(',');
    return true;
}

QString kmlText(const QString &path, const QString &element, int nth = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Because of the short-circuit, nth is decremented only for matching elements: nth 1 gives
        // the second such element.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element && nth-- == 0)
            return xml.readElementText();
    }
    return QStringLiteral("<none: %1>").arg(xml.errorString());
}

} // namespace

class TestExportGeo : public QObject
{
    Q_OBJECT
private slots:
    void kmlReadByGpsbabel_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("records");
        QTest::newRow("long, many") << int(RecordLayout::Long) << 400;
        QTest::newRow("short, many") << int(RecordLayout::Short) << 400;
        QTest::newRow("two fixes") << int(RecordLayout::Long) << 2;
    }
    void kmlReadByGpsbabel()
    {
        QFETCH(int, layout);
        QFETCH(int, records);
        std::vector<Fix> fixes;
        const auto recs = makeRecords(RecordLayout(layout), records, fixes);
        const QString path = writeFile(ExportFormat::Kml, QStringLiteral("babel%1_%2.kml").arg(layout).arg(records),
                                       RecordLayout(layout), recs);
        QVERIFY(!path.isEmpty());
        // The same KML is read twice: its placemarks as waypoints and its line as a track.
        for (const QString &what : {QStringLiteral("-w"), QStringLiteral("-t")}) {
            QList<QStringList> rows;
            QStringList head;
            QString error;
            if (!babel(path, what, rows, head, error))
                QFAIL(qPrintable(error));
            // Placemarks come back as waypoints with their time, the line as a track.
            QCOMPARE(rows.size(), int(fixes.size()));
            const int lat = head.indexOf("Latitude"), lon = head.indexOf("Longitude");
            QVERIFY(lat >= 0 && lon >= 0);
            const int date = head.indexOf("Date"), time = head.indexOf("Time");
            for (int i = 0; i < rows.size(); ++i) {
                // Each coordinate must differ from the decoder's value by less than 5.01e-7.
                QVERIFY2(std::fabs(rows[i].value(lat).toDouble() - fixes[i].lat) < 5.01e-7
                             && std::fabs(rows[i].value(lon).toDouble() - fixes[i].lon) < 5.01e-7,
                         qPrintable(QStringLiteral("%1 point %2: %3").arg(what).arg(i).arg(rows[i].join(','))));
                if (what == QLatin1String("-w")) {
                    QVERIFY(date >= 0 && time >= 0);
                    // gpsbabel writes dates with '/', which are turned into '-' to match the ISO
                    // time in Fix.
                    QCOMPARE(rows[i].value(date).replace('/', '-') + 'T' + rows[i].value(time) + 'Z', fixes[i].time);
                }
            }
        }
    }

    void geoJsonStructure_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("records");
        QTest::newRow("long") << int(RecordLayout::Long) << 300;
        QTest::newRow("short") << int(RecordLayout::Short) << 300;
        QTest::newRow("one fix: no line") << int(RecordLayout::Long) << 1;
        QTest::newRow("nothing") << int(RecordLayout::Long) << 0;
    }
    void geoJsonStructure()
    {
        QFETCH(int, layout);
        QFETCH(int, records);
        std::vector<Fix> fixes;
        const auto recs = makeRecords(RecordLayout(layout), records, fixes);
        const QString path = writeFile(ExportFormat::GeoJson, QStringLiteral("s%1_%2.geojson").arg(layout).arg(records),
                                       RecordLayout(layout), recs);
        QString error;
        const QJsonObject root = readJson(path, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(root.value("type").toString(), QString("FeatureCollection"));
        const QJsonArray features = root.value("features").toArray();
        // There is one Point feature per fix, plus a final track feature.
        QCOMPARE(features.size(), int(fixes.size()) + 1);
        for (int i = 0; i < int(fixes.size()); ++i) {
            const QJsonObject f = features[i].toObject();
            QCOMPARE(f.value("type").toString(), QString("Feature"));
            const QJsonObject g = f.value("geometry").toObject();
            QCOMPARE(g.value("type").toString(), QString("Point"));
            const QJsonArray c = g.value("coordinates").toArray();
            QCOMPARE(c.size(), 3);
            // RFC 7946: longitude first.
            QCOMPARE(c[0].toDouble(), fixes[i].lon);
            QCOMPARE(c[1].toDouble(), fixes[i].lat);
            // The third coordinate is the altitude.
            QCOMPARE(c[2].toDouble(), fixes[i].alt);
            const QJsonObject p = f.value("properties").toObject();
            QCOMPARE(p.value("time").toString(), fixes[i].time);
            QVERIFY(p.value("hdop").isDouble());
            QVERIFY(p.value("satellites").isDouble());
        }
        const QJsonObject track = features.last().toObject();
        // The track feature's positions count equals the number of fixes, so status records are
        // not counted.
        QCOMPARE(track.value("properties").toObject().value("positions").toInt(), int(fixes.size()));
        if (fixes.size() < 2) {
            // With zero fixes or one fix the track has no line, and its geometry is JSON null.
            QVERIFY(track.value("geometry").isNull());
            return;
        }
        const QJsonObject line = track.value("geometry").toObject();
        QCOMPARE(line.value("type").toString(), QString("LineString"));
        const QJsonArray coords = line.value("coordinates").toArray();
        // The line holds one coordinate pair per fix, in record order.
        QCOMPARE(coords.size(), int(fixes.size()));
        for (int i = 0; i < coords.size(); ++i) {
            QCOMPARE(coords[i].toArray()[0].toDouble(), fixes[i].lon);
            QCOMPARE(coords[i].toArray()[1].toDouble(), fixes[i].lat);
        }
    }

    // The short layout carries either PDOP or speed: only what is there is written.
    // A record whose stamp names no real moment keeps its place and values but
    // has no time: KML leaves its TimeStamp out, GeoJSON says null.
    void impossibleTimesAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("stamp"); // year/month, day, hour, minute, second
        QTest::addColumn<QString>("when");     // empty: none
        // 0x0a, 0x21 and 0x14 are 10, 33 and 20, which gives 10:33:20 on day 7. As the rows read,
        // 0x12 is February 2016 and 0x22 is February 2017, which has no 29th.
        QTest::newRow("a real moment") << QByteArray("\x13\x07\x0a\x21\x14", 5) << "2016-03-07T10:33:20Z";
        QTest::newRow("29 February 2016") << QByteArray("\x12\x1d\x00\x00\x00", 5) << "2016-02-29T00:00:00Z";
        QTest::newRow("29 February 2017") << QByteArray("\x22\x1d\x00\x00\x00", 5) << "";
        QTest::newRow("31 April") << QByteArray("\x14\x1f\x0c\x00\x00", 5) << "";
        QTest::newRow("month 0") << QByteArray("\x10\x05\x0c\x00\x00", 5) << "";
        QTest::newRow("month 13") << QByteArray("\x1d\x05\x0c\x00\x00", 5) << "";
        QTest::newRow("day 0") << QByteArray("\x13\x00\x0c\x00\x00", 5) << "";
        QTest::newRow("day 200") << QByteArray("\x13\xc8\x0c\x00\x00", 5) << "";
        QTest::newRow("hour 24") << QByteArray("\x13\x07\x18\x00\x00", 5) << "";
        QTest::newRow("second 60") << QByteArray("\x13\x07\x0a\x21\x3c", 5) << "";
    }
    void impossibleTimesAreLeftOut()
    {
        QFETCH(QByteArray, stamp);
        QFETCH(QString, when);
        std::vector<Fix> fixes;
        auto recs = makeRecords(RecordLayout::Long, 2, fixes);
        // Only the first five bytes of record 0, which is a fix, are replaced; its position bytes
        // are kept.
        recs[0].replace(0, 5, stamp);

        const QString kml = writeFile(ExportFormat::Kml, "stamp.kml", RecordLayout::Long, recs);
        QFile f(kml);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QStringList times;
        int placemarks = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("Placemark"))
                ++placemarks;
            else if (xml.name() == QLatin1String("when"))
                times << xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The record with the bad stamp keeps its placemark, so two fixes plus the track always
        // give three.
        QCOMPARE(placemarks, 3); // two fixes and the track
        // Only record 1's TimeStamp remains when the stamp is impossible.
        QCOMPARE(times.size(), when.isEmpty() ? 1 : 2);
        if (!when.isEmpty())
            QCOMPARE(times.first(), when);

        const QString json = writeFile(ExportFormat::GeoJson, "stamp.geojson", RecordLayout::Long, recs);
        QString error;
        const QJsonArray features = readJson(json, error).value("features").toArray();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(features.size(), 3);
        const QJsonValue time = features[0].toObject().value("properties").toObject().value("time");
        // The time stays present as null rather than being dropped.
        if (when.isEmpty())
            QVERIFY(time.isNull());
        else
            QCOMPARE(time.toString(), when);
        // The other fix keeps its string time.
        QVERIFY(features[1].toObject().value("properties").toObject().value("time").isString());
    }

    void geoJsonShortLayoutProperties()
    {
        std::vector<Fix> fixes;
        const auto recs = makeRecords(RecordLayout::Short, 3, fixes);
        const QString path = writeFile(ExportFormat::GeoJson, "short-props.geojson", RecordLayout::Short, recs);
        QString error;
        const QJsonObject p = readJson(path, error).value("features").toArray()[0].toObject().value("properties").toObject();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // For these generated records the short layout gives pdop and ttf_s, but neither speed nor
        // temperature.
        QVERIFY(p.contains("pdop"));
        QVERIFY(p.contains("ttf_s"));
        QVERIFY(!p.contains("speed_kmh"));
        QVERIFY(!p.contains("temperature_c"));
    }

    // A temperature correction that makes no number still leaves valid JSON.
    void geoJsonNonNumber()
    {
        std::vector<Fix> fixes;
        const auto recs = makeRecords(RecordLayout::Long, 2, fixes);
        ExportOptions o;
        // An infinite correction makes the temperature non-finite; it must appear as JSON null so
        // the file still parses.
        o.temperatureCorrection = std::numeric_limits<double>::infinity();
        const QString path = writeFile(ExportFormat::GeoJson, "inf.geojson", RecordLayout::Long, recs, {}, o);
        QString error;
        const QJsonObject p = readJson(path, error).value("features").toArray()[0].toObject().value("properties").toObject();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(p.value("temperature_c").isNull());
    }

    void names_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("device");
        QTest::newRow("ampersand and markup") << "Tom & Jerry <1>" << QByteArray("A&B <x>");
        QTest::newRow("quotes and backslash") << "say \"hi\" it's \\o" << QByteArray("\"Q\" 'u' \\");
        // The device bytes are not UTF-8, so the expected text comes from deviceNameText, not from
        // the raw bytes.
        QTest::newRow("non-Latin") << QString::fromUtf8("Трек_日本_\xf0\x9f\x98\x80") << QByteArray("Trov\xe9k \xc4\xd6");
        QTest::newRow("control characters") << QString("a\tb\x01") << QByteArray("x\x1by\x7f");
    }
    void names()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, device);
        std::vector<Fix> fixes;
        const auto recs = makeRecords(RecordLayout::Long, 3, fixes);
        ExportContext c;
        c.deviceName = device;
        const QString deviceText = c.deviceNameText();
        // The counter gives each data row its own folder, so one row's files never meet another's.
        static int n = 0;
        ++n;
        const QString dir = test::testOutputDir() + QStringLiteral("/names%1").arg(n);
        QVERIFY(QDir().mkpath(dir));
        // Names that a file system may not take are given to the writer as they are.
        for (const ExportFormat format : {ExportFormat::Kml, ExportFormat::GeoJson}) {
            const QString path = dir + (format == ExportFormat::Kml ? "/out.kml" : "/out.geojson");
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ExportContext ctx;
            ctx.layout = RecordLayout::Long;
            ctx.deviceName = device;
            // The expected names are the part after the folder.
            ctx.fileName = "/some/folder/" + fileName;
            RecordExporter e(format, &out, ctx, {});
            e.writeHeader();
            for (const QByteArray &r : recs)
                e.addRecord(reinterpret_cast<const quint8 *>(r.constData()));
            e.writeFooter();
            QVERIFY(e.flush());
            out.close();
            if (format == ExportFormat::Kml) {
                QString expected = fileName;
                // U+0001 cannot appear in XML 1.0, so KML carries U+FFFD in its place, while the
                // tab is kept.
                expected.replace(QChar(1), QChar(0xFFFD));
                QCOMPARE(kmlText(path, "name"), expected);
                QCOMPARE(kmlText(path, "description"), "Trovik logger " + deviceText);
            } else {
                QString error;
                const QJsonObject root = readJson(path, error);
                QVERIFY2(error.isEmpty(), qPrintable(error));
                const QJsonObject p = root.value("features").toArray().last().toObject().value("properties").toObject();
                // GeoJSON carries the name unchanged, control characters included, by escaping
                // them.
                QCOMPARE(p.value("name").toString(), fileName);
                QCOMPARE(p.value("device").toString(), deviceText);
            }
        }
    }

    void jsonString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << "a.geojson" << QByteArray("\"a.geojson\"");
        QTest::newRow("quote and backslash") << "a\"b\\c" << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("controls") << QString("\t\n\r\x01\x1f") << QByteArray("\"\\t\\n\\r\\u0001\\u001f\"");
        // Non-ASCII text is written as raw UTF-8, a lone surrogate becomes U+FFFD (EF BF BD), and
        // markup characters are left as they are.
        QTest::newRow("non-Latin") << QString::fromUtf8("日\xf0\x9f\x98\x80") << QByteArray("\"\xe6\x97\xa5\xf0\x9f\x98\x80\"");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("\"\xef\xbf\xbd\"");
        QTest::newRow("markup stays") << "<&>" << QByteArray("\"<&>\"");
    }
    void jsonString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(GeoJsonWriter::jsonString(text), json);
    }

    // Status records carry no position: neither format writes them, and a
    // download without fixes still gives a readable file.
    void statusOnly()
    {
        QByteArray r(kLongRecordBytes, char(0));
        // A single long record in status form, so the download has no fix at all.
        r[0] = 0x13; r[1] = 7; r[5] = char(200); r[6] = char(201); r[7] = char(202); r[8] = 'O'; r[9] = 'N';
        const std::vector<QByteArray> recs{r};
        const QString kml = writeFile(ExportFormat::Kml, "status.kml", RecordLayout::Long, recs);
        // No Placemark is written, and the reader ends without an error.
        QCOMPARE(kmlText(kml, "Placemark"), QString("<none: >"));
        // The second name element is the "Positions" folder, which is still written when it holds
        // no placemark.
        QCOMPARE(kmlText(kml, "name", 1), QString("Positions"));
        QString error;
        const QJsonObject root = readJson(writeFile(ExportFormat::GeoJson, "status.geojson", RecordLayout::Long, recs), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Only the track feature remains, and it has no points.
        QCOMPARE(root.value("features").toArray().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestExportGeo)
#include "tst_export_geo.moc"
