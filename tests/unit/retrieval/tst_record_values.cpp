// One reading of a record's bytes feeds both the export texts and the track:
// the same records go through the CSV writer and through Track, and every
// number the track holds must be the number the CSV line says.
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"
#include "track/track.h"

#include <QBuffer>
#include <QDateTime>
#include <QtTest>

using namespace trovik;

namespace {

// Each value passes through quint8, so expressions such as (5 << 2) | 3 land in one byte, and
// values over 255 keep their low 8 bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(quint8(v)));
    return b;
}

// The CSV lines after the head, split at ", ".
QList<QStringList> csvRows(const QByteArray &records, RecordLayout layout, bool speedLogged,
                           bool temperatureLogged)
{
    // The records go through RecordExporter into an in-memory CSV with fixed default options. Only
    // whole records of recordSize(layout) bytes are fed, so trailing bytes are skipped.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ExportContext context;
    context.layout = layout;
    context.speedLogged = speedLogged;
    context.temperatureLogged = temperatureLogged;
    RecordExporter e(ExportFormat::Csv, &out, context, RecordExporter::fixedOptions({}));
    e.writeHeader();
    const int size = recordSize(layout);
    for (qsizetype i = 0; i + size <= records.size(); i += size)
        e.addRecord(reinterpret_cast<const quint8 *>(records.constData() + i));
    e.writeFooter();
    e.flush();
    const QList<QByteArray> lines = out.data().split('\n');
    QList<QStringList> rows;
    bool body = false;
    // Lines are trimmed, which drops the "\r". Rows start after the line beginning with "Date" or
    // "date", so the head and that line itself are left out, and empty lines are skipped.
    for (const QByteArray &l : lines) {
        const QString line = QString::fromLatin1(l).trimmed();
        if (body && !line.isEmpty())
            rows << line.split(QStringLiteral(", "));
        if (line.startsWith(QLatin1String("Date")) || line.startsWith(QLatin1String("date")))
            body = true;
    }
    return rows;
}

