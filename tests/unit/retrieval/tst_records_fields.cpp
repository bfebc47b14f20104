// Field texts of the two record decoders: dates, time-zone shift, coordinates,
// altitude, tenths values, speed, temperature and the plain byte values.
#include "operations/preferences.h"
#include "operations/controls/preferenceoptions.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QtTest>

using namespace trovik;

namespace {

// 2016-03-07 10:15:00, 48.1383417 / 11.5, 30 m (short) or 542 m (long), 7 satellites.
const QList<int> kShort = {19, 7, 10, 15, 0, 48, 8, 30, 5, 11, 30, 0, 0, 128, 15, 12, 28, 21, 149};
// The first 19 bytes match kShort except byte 14, so the altitude reads (0x810F − 0x8000)·2 = 542
// m. The four extra bytes give speed 10·1.852 = 18.52, time to fix 35, SNR average 38 and SNR
// maximum 44.
const QList<int> kLong = {19, 7, 10, 15, 0, 48, 8, 30, 5, 11, 30, 0, 0, 129, 15, 12, 28, 21, 149,
                          10, 35, 38, 44};

// The base record with some bytes replaced (1-based byte numbers).
QByteArray bytes(const QList<int> &base, const QList<QPair<int, int>> &changes = {})
{
    QByteArray b;
    for (int v : base)
        b.append(char(v));
    for (const auto &c : changes)
        b[c.first - 1] = char(c.second);
    return b;
}

// Maps a column name to the FieldText the decoder filled, and the name must be one of these keys.
// For a short record, byte18Text and byte19Text give the field that bytes 18 and 19 were decoded
// into under the S and T flags.
QString field(const LogRecord &r, const QString &name)
{
    const QHash<QString, const FieldText *> fields = {
        {"date", &r.date}, {"time", &r.time}, {"utcDate", &r.utcDate}, {"utcTime", &r.utcTime},
        {"latitude", &r.latitude}, {"longitude", &r.longitude}, {"altitude", &r.altitude},
        {"satellites", &r.satellites}, {"hdop", &r.hdop}, {"pdop", &r.pdop},
        {"temperature", &r.temperature}, {"speed", &r.speed}, {"ttf", &r.ttf},
        {"snrAverage", &r.snrAverage}, {"snrMaximum", &r.snrMaximum},
        {"byte18", &r.byte18Text()}, {"byte19", &r.byte19Text()}};
    Q_ASSERT(fields.contains(name));
    return fields.value(name)->toString();
}

const quint8 *data(const QByteArray &b) { return reinterpret_cast<const quint8 *>(b.constData()); }

} // namespace

