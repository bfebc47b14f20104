// The track's fixes as numbers and its summary: times, distance, duration,
// speed, bounding box, events, and the byte dump it is read from.
#include "fakes/testenv.h"
#include "unit/track/trackfixture.h"

#include "track/track.h"
#include "track/tracksummary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace trovik;
using test::Stamp;

namespace {
// One degree of a great circle on the mean Earth sphere: 6371008.8 m x pi / 180.
constexpr double kDegree = 111195.0802;

// Returns the text of the first line with this label among the summary's lines for the given zone
// offset; a missing label returns a text that names it, so a failed QCOMPARE shows which line was
// absent instead of comparing against an empty string.
QString value(const TrackSummary &s, int zone, const QString &label)
{
    for (const auto &l : s.lines(zone))
        if (l.first == label)
            return l.second;
    return QStringLiteral("<no line %1>").arg(label);
}
} // namespace

// Each slot builds a Track from raw records through the fixture helpers and checks either what
// Track decoded or the TrackSummary computed from it; each _data slot feeds rows to the slot of
// the same name through QFETCH.
class TestTrackSummary : public QObject
{
    Q_OBJECT
private slots:
    // Worked by hand: (0, 0) at 10:00, one degree east at 11:00, one degree
    // north of that at 13:00. Both steps are one degree of a great circle
    // (along the equator, then along a meridian): 2 x 111195.08 m in 3 hours.
    void threePointTrack()
    {
        const auto S = RecordLayout::Short;
        const Track t = test::trackOf({test::fixRecord({2016, 3, 7, 10, 0, 0}, 0, 0, 0, 0, S),
                                       test::fixRecord({2016, 3, 7, 11, 0, 0}, 0, 1, 0, 0, S),
                                       test::fixRecord({2016, 3, 7, 13, 0, 0}, 1, 1, 0, 0, S)},
                                      S);
        const TrackSummary s = TrackSummary::of(t);
        QCOMPARE(s.positions, 3);
        // The message prints the distance to four decimals, so a failure shows the value that was
        // actually computed.
        QVERIFY2(std::fabs(s.distanceMetres - 2 * kDegree) < 0.01, qPrintable(QString::number(s.distanceMetres, 'f', 4)));
        // Last fix minus first fix: 13:00 - 10:00 = 10800 s.
        QCOMPARE(s.durationSeconds, qint64(3 * 3600));
        // No speed in this layout: the fastest step is the first, 111.195 km/h.
        QVERIFY(!s.speedLogged);
        // First step: 111195.08 m in 1 h = 111.195 km/h. Second step: the same distance in 2 h =
        // 55.6 km/h. The larger one is kept.
        QVERIFY(std::fabs(s.maxSpeedKmh - kDegree / 1000) < 0.001);
        // The speed stored on the third point is that of the step ending there: kDegree / 2000 =
        // 55.6 km/h.
        QVERIFY(std::fabs(t.points[2].speed - kDegree / 2000) < 0.001);
        // 222390.16 m shown in kilometres with two decimals.
        QCOMPARE(value(s, 0, "Distance"), QString("222.39 km"));
        QCOMPARE(value(s, 0, "Duration"), QString("3:00:00"));
        QCOMPARE(value(s, 0, "Highest speed"), QString("111.2 km/h (from the positions)"));
        QCOMPARE(value(s, 0, "First fix (UTC)"), QString("2016-03-07 10:00:00"));
        QCOMPARE(value(s, 0, "Last fix (UTC)"), QString("2016-03-07 13:00:00"));
        // Zone -11 moves 13:00 UTC back to 02:00 the same day, and the label carries the offset.
        QCOMPARE(value(s, -11, "Last fix (UTC-11)"), QString("2016-03-07 02:00:00"));
        // Zone 12 moves 10:00 UTC forward to 22:00.
        QCOMPARE(value(s, 12, "First fix (UTC+12)"), QString("2016-03-07 22:00:00"));
        QCOMPARE(value(s, 0, "Bounding box"),
                 QString("latitude 0.000000 to 1.000000, longitude 0.000000 to 1.000000"));
    }

