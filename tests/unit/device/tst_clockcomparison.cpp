// The clock comparison of "Check T" as a moment: the logger's RDTM fields
// (years since 2015) against the computer's UTC time.
#include "device/clockcomparison.h"

#include <QtTest>

using trovik::ClockComparison;
using trovik::RdtmFields;

// Registers RdtmFields with Qt's meta-type system so that QTest data columns and QFETCH can carry
// it.
Q_DECLARE_METATYPE(RdtmFields)

class TestClockComparison : public QObject
{
    Q_OBJECT
private slots:
    void deviceTimeAndDifference_data()
    {
        QTest::addColumn<RdtmFields>("fields");
        QTest::addColumn<bool>("hoursOnly");
        QTest::addColumn<QString>("device");  // ISO 8601; empty: no valid time
        QTest::addColumn<qint64>("difference"); // device minus computer, 2026-12-13T08:20:24Z
        // seconds, minutes, hours, day, month, years since 2015
        QTest::newRow("a second behind") << RdtmFields{23, 20, 8, 13, 12, 11} << false << "2026-12-13T08:20:23Z" << qint64(-1);
        // From 2026-12-13T08:20:24 to 2027-01-01T00:00:04 is 18 days, 15 h, 39 min and 40 s. That
        // is 1555200 + 54000 + 2340 + 40 = 1611580 seconds.
        QTest::newRow("ahead across midnight and a year")
            << RdtmFields{4, 0, 0, 1, 1, 12} << false << "2027-01-01T00:00:04Z" << qint64(1611580);
        // A years field of 0 maps to 2015 itself, so the logger is behind by the whole span back
        // to the start of 2015.
        QTest::newRow("years count from 2015") << RdtmFields{0, 0, 0, 1, 1, 0} << false << "2015-01-01T00:00:00Z"
                                              << qint64(-377079624);
        QTest::newRow("29 February of a leap year") << RdtmFields{0, 0, 12, 29, 2, 13} << false
                                                    << "2028-02-29T12:00:00Z" << qint64(38288376);
        // Rows with an impossible date, an hour of 24, a non-whole field or all fields zero expect
        // an invalid time: an empty ISO text and no difference.
        QTest::newRow("31 April") << RdtmFields{0, 0, 0, 31, 4, 11} << false << QString() << qint64(0);
        QTest::newRow("month 13") << RdtmFields{0, 0, 0, 1, 13, 11} << false << QString() << qint64(0);
        QTest::newRow("hour 24") << RdtmFields{0, 0, 24, 1, 1, 11} << false << QString() << qint64(0);
        QTest::newRow("a fraction") << RdtmFields{1.5, 0, 0, 1, 1, 11} << false << QString() << qint64(0);
        // All zero means day 0 and month 0, which no date has.
        QTest::newRow("all zero") << RdtmFields{} << false << QString() << qint64(0);
        // Software below 3.1: the hour counts, the rest of the reply does not.
        QTest::newRow("hours only") << RdtmFields{125, 99, 7, 13, 12, 11} << true << "2026-12-13T07:00:00Z"
                                    << qint64(-3600);
    }
    // The hours-only row expects -3600 rather than the -4824 s between 07:00:00 and 08:20:24, so
    // in that mode only whole hours are compared.
    void deviceTimeAndDifference()
    {
        QFETCH(RdtmFields, fields);
        QFETCH(bool, hoursOnly);
        QFETCH(QString, device);
        QFETCH(qint64, difference);
        // The comparison is built by hand with a fixed computer time, so every row's difference is
        // measured from 2026-12-13T08:20:24Z.
        ClockComparison c;
        c.made = true;
        c.device = fields;
        c.hoursOnly = hoursOnly;
        c.computer = QDateTime(QDate(2026, 12, 13), QTime(8, 20, 24), Qt::UTC);
        // An invalid QDateTime prints as an empty ISO string, which is what an empty device column
        // expects.
        QCOMPARE(c.deviceTime().toString(Qt::ISODate), device);
        // A difference exists exactly when the device time is valid, and it is dereferenced only
        // then.
        QCOMPARE(c.difference().has_value(), !device.isEmpty());
        if (!device.isEmpty())
            QCOMPARE(*c.difference(), difference);
    }
};


// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestClockComparison)
#include "tst_clockcomparison.moc"
