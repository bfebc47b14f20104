/*
 * Checks how logger page replies are scanned and parsed, and how the download plan, last page and
 * file prefix follow from device values. The helpers build page replies. Each record is "<", its
 * data bytes, an optional xor_crc check byte and ">", followed by "XX" and optional noise. The
 * page ends with "\r\nTRDY\r\n". Each _data slot fills rows that the slot of the same name without
 * _data reads back with QFETCH, so the two must keep the same column names and types.
 */
#include "common/textnum.h"
#include "retrieval/downloadplan.h"
#include "retrieval/pagescanner.h"

#include <QtTest>

using namespace trovik;

namespace {

// Data bytes of record i of a test page: a plausible fix, each record distinct.
QByteArray recordData(int i, int length)
{
    // Byte k of record i is (i·31 + k·7 + 1) masked to 7 bits. Record 0 starts 1, 8, 15 and record
    // 1 starts 32, 39, 46, so every record differs and every byte stays below 0x80.
    QByteArray d(length, char(0));
    for (int k = 0; k < length; ++k)
        d[k] = char((i * 31 + k * 7 + 1) & 0x7F);
    return d;
}

// For 19 data bytes the framed text is 22 bytes long, or 21 without the check. The check byte
// therefore sits at index 20, which the offsets in the data rows rely on.
QByteArray framed(const QByteArray &data, bool check = true)
{
    QByteArray r = "<" + data;
    if (check)
        r += char(xor_crc(data));
    return r + ">";
}

// With the 5-byte preamble "0007:" and 19-byte records, each record plus its "XX" takes 24 bytes,
// so record n starts at 5 + 24·n.
QByteArray page(const QByteArray &preamble, const QList<QByteArray> &records, bool check = true,
               const QByteArray &between = {})
{
    QByteArray r = preamble;
    for (const QByteArray &d : records)
        r += framed(d, check) + "XX" + between;
    return r + "\r\nTRDY\r\n";
}

QList<QByteArray> records(int count, int length)
{
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list << recordData(i, length);
    return list;
}

} // namespace