class TestRecordFields : public QObject
{
    Q_OBJECT
private slots:
    // Each row decodes one record with the given flags, date form and temperature correction, and
    // compares one field's text.
    void fields_data()
    {
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("flags"); // "T" temperature_logged, "S" speed_logged
        QTest::addColumn<bool>("ymd");
        QTest::addColumn<double>("tempCorr");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");

        const QByteArray s = bytes(kShort);
        const QByteArray l = bytes(kLong);
        QTest::newRow("date mm/dd/yy") << false << s << "" << false << 0.0 << "date" << "03/07/2016";
        QTest::newRow("date yy-mm-dd") << false << s << "" << true << 0.0 << "date" << "2016-03-07";
        QTest::newRow("long date mm/dd/yy") << true << l << "" << false << 0.0 << "date" << "03/07/2016";
        QTest::newRow("time") << false << s << "" << false << 0.0 << "time" << "10:15:00";
        QTest::newRow("utc date ignores form") << false << s << "" << false << 0.0 << "utcDate" << "2016-03-07";
        // Byte 1 holds years since 2015 in its upper nibble and the month in its lower one. So
        // 0xF1 gives 2030, month 1, and byte 2 adds day 7.
        QTest::newRow("year nibble 15") << false << bytes(kShort, {{1, 0xF1}}) << "" << true << 0.0 << "date" << "2030-01-07";
        // Latitude is degrees from byte 6 plus minutes from bytes 7 to 9 as whole minutes,
        // hundredths and ten-thousandths. For kShort: 48 + (8 + 0.30 + 0.0005)/60 = 48.1383417. In
        // the mod-100 row, 130 and 105 count as 30 and 5, giving 48.0050083.
        QTest::newRow("latitude") << false << s << "" << false << 0.0 << "latitude" << "48.1383417";
        // Byte 17 is 28 = 7 << 2 in kShort. Setting bit 1 (30) makes it south, bit 0 (29) west,
        // and both (31) south-west, each hemisphere bit flipping only its own coordinate.
        QTest::newRow("latitude south") << false << bytes(kShort, {{17, 30}}) << "" << false << 0.0 << "latitude" << "-48.1383417";
        QTest::newRow("south keeps longitude") << false << bytes(kShort, {{17, 30}}) << "" << false << 0.0 << "longitude" << "11.5";
        QTest::newRow("west") << false << bytes(kShort, {{17, 29}}) << "" << false << 0.0 << "longitude" << "-11.5";
        QTest::newRow("west keeps latitude") << false << bytes(kShort, {{17, 29}}) << "" << false << 0.0 << "latitude" << "48.1383417";
        QTest::newRow("south-west") << true << bytes(kLong, {{17, 31}}) << "" << false << 0.0 << "latitude" << "-48.1383417";
        // Trailing zeros are dropped but the point stays, giving "48." and "0.". A zero latitude
        // in the south shows no minus sign.
        QTest::newRow("whole degrees keep the point") << false << bytes(kShort, {{7, 0}, {8, 0}, {9, 0}}) << "" << false << 0.0 << "latitude" << "48.";
        QTest::newRow("zero south") << false << bytes(kShort, {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {17, 30}}) << "" << false << 0.0 << "latitude" << "0.";
        // 59.9999/60 = 0.99999833, rounded up to seven decimals as 90.9999983.
        QTest::newRow("rounds up") << false << bytes(kShort, {{6, 90}, {7, 59}, {8, 99}, {9, 99}}) << "" << false << 0.0 << "latitude" << "90.9999983";
        // One ten-thousandth of a minute is 0.0001/60 ≈ 0.0000016667, shown as 0.0000017, the
        // smallest step.
        QTest::newRow("smallest step") << false << bytes(kShort, {{10, 0}, {11, 0}, {12, 0}, {13, 1}}) << "" << false << 0.0 << "longitude" << "0.0000017";
        QTest::newRow("decimal bytes mod 100") << false << bytes(kShort, {{7, 0}, {8, 130}, {9, 105}}) << "" << false << 0.0 << "latitude" << "48.0050083";
        // Altitude is bytes 14 and 15 as a big-endian number minus 0x8000, times 2 m. 0x7FF6 is
        // −10 and shows as −20, and kShort's 0x800F gives 30.
        QTest::newRow("altitude 0") << false << bytes(kShort, {{14, 0x80}, {15, 0x00}}) << "" << false << 0.0 << "altitude" << "0";
        QTest::newRow("altitude -20") << false << bytes(kShort, {{14, 0x7F}, {15, 0xF6}}) << "" << false << 0.0 << "altitude" << "-20";
        QTest::newRow("altitude 542") << true << l << "" << false << 0.0 << "altitude" << "542";
        QTest::newRow("satellites") << false << s << "" << false << 0.0 << "satellites" << "7";
        // 255 >> 2 = 63, so the hemisphere bits do not reach the count.
        QTest::newRow("satellites 63") << false << bytes(kShort, {{17, 255}}) << "" << false << 0.0 << "satellites" << "63";
        // HDOP is byte 16 in tenths and always shows one decimal.
        QTest::newRow("hdop 0") << false << bytes(kShort, {{16, 0}}) << "" << false << 0.0 << "hdop" << "0.0";
        QTest::newRow("hdop 5") << false << bytes(kShort, {{16, 5}}) << "" << false << 0.0 << "hdop" << "0.5";
        QTest::newRow("hdop 123") << false << bytes(kShort, {{16, 123}}) << "" << false << 0.0 << "hdop" << "12.3";
        // Without flags, short bytes 18 and 19 are PDOP in tenths (21 → 2.1) and time to fix
        // (149).
        QTest::newRow("short pdop") << false << s << "" << false << 0.0 << "byte18" << "2.1";
        QTest::newRow("short ttf") << false << s << "" << false << 0.0 << "byte19" << "149";
        // With S, byte 18 becomes speed as byte × 1.852, and PDOP is left empty.
        QTest::newRow("short speed") << false << bytes(kShort, {{18, 10}}) << "S" << false << 0.0 << "byte18" << "18.52";
        QTest::newRow("short speed 0") << false << bytes(kShort, {{18, 0}}) << "S" << false << 0.0 << "speed" << "0";
        QTest::newRow("short speed 3") << false << bytes(kShort, {{18, 3}}) << "S" << false << 0.0 << "speed" << "5.556";
        QTest::newRow("short speed leaves pdop") << false << s << "S" << false << 0.0 << "pdop" << "";
        // With T, byte 19 becomes temperature 149 − 128 = 21 plus the correction, and time to fix
        // is left empty.
        QTest::newRow("short temperature") << false << s << "T" << false << 0.0 << "byte19" << "21";
        QTest::newRow("short temperature corrected") << false << s << "T" << false << -1.5 << "byte19" << "19.5";
        QTest::newRow("short temperature leaves ttf") << false << s << "T" << false << 0.0 << "ttf" << "";
        QTest::newRow("long pdop") << true << l << "" << false << 0.0 << "pdop" << "2.1";
        QTest::newRow("long temperature") << true << l << "" << false << 0.0 << "temperature" << "21";
        // Long temperature is byte 19 − 128 plus the correction: 100 gives −28, and 125 gives −3 +
        // 2.7 = −0.3.
        QTest::newRow("long temperature below zero") << true << bytes(kLong, {{19, 100}}) << "" << false << 0.0 << "temperature" << "-28";
        QTest::newRow("long temperature near zero") << true << bytes(kLong, {{19, 125}}) << "" << false << 2.7 << "temperature" << "-0.3";
        QTest::newRow("long speed") << true << l << "" << false << 0.0 << "speed" << "18.52";
        // Long speed is byte 20 × 1.852, so 255 gives 472.26.
        QTest::newRow("long speed 255") << true << bytes(kLong, {{20, 255}}) << "" << false << 0.0 << "speed" << "472.26";
        QTest::newRow("long ttf") << true << l << "" << false << 0.0 << "ttf" << "35";
        QTest::newRow("long snr avg") << true << l << "" << false << 0.0 << "snrAverage" << "38";
        QTest::newRow("long snr max") << true << l << "" << false << 0.0 << "snrMaximum" << "44";
    }
    void fields()
    {
        QFETCH(bool, isLong);
        QFETCH(QByteArray, record);
        QFETCH(QString, flags);
        QFETCH(bool, ymd);
        QFETCH(double, tempCorr);
        QFETCH(QString, field);
        QFETCH(QString, text);
        ExportOptions o;
        o.dateYmd = ymd;
        o.temperatureCorrection = tempCorr;
        // Long records have fixed slots, so their decoder takes no flags. The short decoder takes
        // T and S from the row.
        LogRecord r;
        if (isLong)
            decode_long_record(data(record), o, r);
        else
            decode_short_record(data(record), flags.contains('T'), flags.contains('S'), o, r);
        // None of these records is a status record.
        QVERIFY(!r.status);
        // The leading :: reaches the helper, which the local QString named field hides.
        QCOMPARE(::field(r, field), text);
    }

