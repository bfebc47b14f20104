/*
 * Tests the model's functions on fixed inputs. TTF_s is checked against a table of ages by
 * conditions 0 to 3, with and without the 3D lock. A custom TTF must pass through unchanged. The
 * duration text must truncate to whole minutes, the text formatters must round and sign their
 * values as shown, and capacityAccepted must accept 50 to 20000 mAh inclusive.
 */
#include "simulator/batterymodel.h"

#include <QtTest>

using namespace trovik;

// The battery model's pure functions: TTF curve, run-time text, result texts.
class TestSimModel : public QObject
{
    Q_OBJECT
private slots:
    void ttfTable_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("condition");
        QTest::addColumn<double>("ttf3d"); // with a 3D lock required
        const int ages[] = {36000, 60, 0};
        // The values are rounded to three decimals, which is why ttfTable compares within 0.0006.
        // At age 0 the TTF is 0 for conditions 0 to 2 and 30 for condition 3.
        const double expected[3][4] = {{30.422, 33.464, 31.123, 92.246},
                                       {7.320, 8.052, 11.048, 52.097},
                                       {0, 0, 0, 30}};
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 4; ++c)
                QTest::addRow("age %d condition %d", ages[a], c) << ages[a] << c << expected[a][c];
    }
    void ttfTable()
    {
        QFETCH(int, age);
        QFETCH(int, condition);
        QFETCH(double, ttf3d);
        // 99 is passed as the custom value. The table shows it has no effect for these conditions.
        QVERIFY(qAbs(TTF_s(age, condition, true, 99) - ttf3d) < 0.0006);
        // Without the 3D lock every modelled TTF is 5 % shorter.
        QCOMPARE(TTF_s(age, condition, false, 99), TTF_s(age, condition, true, 99) * 0.95);
    }

    void customTtf_data()
    {
        QTest::addColumn<double>("custom");
        QTest::newRow("ten") << 10.0;
        QTest::newRow("seventy") << 70.0;
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -5.0;
        QTest::newRow("fraction") << 12.5;
    }
    void customTtf()
    {
        QFETCH(double, custom);
        // The user's value as it stands, whatever the age, never scaled.
        for (int age : {0, 60, 36000}) {
            QCOMPARE(TTF_s(age, BatteryModel::Custom, true, custom), custom);
            QCOMPARE(TTF_s(age, BatteryModel::Custom, false, custom), custom);
        }
    }

    void dhms_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0 days, 0 hours, 0 minutes";
        QTest::newRow("59 s") << 59 << "0 days, 0 hours, 0 minutes";
        QTest::newRow("one minute") << 60 << "0 days, 0 hours, 1 minutes";
        QTest::newRow("one hour") << 3600 << "0 days, 1 hours, 0 minutes";
        QTest::newRow("one of each") << 86400 + 3600 + 60 + 1 << "1 days, 1 hours, 1 minutes";
        QTest::newRow("just under a day") << 86399 << "0 days, 23 hours, 59 minutes";
        QTest::newRow("a year") << 365 * 86400 << "365 days, 0 hours, 0 minutes";
        // Leftover seconds are dropped rather than rounded: 59 s shows 0 minutes. 2147483647 s is
        // 24855 days, 3 hours and 14 minutes.
        QTest::newRow("32-bit max") << 2147483647 << "24855 days, 3 hours, 14 minutes";
    }
    void dhms()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(uptimeToDHMS(seconds), text);
        // simTimeText is the same text with "Time: " in front.
        QCOMPARE(simTimeText(seconds), QStringLiteral("Time: ") + text);
    }

    void resultTexts()
    {
        QCOMPARE(simCapacityText(1234.6), QStringLiteral("Capacity remaining:  1235 mAh"));
        QCOMPARE(simCapacityText(22.49), QStringLiteral("Capacity remaining:  22 mAh"));
        // Values are rounded to the nearest whole number. A non-negative value gets a space where
        // a negative value gets its minus sign.
        QCOMPARE(simCapacityText(-3.7), QStringLiteral("Capacity remaining: -4 mAh"));
        // A run closed early ends a hair below zero: no "-0".
        QCOMPARE(simCapacityText(-0.000085), QStringLiteral("Capacity remaining:  0 mAh"));
        QCOMPARE(simPositionsText(0), QStringLiteral("Positions:  0"));
        QCOMPARE(simPositionsText(12345), QStringLiteral("Positions:  12345"));
        QCOMPARE(simTtfText(30.4, false), QStringLiteral("TTF:  30s"));
        QCOMPARE(simTtfText(30.433, true), QStringLiteral("TTF:  30s, Cold Start"));
        QCOMPARE(simTtfText(-2, false), QStringLiteral("TTF: -2s"));
        // Halves go to the even neighbour.
        QCOMPARE(simTtfText(12.5, false), QStringLiteral("TTF:  12s"));
        // -2.5 rounds to -2, the even neighbour, just as 12.5 rounds to 12.
        QCOMPARE(simCapacityText(-2.5), QStringLiteral("Capacity remaining: -2 mAh"));
        // A custom TTF beyond any integer type still shows as its whole number.
        QCOMPARE(simTtfText(1e20, false), QStringLiteral("TTF:  100000000000000000000s"));
        QCOMPARE(simTtfText(-1e20, true), QStringLiteral("TTF: -100000000000000000000s, Cold Start"));
    }

    void capacityRange_data()
    {
        QTest::addColumn<double>("capacity");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("50") << 50.0 << true;
        QTest::newRow("20000") << 20000.0 << true;
        QTest::newRow("450") << 450.0 << true;
        QTest::newRow("49.9") << 49.9 << false;
        QTest::newRow("20000.1") << 20000.1 << false;
        // An empty field reads as 0 and is rejected, the same as any value below 50.
        QTest::newRow("empty (0)") << 0.0 << false;
        QTest::newRow("negative") << -450.0 << false;
    }
    void capacityRange()
    {
        QFETCH(double, capacity);
        QFETCH(bool, accepted);
        QCOMPARE(capacityAccepted(capacity), accepted);
    }
};

// Runs the tests without a GUI application. The .moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestSimModel)
#include "tst_sim_model.moc"
