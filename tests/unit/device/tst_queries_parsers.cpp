/*
 * Tests the static parsers and formatters of DeviceQueries on hand-built reply bytes, with no
 * link. It covers the DID identity with its hardware, software, memory and camera fields, the
 * battery voltage text, and the MEM used and total fields with their percentage. It also covers
 * RDTM time fields and their total in seconds, TR memory blocks with their check byte and address
 * echo, xor_crc itself, and the UTC clock fields of the PC side. Helpers build raw byte lists, TR
 * replies with a chosen closing part, and 32-byte ramps whose values show where each byte landed.
 */
#include "common/textnum.h"
#include "device/devicequeries.h"

#include <QTimeZone>
#include <QtTest>

using namespace trovik;

namespace {
// Each int becomes one byte, so payloads and check bytes can be written as numbers, zero included.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// A TR reply: preamble, address, separator, "<", 32 bytes, then the closing part.
QByteArray block(const QByteArray &address, const QByteArray &data, const QByteArray &tail)
{
    // tail is whatever follows the 32 data bytes: a check byte and ">", a lone ">", or anything
    // else a row tests.
    return "READ 0x" + address + ":<" + data + tail + "\r\nTRDY\r\n";
}

// Consecutive distinct bytes, so a shifted or misplaced byte shows in the result.
QByteArray ramp(int start)
{
    QByteArray d;
    for (int i = 0; i < 32; ++i)
        d.append(static_cast<char>(start + i));
    return d;
}
} // namespace