    // Rows cross day, month and year ends in leap and common years, with shifts up to ±12 hours.
    // Only the long layout with the option on is expected to shift.
    void timezone_data()
    {
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<QList<int>>("stamp"); // yyyy, month, day, hour, minute
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("+2 over the year") << true << QList<int>{2016, 12, 31, 23, 10} << true << 2 << "2017-01-01" << "01:10:00";
        QTest::newRow("-1 into leap February") << true << QList<int>{2016, 3, 1, 0, 30} << true << -1 << "2016-02-29" << "23:30:00";
        QTest::newRow("-1 into the year before") << true << QList<int>{2015, 1, 1, 0, 30} << true << -1 << "2014-12-31" << "23:30:00";
        QTest::newRow("+1 out of February") << true << QList<int>{2015, 2, 28, 23, 0} << true << 1 << "2015-03-01" << "00:00:00";
        QTest::newRow("+1 into leap day") << true << QList<int>{2016, 2, 28, 23, 0} << true << 1 << "2016-02-29" << "00:00:00";
        QTest::newRow("+12 out of a 30-day month") << true << QList<int>{2016, 4, 30, 12, 0} << true << 12 << "2016-05-01" << "00:00:00";
        QTest::newRow("-12 same day") << true << QList<int>{2016, 4, 30, 12, 0} << true << -12 << "2016-04-30" << "00:00:00";
        QTest::newRow("-1 into common February") << true << QList<int>{2017, 3, 1, 0, 0} << true << -1 << "2017-02-28" << "23:00:00";
        QTest::newRow("-1 into a 30-day month") << true << QList<int>{2016, 5, 1, 0, 0} << true << -1 << "2016-04-30" << "23:00:00";
        QTest::newRow("+1 out of a 31-day month") << true << QList<int>{2016, 1, 31, 23, 0} << true << 1 << "2016-02-01" << "00:00:00";
        QTest::newRow("+1 within a 31-day month") << true << QList<int>{2016, 7, 30, 23, 0} << true << 1 << "2016-07-31" << "00:00:00";
        QTest::newRow("-1 into a 31-day month") << true << QList<int>{2016, 8, 1, 0, 0} << true << -1 << "2016-07-31" << "23:00:00";
        QTest::newRow("option off") << true << QList<int>{2016, 12, 31, 23, 10} << false << 2 << "2016-12-31" << "23:10:00";
        QTest::newRow("short layout stays UTC") << false << QList<int>{2016, 12, 31, 23, 10} << true << 2 << "2016-12-31" << "23:10:00";
    }
    void timezone()
    {
        QFETCH(bool, isLong);
        QFETCH(QList<int>, stamp);
        QFETCH(bool, on);
        QFETCH(int, offset);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // Byte 1 is (year − 2015) << 4 | month, so 2016-12 gives 0x1C, and bytes 2 to 5 take day,
        // hour, minute and zero seconds. Years before 2015 cannot be written, so the step into
        // 2014 starts from 2015-01-01.
        QByteArray b = bytes(isLong ? kLong : kShort,
                             {{1, ((stamp[0] - 2015) << 4) | stamp[1]}, {2, stamp[2]}, {3, stamp[3]},
                              {4, stamp[4]}, {5, 0}});
        ExportOptions o;
        o.dateYmd = true;
        o.timezoneOn = on;
        o.timezoneHours = offset;
        LogRecord r;
        decode_record(isLong ? RecordLayout::Long : RecordLayout::Short, data(b), false, false, o, r);
        QCOMPARE(r.date.toString(), date);
        QCOMPARE(r.time.toString(), time);
        // GPX keeps the record's own UTC stamp.
        QCOMPARE(r.utcTime.toString(), QStringLiteral("%1:%2:00").arg(stamp[3], 2, 10, QLatin1Char('0')).arg(stamp[4], 2, 10, QLatin1Char('0')));
    }