class TestPageScanner : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a reply, the record length, and the count countPageRecords must return. The
    // count is -1 where a record is malformed. The row also says whether pageReplyAccepted takes
    // the reply for address "0007".
    void pageReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");

        const QList<QByteArray> short13 = records(13, 19);
        const QList<QByteArray> long11 = records(11, 23);
        QTest::newRow("13 short records") << page("0007:", short13) << 19 << 13 << true;
        QTest::newRow("11 long records") << page("0007:", long11) << 23 << 11 << true;
        // A page must hold exactly its records per page: 12 or 14 records are still counted but
        // refused. The 14th record is a copy of record 0.
        QTest::newRow("12 of 13") << page("0007:", short13.mid(0, 12)) << 19 << 12 << false;
        QTest::newRow("14 of 13") << page("0007:", short13 + records(1, 19)) << 19 << 14 << false;
        // An earlier terminator, extra text around the address and the noise bytes "\x01 " after
        // every "XX" still give 13 accepted records.
        QTest::newRow("another logger's preamble and line noise")
            << page("\r\nTRDY\r\nPAGE 0007 follows:", short13, true, "\x01 ") << 19 << 13 << true;
        // Address 0008 where 0007 is asked for: the records still count, but the reply is refused.
        QTest::newRow("address missing") << page("0008:", short13) << 19 << 13 << false;

        QByteArray bad = page("0007:", short13);
        // 5 preamble bytes plus 4 records of 24 bytes reach record 4. Its "<" and 19 data bytes
        // then put its check byte at offset 20.
        const int at = 5 + 4 * 24 + 20; // record 4's check byte
        // Flipping one bit breaks the check, and the whole count becomes -1 rather than a partial
        // count.
        bad[at] = char(bad[at] ^ 0x01);
        QTest::newRow("one wrong check byte") << bad << 19 << -1 << false;

        // Every byte value may be data: "<" and ">" inside a record count as data.
        QList<QByteArray> marks = short13;
        marks[3] = QByteArray(19, '>');
        marks[4] = QByteArray(19, '<');
        // ">XX<>XX" is 7 bytes, padded with twelve 'X' to 19. The record therefore holds the end
        // marker and a new start marker as data.
        marks[5] = QByteArray(">XX<>XX").leftJustified(19, 'X');
        QTest::newRow("markers inside the data") << page("0007:", marks) << 19 << 13 << true;

        // Without check bytes the ">" stands where the check must be.
        QTest::newRow("no check bytes") << page("0007:", short13, false) << 19 << -1 << false;
        // Keeping 5 + 9·24 − 3 bytes leaves records 0 to 7 whole and drops the ">XX" of record 8,
        // so 8 complete records remain.
        QTest::newRow("cut off in record 9") << page("0007:", short13).left(5 + 9 * 24 - 3) << 19 << 8 << false;
        QTest::newRow("empty") << QByteArray() << 19 << 0 << false;
    }
    void pageReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, length);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        QCOMPARE(countPageRecords(reply, length), count);
        // The page size follows the record length: 11 records of 23 bytes, otherwise 13 of 19.
        QCOMPARE(pageReplyAccepted(reply, "0007", length, length == 23 ? 11 : 13), accepted);
    }

    void recordTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<int>("verdict");

        const QByteArray d = recordData(2, 19);
        // Text before the first "<" and the terminator after ">" are allowed around a good record.
        QTest::newRow("good") << "0003,4:" + framed(d) + "\r\nTRDY\r\n" << true << int(RecordVerdict::Data);
        QByteArray wrong = framed(d);
        // Index 20 of framed(d) is the check byte for 19 data bytes, and xor with 0x40 makes it
        // wrong.
        wrong[20] = char(wrong[20] ^ 0x40);
        QTest::newRow("wrong check byte") << wrong << true << int(RecordVerdict::Failed);
        QTest::newRow("no <") << d + ">" << true << int(RecordVerdict::Failed);
        QTest::newRow("cut short") << framed(d).left(15) << true << int(RecordVerdict::Failed);
        QTest::newRow("no > after the check") << framed(d).chopped(1) + "X" << true << int(RecordVerdict::Failed);
        // Erased data of 0xFF bytes, or of 0x00 and 0xFF mixed, with a correct check byte gives
        // Empty rather than Data.
        QTest::newRow("erased 0xFF") << framed(QByteArray(19, char(0xFF))) << true << int(RecordVerdict::Empty);
        QTest::newRow("erased mixed 0x00 0xFF")
            << framed(QByteArray(10, char(0)) + QByteArray(9, char(0xFF))) << true << int(RecordVerdict::Empty);
        // With checksum false, ">" must follow the data directly.
        QTest::newRow("software 2.3: > after the data") << framed(d, false) << false << int(RecordVerdict::Data);
        // Here the check byte stands where ">" is expected, so the record fails.
        QTest::newRow("software 2.3: a check byte is one too many") << framed(d) << false << int(RecordVerdict::Failed);
    }
    void recordTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, checksum);
        QFETCH(int, verdict);
        // The buffer is sized for the long layout and zeroed, and only its first 19 bytes are
        // compared.
        quint8 data[23] = {};
        QCOMPARE(int(parseRecordText(text, {19, checksum}, data)), verdict);
        // For Data and Empty, the 19 bytes written must equal the bytes after the first "<" of the
        // text.
        if (verdict != int(RecordVerdict::Failed)) {
            const int start = int(text.indexOf('<')) + 1;
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(data), 19), text.mid(start, 19));
        }
    }

    // The records of an accepted page come out in order, also when a record's
    // data bytes hold the end marker ">XX" themselves.
    void pageRecordsInOrder_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("markerAt");
        QTest::newRow("short layout") << 19 << -1;
        QTest::newRow("long layout") << 23 << -1;
        QTest::newRow(">XX in the data of record 6") << 19 << 6;
        QTest::newRow(">XX at the end of the data") << 23 << 10;
    }
    // nextPageRecordText yields one record text per call and advances pos past it. Every record
    // must parse as Data and equal the bytes it was built from.
    void pageRecordsInOrder()
    {
        QFETCH(int, length);
        QFETCH(int, markerAt);
        const int per = length == 23 ? 11 : 13;
        QList<QByteArray> list = records(per, length);
        if (markerAt >= 0)
            list[markerAt].replace(length - 3, 3, ">XX");
        const QByteArray reply = page("0042:", list);
        QVERIFY(pageReplyAccepted(reply, "0042", length, per));
        qsizetype pos = 0;
        for (int r = 0; r < per; ++r) {
            QByteArrayView text;
            QVERIFY(nextPageRecordText(reply, pos, {length, true}, text));
            quint8 data[23] = {};
            QCOMPARE(parseRecordText(text, {length, true}, data), RecordVerdict::Data);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(data), length), list[r]);
        }
        QByteArrayView rest;
        // After the last record one more call must return false and leave pos where the last
        // record ended.
        const qsizetype end = pos;
        QVERIFY(!nextPageRecordText(reply, pos, {length, true}, rest));
        QCOMPARE(pos, end);
    }

    // From 3.0 on a check byte is present, and from 6.0 on records are long: 23 bytes, 11 per
    // page. Bit 3 (0x08) of byte 11 gives temperature from 2.4 on. Bit 4 (0x10) gives speed from
    // 3.0 on, as the 2.4 and 3.5 rows show.
    void runValues_data()
    {
        QTest::addColumn<QString>("sw");
        QTest::addColumn<int>("byte11");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<bool>("temperature");
        QTest::addColumn<bool>("speed");
        QTest::newRow("2.3 ignores both bits") << "2.3" << 0x18 << false << 19 << 13 << false << false;
        QTest::newRow("2.4 temperature only") << "2.4" << 0x18 << false << 19 << 13 << true << false;
        QTest::newRow("2.9 bit 3 clear") << "2.9" << 0x10 << false << 19 << 13 << false << false;
        QTest::newRow("3.0 check byte, both") << "3.0" << 0x18 << true << 19 << 13 << true << true;
        QTest::newRow("3.5 speed only") << "3.5" << 0x10 << true << 19 << 13 << false << true;
        QTest::newRow("5.9") << "5.9" << 0x00 << true << 19 << 13 << false << false;
        QTest::newRow("6.0 long records") << "6.0" << 0x00 << true << 23 << 11 << false << false;
        QTest::newRow("6.2 long records") << "6.2" << 0x18 << true << 23 << 11 << true << true;
        // "3.10" is expected to get the same plan as 3.0 to 5.9: a check byte and short records.
        QTest::newRow("3.10 compares as text") << "3.10" << 0x00 << true << 19 << 13 << false << false;
    }
    void runValues()
    {
        QFETCH(QString, sw);
        QFETCH(int, byte11);
        QFETCH(bool, checksum);
        QFETCH(int, length);
        QFETCH(int, perPage);
        QFETCH(bool, temperature);
        QFETCH(bool, speed);
        const DownloadPlan p = DownloadPlan::forDevice(sw, quint8(byte11));
        QCOMPARE(p.checksum_present, checksum);
        QCOMPARE(p.record_length, length);
        QCOMPARE(p.records_per_page, perPage);
        QCOMPARE(p.temperature_logged, temperature);
        QCOMPARE(p.speed_logged, speed);
    }

    // A total of 0 means unknown, and then 8191 is expected whether or not only used pages are
    // wanted. With a known total, usedOnly picks the used count 10 over the total 4096.
    void lastPage_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("usedOnly");
        QTest::addColumn<int>("last");
        QTest::newRow("all pages") << 10 << 4096 << false << 4096;
        QTest::newRow("used pages") << 10 << 4096 << true << 10;
        QTest::newRow("unknown total") << 10 << 0 << false << 8191;
        QTest::newRow("unknown total, used wanted") << 10 << 0 << true << 8191;
    }
    void lastPage()
    {
        QFETCH(int, used);
        QFETCH(int, total);
        QFETCH(bool, usedOnly);
        QFETCH(int, last);
        QCOMPARE(lastDownloadPage(used, total, usedOnly), last);
    }

    // The prefix joins serial, name and the date as yymmdd with '_', and serial and name are each
    // optional. Control bytes are dropped from the name, and '/', '\\' and ':' become '_', so no
    // folder path can form.
    void filePrefix_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("withName");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("both") << QByteArray("Dog") << true << true << "1041_Dog_161207";
        QTest::newRow("serial") << QByteArray("Dog") << true << false << "1041_161207";
        QTest::newRow("name") << QByteArray("Dog") << false << true << "Dog_161207";
        QTest::newRow("date only") << QByteArray("Dog") << false << false << "161207";
        QTest::newRow("control bytes left out") << QByteArray("D\x01o\x1Bg") << false << true << "Dog_161207";
        QTest::newRow("no folders from the logger")
            << QByteArray("../x/..\\y:z") << false << true << ".._x_.._y_z_161207";
    }
    void filePrefix()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, serial);
        QFETCH(bool, withName);
        QFETCH(QString, prefix);
        // The block starts zeroed. Bytes 5 and 6 give the serial 4·256 + 17 = 1041, and the name
        // starts at byte 21.
        SettingsImage::Block a{};
        a[5] = 0x04; // 1041
        a[6] = 0x11;
        for (int i = 0; i < name.size(); ++i)
            a[21 + i] = quint8(name[i]);
        QCOMPARE(downloadFilePrefix(a, serial, withName, QDate(2016, 12, 7)), prefix);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestPageScanner)
#include "tst_page_scanner.moc"