// Columns 0 and 1 are read as month/day/year and time, taken as UTC, and returned as seconds since
// the epoch. Text that QDateTime cannot parse gives kNoTime.
qint64 csvTime(const QStringList &row)
{
    const QDateTime t = QDateTime::fromString(row[0] + QLatin1Char(' ') + row[1],
                                              QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    if (!t.isValid())
        return kNoTime;
    return QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

class TestRecordValues : public QObject
{
    Q_OBJECT
private slots:
    // The byte after HDOP holds the satellite count in its upper six bits and the hemisphere in
    // the low two. So 9 << 2 is 9 satellites north-east, and (5 << 2) | 3 is 5 satellites
    // south-west.
    void trackAndCsvAgree_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("speedLogged");
        QTest::addColumn<bool>("temperatureLogged");
        QTest::addColumn<QByteArray>("records");
        // Stamp (5), latitude (4), longitude (4), altitude (2), HDOP, satellites and
        // hemisphere, then the layout's own bytes.
        QTest::newRow("long, north-east")
            << int(RecordLayout::Long) << false << false
            << bytes({0x95, 4, 7, 28, 0, 47, 22, 90, 97, 8, 32, 51, 20, 0x80, 0xF0, 12, 9 << 2, 18, 150, 40, 33, 38, 44});
        QTest::newRow("long, south-west, below the sea")
            << int(RecordLayout::Long) << false << false
            << bytes({0xA2, 28, 23, 59, 59, 33, 51, 99, 1, 151, 12, 0, 0, 0x7F, 0xF6, 9, (5 << 2) | 3, 21, 100, 255, 0, 20, 31});
        // The stamp gives month 4 with day 31, a date no calendar has. The test only asks that the
        // track time equals what csvTime makes of the CSV text.
        QTest::newRow("long, a stamp that is no date")
            << int(RecordLayout::Long) << false << false
            << bytes({0x94, 31, 12, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 0x80, 0x00, 10, 4 << 2, 10, 128, 0, 1, 2, 3});
        QTest::newRow("short with speed and temperature")
            << int(RecordLayout::Short) << true << true
            << bytes({0x71, 15, 6, 30, 5, 52, 30, 12, 34, 13, 24, 56, 78, 0x80, 0x64, 11, (7 << 2) | 1, 57, 140});
        QTest::newRow("short with PDOP and time to fix")
            << int(RecordLayout::Short) << false << false
            << bytes({0x71, 15, 6, 30, 5, 0, 0, 0, 1, 179, 59, 99, 99, 0x80, 0x01, 11, (4 << 2) | 2, 23, 17});
    }
    void trackAndCsvAgree()
    {
        QFETCH(int, layout);
        QFETCH(bool, speedLogged);
        QFETCH(bool, temperatureLogged);
        QFETCH(QByteArray, records);
        const auto l = RecordLayout(layout);
        // A status record between the fixes: in the track's events, not in the CSV.
        QByteArray withEvent = records;
        QByteArray event(recordSize(l), '\0');
        event[0] = char(0x95);
        event[1] = 4;
        event[5] = char(200);
        event[6] = char(201);
        event[7] = char(202);
        event[8] = 'B';
        event[9] = 'V';
        event[10] = char(200);
        withEvent.prepend(event);

        const Track track = Track::fromRecords(l, speedLogged, temperatureLogged, withEvent);
        const QList<QStringList> rows = csvRows(withEvent, l, speedLogged, temperatureLogged);
        QCOMPARE(track.events.size(), size_t(1));
        QCOMPARE(track.events[0].code[0], 'B');
        QCOMPARE(track.events[0].value, quint8(200));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(track.points.size(), size_t(1));
        const QStringList &row = rows[0];
        const TrackPoint &p = track.points[0];

        // The fix must carry the same time, coordinates, altitude and speed in the track as in its
        // CSV row.
        QCOMPARE(p.time, csvTime(row));
        // Seven decimals in the text: the track's number rounds to it.
        QVERIFY2(qAbs(p.lat - row[2].toDouble()) < 0.6e-7, qPrintable(row[2] + " vs " + QString::number(p.lat, 'g', 12)));
        QVERIFY2(qAbs(p.lon - row[3].toDouble()) < 0.6e-7, qPrintable(row[3] + " vs " + QString::number(p.lon, 'g', 12)));
        QCOMPARE(double(p.altitude), row[4].toDouble());
        // Long records always carry speed, in column 9. Short records carry it only when
        // speedLogged, in column 7, where PDOP would otherwise stand.
        const bool speedInRecord = l == RecordLayout::Long || speedLogged;
        if (speedInRecord) {
            const QString speedText = l == RecordLayout::Long ? row[9] : row[7];
            QCOMPARE(p.speed, float(speedText.toDouble()));
        }

        // The values behind both.
        const RecordValues v = read_record_values(l, reinterpret_cast<const quint8 *>(records.constData()),
                                                  temperatureLogged, speedLogged);
        QCOMPARE(p.lat, v.latitude());
        QCOMPARE(p.lon, v.longitude());
        // Column 5 is the satellite count. Column 6 is HDOP, scaled by 10 and rounded to compare
        // with tenths.
        QCOMPARE(row[5].toInt(), v.satellites);
        QCOMPARE(qRound(row[6].toDouble() * 10), v.hdopTenths);
        // Long column order: PDOP 7, temperature 8, speed 9, time to fix 10, SNR average 11 and
        // SNR maximum 12.
        if (l == RecordLayout::Long) {
            QCOMPARE(qRound(row[7].toDouble() * 10), v.pdopTenths);
            QCOMPARE(row[8].toDouble(), double(v.temperature));
            QCOMPARE(row[10].toInt(), v.ttf);
            QCOMPARE(row[11].toInt(), v.snrAverage);
            QCOMPARE(row[12].toInt(), v.snrMaximum);
        } else if (!speedLogged) {
            QCOMPARE(qRound(row[7].toDouble() * 10), v.pdopTenths);
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordValues)
#include "tst_record_values.moc"