    void json()
    {
        // The status record between the two fixes counts as an event, not as a position, and the
        // fixes fall on either side of the year's end.
        const Track t = test::trackOf({test::fixRecord({2016, 12, 31, 23, 0, 0}, 48.5, -11.25, 500, 10),
                                       test::statusRecord({2016, 12, 31, 23, 30, 0}, "BL", 176),
                                       test::fixRecord({2017, 1, 1, 1, 10, 5}, 48.5, -11.0, 540, 20)});
        // The JSON bytes are parsed back, so the test checks keys and types. The argument 2 is the
        // zone offset in hours, as in lines().
        const QJsonObject j = QJsonDocument::fromJson(TrackSummary::of(t).json(2)).object();
        QCOMPARE(j.value("positions").toInt(), 2);
        QCOMPARE(j.value("status_events").toInt(), 1);
        QCOMPARE(j.value("first_utc").toString(), QString("2016-12-31T23:00:00Z"));
        // 01:10:05 UTC plus two hours, written with its +02:00 offset.
        QCOMPARE(j.value("last_local").toString(), QString("2017-01-01T03:10:05+02:00"));
        // 23:00:00 to 01:10:05 the next day is 7805 s, across the year boundary.
        QCOMPARE(j.value("duration_s").toInt(), 2 * 3600 + 10 * 60 + 5);
        // Logged speed: 20 knots.
        QCOMPARE(j.value("max_speed_kmh").toDouble(), 37.04);
        // Both fixes carry logged speeds (10 and 20 knots), so the highest is 20 x 1.852 = 37.04
        // km/h and the source is "logged".
        QCOMPARE(j.value("speed_source").toString(), QString("logged"));
        // Both fixes lie at latitude 48.5, so south equals north. West and east come from the two
        // longitudes.
        const QJsonObject box = j.value("bbox").toObject();
        QCOMPARE(box.value("west").toDouble(), -11.25);
        QCOMPARE(box.value("east").toDouble(), -11.0);
        QCOMPARE(box.value("south").toDouble(), 48.5);
    }

    // The bounding box runs the short way round: across the 180th meridian its
    // west is greater than its east, as RFC 7946 writes such a box.
    void boxAcrossThe180thMeridian_data()
    {
        // The two longitudes in record order, the expected west and east edges, and whether the
        // box text should mention the crossing.
        QTest::addColumn<double>("lonA");
        QTest::addColumn<double>("lonB");
        QTest::addColumn<double>("west");
        QTest::addColumn<double>("east");
        QTest::addColumn<bool>("across");
        // 179.5 and -179.75 are 0.75 degrees apart across the 180th meridian but 359.25 degrees
        // apart the other way, so west is 179.5 and east is -179.75.
        QTest::newRow("across 180") << 179.5 << -179.75 << 179.5 << -179.75 << true;
        // The same two longitudes in the opposite order give the same box.
        QTest::newRow("across 180, westward") << -179.75 << 179.5 << 179.5 << -179.75 << true;
        QTest::newRow("across Greenwich") << -0.5 << 0.25 << -0.5 << 0.25 << false;
        // The direct span is 160 degrees and the span across the 180th meridian is 200 degrees, so
        // the box keeps west -170 and east -10.
        QTest::newRow("wide, either way round the same") << -170.0 << -10.0 << -170.0 << -10.0 << false;
    }
    void boxAcrossThe180thMeridian()
    {
        QFETCH(double, lonA);
        QFETCH(double, lonB);
        QFETCH(double, west);
        QFETCH(double, east);
        QFETCH(bool, across);
        const TrackSummary s = TrackSummary::of(
            test::trackOf({test::fixRecord({}, 52.0, lonA), test::fixRecord({}, 52.5, lonB)}));
        const QJsonObject box = QJsonDocument::fromJson(s.json(0)).object().value("bbox").toObject();
        QCOMPARE(box.value("west").toDouble(), west);
        QCOMPARE(box.value("east").toDouble(), east);
        // Relies on the bounding box being the last line of lines(0).
        const QString text = s.lines(0).last().second;
        QCOMPARE(text.contains(QStringLiteral("across the 180th meridian")), across);
    }