class TestQueriesParsers : public QObject
{
    Q_OBJECT
private slots:
    void deviceId_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        const QByteArray payload = bytes({0x01, 0x00, 0x23, 0x20});
        // The check is 0x0D ^ 0x01 ^ 0x00 ^ 0x23 ^ 0x20 = 0x0F.
        QTest::newRow("check 0x0F") << "ID" + payload + bytes({0x0F}) + "\r\n" << true;
        QTest::newRow("wrong check") << "ID" + payload + bytes({0x0E}) + "\r\n" << false;
        // Text before ID is skipped.
        QTest::newRow("preamble before ID") << "xx ID" + payload + bytes({0x0F}) + "\r\n" << true;
        QTest::newRow("no ID") << QByteArray("NOPE12345\r\n") << false;
        // Too few bytes after ID fail, as does a reply cut right before its check byte.
        QTest::newRow("short buffer") << "ID" + payload.left(3) + "\r" << false;
        QTest::newRow("cut before check byte") << "abcID" + payload << false;
    }
    void deviceId()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        std::array<quint8, 11> id{};
        QCOMPARE(DeviceQueries::parseDeviceId(reply, id), ok);
        if (ok) {
            QCOMPARE(id[0], quint8('I'));
            QCOMPARE(id[1], quint8('D'));
            // 0x01 gives hardware 4.0, 0x23 (35) software 3.5 and 0x20 >> 3 a size of 4. 0x00 &
            // 0x1C is not 4, so this is no camera model.
            QCOMPARE(DeviceQueries::hardwareText(id[2]), QStringLiteral("4.0"));
            QCOMPARE(DeviceQueries::softwareText(id[4]), QStringLiteral("3.5"));
            QCOMPARE(id[5] >> 3, 4);
            QCOMPARE((id[3] & 0x1C) == 4, false);
        }
    }

    void identityTexts()
    {
        QCOMPARE(DeviceQueries::softwareText(35), QStringLiteral("3.5"));
        QCOMPARE(DeviceQueries::softwareText(7), QStringLiteral("7.0"));
        // Software numbers are shown as tens and units: 35 is 3.5, 123 is 12.3, and 7 is 7.0.
        QCOMPARE(DeviceQueries::softwareText(123), QStringLiteral("12.3"));
        QCOMPARE(DeviceQueries::hardwareText(0x02), QStringLiteral("5.0"));
        // 0xE2 gives the same text as 0x02, so its high bits play no part.
        QCOMPARE(DeviceQueries::hardwareText(0xE2), QStringLiteral("5.0"));
    }

    void voltage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        // The rows fit 255 counting as 5 V, with the result cut to one decimal. 200 gives 3.92,
        // shown as 3.9; 99 gives 1.94, shown as 1.9; 204 gives exactly 4, shown with no decimal.
        QTest::newRow("Bat:200") << QByteArray("Bat:200\r\n") << "3.9";
        QTest::newRow("Bat:255") << QByteArray("Bat:255\r\n") << "5";
        QTest::newRow("Bat:204 is 4") << QByteArray("Bat:204\r\n") << "4";
        QTest::newRow("Bat:000") << QByteArray("Bat:000\r\n") << "0";
        // Without Bat: the text is "0", not empty.
        QTest::newRow("no keyword") << QByteArray("VOLT 3.9\r\n") << "0";
        QTest::newRow("two digits then line end") << QByteArray("Bat:99\r\n") << "1.9";
    }
    void voltage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QCOMPARE(DeviceQueries::voltageText(reply), text);
    }

    void memory_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("keyword");
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        // Both fields are four hex digits: 0x0010 is 16 and 0x0100 is 256.
        QTest::newRow("6.25") << QByteArray("Mem:0010,0100\r\n") << true << 16 << 256 << "6.25";
        QTest::newRow("empty") << QByteArray("Mem:0000,0100\r\n") << true << 0 << 256 << "0";
        QTest::newRow("full") << QByteArray("Mem:0100,0100\r\n") << true << 256 << 256 << "100";
        // 2/3 is 66.666…, cut to 66.66 rather than rounded to 66.67.
        QTest::newRow("truncated not rounded") << QByteArray("Mem:0002,0003\r\n") << true << 2 << 3 << "66.66";
        QTest::newRow("leading zero") << QByteArray("Mem:0001,0190\r\n") << true << 1 << 400 << "0.25";
        // 1/65535 is about 0.0015 percent, which cuts to 0.
        QTest::newRow("below 0.01") << QByteArray("Mem:0001,FFFF\r\n") << true << 1 << 65535 << "0";
        // 255/1024 is 24.902…, shown as 24.90. Any character may separate the fields, and hex
        // digits may be lower case.
        QTest::newRow("lower-case hex, other separator") << QByteArray("Mem:00ff/0400\r\n") << true << 255 << 1024 << "24.90";
        // A zero total gives "-".
        QTest::newRow("total 0") << QByteArray("Mem:0010,0000\r\n") << true << 16 << 0 << "-";
        QTest::newRow("no keyword") << QByteArray("MEMORY\r\n") << false << 0 << 0 << "-";
    }
    void memory()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, keyword);
        QFETCH(int, used);
        QFETCH(int, total);
        QFETCH(QString, text);
        qint32 u = 0, t = 0;
        // parseMem reports whether the keyword was found; without it both fields stay 0.
        QCOMPARE(DeviceQueries::parseMem(reply, u, t), keyword);
        QCOMPARE(u, used);
        QCOMPARE(t, total);
        // The percentage text is checked only when the keyword was found.
        if (keyword)
            QCOMPARE(DeviceQueries::memPercentText(u, t), text);
    }

    void rdtm_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<double>("total");
        // 10 years of 31536000 s, 1 month of 2592000 s, 2 days, 3 h, 4 min and 5 s.
        const double example = 10 * 31536000.0 + 2592000 + 2 * 86400 + 3 * 3600 + 4 * 60 + 5;
        QTest::newRow("example") << QByteArray("TIME: 5,4,3,2,1,10a\r\n") << true << example;
        QTest::newRow("with preamble") << QByteArray("RDTM\r\nTIME: 5,4,3,2,1,10a\r\n") << true << example;
        QTest::newRow("no TIME:") << QByteArray("CLOCK 1,2\r\n") << false << 0.0;
        // The trailing "a" is required; without it the reply counts as incomplete.
        QTest::newRow("missing a") << QByteArray("TIME: 5,4,3,2,1,10\r\n") << false << 0.0;
        QTest::newRow("missing comma") << QByteArray("TIME: 5,4,3\r\n") << false << 0.0;
    }
    void rdtm()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, complete);
        QFETCH(double, total);
        RdtmFields f;
        QCOMPARE(DeviceQueries::parseRdtm(reply, f), complete);
        if (complete) {
            QCOMPARE(DeviceQueries::deviceTotal(f), total);
            QCOMPARE(f.hours, 3.0);
            QCOMPARE(f.years, 10);
        }
    }

    void rdtmKeepsEarlierFields()
    {
        RdtmFields f;
        QVERIFY(DeviceQueries::parseRdtm("TIME: 5,4,3,2,1,10a", f));
        // A failed parse is not all-or-nothing: fields read before the cut replace the earlier
        // values, and the rest keep theirs.
        QVERIFY(!DeviceQueries::parseRdtm("TIME: 9,8,7", f));
        QCOMPARE(f.seconds, 9.0);
        QCOMPARE(f.minutes, 8.0);
        QCOMPARE(f.hours, 3.0); // no comma after it: not read
        QCOMPARE(f.day, 2.0);
        QCOMPARE(f.years, 10);
    }

    void memBlock_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        const QByteArray data = ramp(0x20);
        const char check = static_cast<char>(xor_crc(data));
        // 1 means the block was taken, 0 that it was not.
        QTest::newRow("good check byte") << block("1000", data, QByteArray(1, check) + ">") << 1;
        QTest::newRow("wrong check byte") << block("1000", data, QByteArray(1, char(check ^ 1)) + ">") << 0;
        // A lone ">" where the check byte belongs is accepted with no check, whatever the data.
        QTest::newRow("> instead of a check byte") << block("1000", ramp(0x90), ">") << 1;
        // The reply echoes 1020 while 1000 was asked for.
        QTest::newRow("address echo mismatch") << block("1020", data, QByteArray(1, check) + ">") << 0;
        // Without the READ preamble the block is not found.
        QTest::newRow("short preamble") << "0x1000:<" + data + QByteArray(1, check) + ">\r\nTRDY\r\n" << 0;
        QTest::newRow("cut after the data") << "READ 0x1000:<" + data.left(31) + "\r\nTRDY\r\nxxxxxxxxxx" << 0;
        // A check byte equal to ">" is accepted either way.
        QByteArray gt = ramp(0x20);
        // XORing the first byte with check ^ '>' turns the data's XOR into '>'. The tail ">>" is
        // then a matching check byte followed by the closing ">".
        gt[0] = static_cast<char>(gt[0] ^ check ^ '>');
        QTest::newRow("check byte is >") << block("1000", gt, ">>") << 1;
    }
    void memBlock()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        std::array<quint8, 65> b{};
        QCOMPARE(DeviceQueries::parseMemBlock(reply, QStringLiteral("1000"), b), result);
    }

    void memBlockKeepsBytesOnMismatch()
    {
        const QByteArray data = ramp(0x41);
        std::array<quint8, 65> b{};
        // Even on an address mismatch, the data bytes are already in b[1..32], 1-based; only the
        // result says not to use them.
        QCOMPARE(DeviceQueries::parseMemBlock(block("1020", data, ">"), QStringLiteral("1000"), b), 0);
        QCOMPARE(b[1], quint8(0x41));
        QCOMPARE(b[32], quint8(0x41 + 31));
    }

    void xorCrc()
    {
        // 0x61 ^ 0x62 ^ 0x63 = 0x60, and an empty string gives 0.
        QCOMPARE(xor_crc("abc"), 0x60);
        QCOMPARE(xor_crc(""), 0);
    }

    void clock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("delta");
        const QDate d(2024, 7, 3);
        // 10:33:20 UTC: (33 * 60 + 20) / 16 = 125 exactly.
        QTest::newRow("UTC") << QDateTime(d, QTime(10, 33, 20), Qt::UTC) << 9 << 10 << 125 << 0;
        // 8 s: 0.5 slot rounds to 0 (even); 24 s: 1.5 rounds to 2.
        QTest::newRow("half to even down") << QDateTime(d, QTime(5, 0, 8), Qt::UTC) << 9 << 5 << 0 << 0;
        QTest::newRow("half to even up") << QDateTime(d, QTime(5, 0, 24), Qt::UTC) << 9 << 5 << 2 << 0;
        // 01:00 at +2 h is 23:00 UTC on the day before; utc_delta is local hour minus UTC hour, 1
        // - 23 = -22.
        QTest::newRow("local +2") << QDateTime(d, QTime(1, 0, 0), Qt::OffsetFromUTC, 7200) << 9 << 23 << 0 << -22;
        // 22:00 at -5 h is 03:00 UTC the next day, so 22 - 3 = 19. The year stays 9 in both rows.
        QTest::newRow("local -5") << QDateTime(d, QTime(22, 0, 0), Qt::OffsetFromUTC, -18000) << 9 << 3 << 0 << 19;
    }
    void clock()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, year);
        QFETCH(int, hour);
        QFETCH(int, slot);
        QFETCH(int, delta);
        // The year counts from 2015, so 2024 gives 9.
        const UtcClockFields u = DeviceQueries::clockFields(now);
        QCOMPARE(u.year, year);
        QCOMPARE(u.hour, hour);
        QCOMPARE(u.slot16, slot);
        QCOMPARE(u.utc_delta, delta);
        // The total uses 365-day years and 30-day months: 31536000 = 365 × 86400 and 2592000 = 30
        // × 86400.
        QCOMPARE(DeviceQueries::pcTotal(u), qint64(u.year) * 31536000 + qint64(u.month) * 2592000
                     + u.day * 86400 + u.hour * 3600 + u.minute * 60 + u.second);
    }
};

QTEST_GUILESS_MAIN(TestQueriesParsers)
#include "tst_queries_parsers.moc"