    // 2000 is leap and 2100 is not. monthLength takes a two-digit year, and for month 13 the test
    // expects 30.
    void leapYears()
    {
        QCOMPARE(is_leap_year(2016), 1);
        QCOMPARE(is_leap_year(2015), 0);
        QCOMPARE(is_leap_year(2000), 1);
        QCOMPARE(is_leap_year(2100), 0);
        QCOMPARE(monthLength(2, 16), 29);
        QCOMPARE(monthLength(2, 17), 28);
        QCOMPARE(monthLength(13, 16), 30);
    }

    // The Setup values are read again for every record: a change during a
    // download shows from the next record on.
    void optionsReadPerRecord()
    {
        // liveExportOptions reads the preferences at each addRecord. The first two records
        // therefore use the defaults: month/day/year, UTC, no correction.
        Preferences prefs;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ExportContext c;
        c.layout = RecordLayout::Long;
        RecordExporter e(ExportFormat::Txt, &out, c, liveExportOptions(prefs));
        // 0x1C, 31, 23 place the fix at 2016-12-31 23:15, so a +2 hour shift moves it into 2017.
        const QByteArray rec = bytes(kLong, {{1, 0x1C}, {2, 31}, {3, 23}});
        // The status record is expected as a line with empty fix columns and its status text,
        // dated by kLong's own stamp bytes.
        const QByteArray status = bytes(kLong, {{6, 200}, {7, 201}, {8, 202}, {9, 'B'}, {10, 'V'}, {11, 200}});
        e.addRecord(data(rec));
        e.addRecord(data(status));
        prefs.model().select("Opt_Date", 1);
        prefs.model().setText("Temp_corr", "1.5");
        prefs.model().setChecked("Check_Timezone", true);
        prefs.model().setText("Text_Timezone", "2");
        // After the changes, the same fix reads 2017-01-01 01:15:00 with temperature 21 + 1.5 =
        // 22.5.
        e.addRecord(data(rec));
        // With Opt_Data at 0, the next status record gives no line, so only three lines are
        // expected.
        prefs.model().select("Opt_Data", 0);
        e.addRecord(data(status));
        QVERIFY(e.flush());
        // Lines end in CR LF. The status line keeps month/day/year because it was written before
        // the change.
        QCOMPARE(out.data(),
                 QByteArray("12/31/2016, 23:15:00, 48.1383417, 11.5, 542, 7, 1.2, 2.1, 21, 18.52, 35, 38, 44\r\n"
                            "03/07/2016, 10:15:00, , , , , , , , , , , , Battery Voltage =  3.92V\r\n"
                            "2017-01-01, 01:15:00, 48.1383417, 11.5, 542, 7, 1.2, 2.1, 22.5, 18.52, 35, 38, 44\r\n"));
    }

    void optionsFromPreferences()
    {
        Preferences prefs;
        // Defaults are a comma separator, status info on, month/day/year, no time zone and no
        // temperature correction.
        ExportOptions d = exportOptionsFrom(prefs);
        QVERIFY(!d.semicolon && d.statusInfo && !d.dateYmd && !d.timezoneOn);
        QCOMPARE(d.temperatureCorrection, 0.0);
        prefs.model().select("Opt_Sepa", 1);
        // Only the leading number of "-2.5abc" is expected to count.
        prefs.model().setText("Temp_corr", "-2.5abc");
        // −15 hours is expected to come out as −12.
        prefs.model().setText("Text_Timezone", "-15");
        const ExportOptions o = exportOptionsFrom(prefs);
        QCOMPARE(o.fieldSeparator(), ';');
        QCOMPARE(o.temperatureCorrection, -2.5);
        QCOMPARE(o.timezoneHours, -12);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestRecordFields)
#include "tst_records_fields.moc"