    void empty()
    {
        const TrackSummary s = TrackSummary::of(test::trackOf({test::statusRecord({}, "ON")}));
        QCOMPARE(s.positions, 0);
        QCOMPARE(s.events, 1);
        // Without a fix, duration, speed and box cannot be derived, so they read "unknown" or
        // "none" rather than zero.
        QCOMPARE(value(s, 0, "Duration"), QString("unknown"));
        QCOMPARE(value(s, 0, "Highest speed"), QString("unknown"));
        QCOMPARE(value(s, 0, "Bounding box"), QString("none"));
        const QJsonObject j = QJsonDocument::fromJson(s.json(0)).object();
        QVERIFY(!j.isEmpty());
        // QJsonValue::isNull is false for an absent key, so these checks require the keys to be
        // present with a null value.
        QVERIFY(j.value("first_utc").isNull());
        QVERIFY(j.value("bbox").isNull());
        QVERIFY(j.value("max_speed_kmh").isNull());
    }

    void recordTime_data()
    {
        // Each row is a 5-byte stamp and the expected UTC time. An empty string means recordTime
        // must return kNoTime.
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<QString>("utc");
        // The explicit length of 5 keeps zero bytes. Without it, QByteArray would stop at the
        // first zero.
        QTest::newRow("plain") << QByteArray("\x13\x07\x0a\x0f\x00", 5) << "2016-03-07T10:15:00Z";
        QTest::newRow("leap day") << QByteArray("\x12\x1d\x17\x3b\x3b", 5) << "2016-02-29T23:59:59Z";
        QTest::newRow("no leap day") << QByteArray("\x22\x1d\x00\x00\x00", 5) << "";
        QTest::newRow("month 0") << QByteArray("\x10\x01\x00\x00\x00", 5) << "";
        QTest::newRow("month 13") << QByteArray("\x1d\x01\x00\x00\x00", 5) << "";
        QTest::newRow("31 April") << QByteArray("\x14\x1f\x00\x00\x00", 5) << "";
        QTest::newRow("hour 24") << QByteArray("\x14\x01\x18\x00\x00", 5) << "";
        QTest::newRow("last year") << QByteArray("\xfc\x1f\x17\x3b\x3b", 5) << "2030-12-31T23:59:59Z";
    }
    void recordTime()
    {
        QFETCH(QByteArray, stamp);
        QFETCH(QString, utc);
        // constData gives const char *, and recordTime takes const quint8 *.
        const qint64 t = trovik::recordTime(reinterpret_cast<const quint8 *>(stamp.constData()));
        if (utc.isEmpty())
            QCOMPARE(t, kNoTime);
        else
            QCOMPARE(QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate), utc);
    }

    // A fix without a date counts for distance but not for the times.
    void undatedFix()
    {
        // 2016-02-30 is no date, so the middle fix has no time. The longitudes 0, 1, 2 along the
        // equator make two one-degree steps.
        const Track t = test::trackOf({test::fixRecord({2016, 3, 7, 10, 0, 0}, 0, 0),
                                       test::fixRecord({2016, 2, 30, 0, 0, 0}, 0, 1),
                                       test::fixRecord({2016, 3, 7, 9, 0, 0}, 0, 2)});
        const TrackSummary s = TrackSummary::of(t);
        // Both steps to and from the undated fix still count toward the distance: 2 x kDegree.
        QVERIFY2(std::fabs(s.distanceMetres - 2 * kDegree) < 0.01, qPrintable(QString::number(s.distanceMetres, 'f', 4)));
        // Earliest and latest, whatever the order of the records.
        QCOMPARE(value(s, 0, "First fix (UTC)"), QString("2016-03-07 09:00:00"));
        // Only the dated fixes give times: 09:00 to 10:00 is 3600 s, even though the later one
        // comes first.
        QCOMPARE(s.durationSeconds, qint64(3600));
    }

    // Events sit at the last fix before them; one before any fix at the first.
    void events()
    {
        // The 23 bytes of 0xFF between the last fix and the last status record stand for erased
        // memory.
        const Track t = test::trackOf({test::statusRecord({}, "ON"), test::fixRecord({}, 47, 8),
                                       test::statusRecord({}, "NP"), test::fixRecord({}, 47.1, 8),
                                       QByteArray(23, char(0xFF)), test::statusRecord({}, "OF")});
        QCOMPARE(t.recordCount(), 5); // erased memory is no record
        QCOMPARE(int(t.events.size()), 3);
        QVERIFY(t.events[0].is("ON"));
        // ON comes before any fix, so it sits at point 0. NP follows point 0. OF follows point 1,
        // and the erased block between them changes nothing.
        QCOMPARE(t.events[0].point, 0);
        QCOMPARE(t.events[1].point, 0);
        QCOMPARE(t.events[2].point, 1);
        // Rows keep record order: fixes by point index, and events as -1, -2, -3 for events 0, 1
        // and 2.
        QCOMPARE(t.rows, (std::vector<qint32>{-1, 0, -2, 1, -3}));
    }

    void load_data()
    {
        // The text written to t.bin, the record count expected after loading, and the expected
        // start of the error (empty when the load must succeed).
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("error");
        // 23 decimal values end in CRLF: one long record.
        QTest::newRow("long") << QByteArray("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149 10 35 38 44\r\n") << 1 << "";
        // 19 values form one short record, and the blank lines around it are skipped.
        QTest::newRow("short, blank lines") << QByteArray("\n19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\n\n") << 1 << "";
        QTest::newRow("empty") << QByteArray() << 0 << "";
        QTest::newRow("CSV") << QByteArray("Name:x\r\n") << 0 << "t.bin is not a byte dump (line 1: \"Name:x\" is not a decimal byte value)";
        // The first line sets the record size to 19, so a line of 3 values fails the whole load,
        // and the first record is not kept either.
        QTest::newRow("short line") << QByteArray("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\n1 2 3\n") << 0
                                    << "t.bin is not a byte dump (line 2: 3 byte values, a record here has 19)";
    }
    void load()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, records);
        QFETCH(QString, error);
        // Messages name only the file name t.bin, not this full path.
        const QString path = test::testOutputDir() + "/t.bin";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        Track t;
        QString why;
        // load must return true exactly when no error is expected.
        QCOMPARE(Track::load(path, false, false, t, why), error.isEmpty());
        // On success the reason stays empty. On failure only its start is compared, because the
        // message may go on.
        QVERIFY2(error.isEmpty() ? why.isEmpty() : why.startsWith(error), qPrintable(why));
        QCOMPARE(t.recordCount(), records);
        if (records)
            QCOMPARE(t.source, path);
    }

    void loadMissingFile()
    {
        Track t;
        QString why;
        QVERIFY(!Track::load(test::testOutputDir() + "/none.bin", false, false, t, why));
        // The message names the bare file name, not the full path.
        QVERIFY2(why.startsWith("Cannot read none.bin"), qPrintable(why));
    }

    // Decoded coordinates as numbers are the exports' numbers.
    void coordinatesMatchTheExport()
    {
        // The explicit length 19 keeps the zero bytes inside the record. Such a record must be
        // read with the short layout.
        const QByteArray r("\x13\x07\x0a\x0f\x00\x30\x08\x1e\x05\x0b\x1e\x00\x00\x80\x0f\x0c\x1f\x15\x95", 19);
        const Track t = test::trackOf({r}, RecordLayout::Short);
        QCOMPARE(t.points.size(), size_t(1));
        // 48 8.3005' S, 11 30' W (hemisphere code 3): the documented 48.1383417 negated.
        QVERIFY(std::fabs(t.points[0].lat + 48.13834166) < 1e-7);
        QCOMPARE(t.points[0].lon, -11.5);
        // The altitude is a float and is compared exactly.
        QCOMPARE(t.points[0].altitude, 30.0f);
    }
};

// Builds main() around a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestTrackSummary)
#include "tst_track_summary.moc"
