/*
 * Checks the text and number helpers against fixed inputs: reading a number from the start of a
 * string, rounding a double half to even into a 64-bit integer, an XOR checksum over a string, and
 * a four-digit hexadecimal address. The slots are independent, and leading runs once for each row
 * of leading_data.
 */
#include "common/textnum.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace trovik;

class TestTextNum : public QObject
{
    Q_OBJECT
private slots:
    void leading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("numeric");
        // leadingNumber gives 0 when no number leads, so startsWithNumber is what tells a real 0
        // from none.
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("word") << "abc" << 0.0 << false;
        QTest::newRow("int") << "15" << 15.0 << true;
        QTest::newRow("blanks and tail") << "  12abc" << 12.0 << true;
        QTest::newRow("negative decimal") << "-1.5x" << -1.5 << true;
        QTest::newRow("bare point") << ".25" << 0.25 << true;
        QTest::newRow("exponent") << "1e3" << 1000.0 << true;
        // The incomplete exponent is dropped rather than failing the whole number.
        QTest::newRow("broken exponent") << "2e" << 2.0 << true;
        QTest::newRow("sign only") << "-" << 0.0 << false;
        QTest::newRow("comma is not a point") << "3,5" << 3.0 << true;
    }
    void leading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, numeric);
        QCOMPARE(leadingNumber(text), value);
        QCOMPARE(startsWithNumber(text), numeric);
    }
    void roundEven()
    {
        QCOMPARE(roundHalfEven(0.5), 0);
        QCOMPARE(roundHalfEven(1.5), 2);
        // Halfway cases go to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2, -2.5 to -2), while
        // 2.6 rounds as usual.
        QCOMPARE(roundHalfEven(2.5), 2);
        QCOMPARE(roundHalfEven(-2.5), -2);
        QCOMPARE(roundHalfEven(2.6), 3);
    }
    void roundBeyondRange()
    {
        // Numbers from files and replies can be anything; they saturate.
        QCOMPARE(roundHalfEven(1e308), std::numeric_limits<qint64>::max());
        QCOMPARE(roundHalfEven(-9.86e89), std::numeric_limits<qint64>::min());
        QCOMPARE(roundHalfEven(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
        // NaN maps to 0.
        QCOMPARE(roundHalfEven(std::nan("")), qint64(0));
        QCOMPARE(roundHalfEven(-9223372036854775808.0), std::numeric_limits<qint64>::min());
        // 9007199254740993 is no double: the literal becomes 2^53, which rounds to itself.
        QCOMPARE(roundHalfEven(9007199254740993.0), qint64(9007199254740992)); // the nearest double
    }
    void crcAndAddress()
    {
        // 0x61 ^ 0x62 = 0x03, and 0x03 ^ 0x63 = 0x60. An empty string gives 0.
        QCOMPARE(xor_crc("abc"), 0x60);
        QCOMPARE(xor_crc(""), 0);
        QCOMPARE(hexAddress(0x10A0), QString("10A0"));
        // Upper-case digits, zero-padded to four.
        QCOMPARE(hexAddress(0x20), QString("0020"));
    }
};

QTEST_GUILESS_MAIN(TestTextNum)
#include "tst_textnum.moc"
