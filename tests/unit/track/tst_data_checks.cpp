// The data checks: every rule just inside and just outside its limit, so
// that a rule turned the wrong way round fails here, and the order rules of
// a track (the last unflagged fix, status records, impossible times).
#include "retrieval/recorddecoder.h"
#include "track/datachecks.h"
#include "track/track.h"

#include <QtTest>

#include <cmath>

using namespace trovik;

namespace {

constexpr qint64 kT0 = 1457344800; // 2016-03-07 10:00:00 UTC
constexpr double kMetresPerDegree = kEarthRadiusMetres * M_PI / 180.0;

// A fix as the decoder gives it; time in seconds after kT0 (within the day).
RecordValues fix(double lat, double lon, qint64 seconds = 0, int satellites = 8, int hdopTenths = 12)
{
    RecordValues v;
    v.layout = RecordLayout::Long;
    v.year = 2016;
    v.month = 3;
    v.day = 7;
    v.hour = int(10 + seconds / 3600);
    v.minute = int(seconds / 60 % 60);
    v.second = int(seconds % 60);
    v.latitudeE4Minutes = qint32(std::llround(std::fabs(lat) * 600000));
    v.longitudeE4Minutes = qint32(std::llround(std::fabs(lon) * 600000));
    v.south = lat < 0;
    v.west = lon < 0;
    v.satellites = satellites;
    v.hdopTenths = hdopTenths;
    return v;
}

RecordValues statusRecord(qint64 seconds)
{
    RecordValues v = fix(0, 0, seconds, 0, 0);
    v.status = true;
    v.code[0] = 'O';
    v.code[1] = 'N';
    return v;
}

// Flags of each record in turn.
QList<quint8> run(const QList<RecordValues> &records, const DataCheckSettings &settings = {})
{
    DataChecker checker(settings);
    QList<quint8> out;
    for (const RecordValues &r : records)
        out << checker.check(r).rules;
    return out;
}

quint8 bit(CheckRule r)
{
    return quint8(1u << unsigned(r));
}

} // namespace

class TestDataChecks : public QObject
{
    Q_OBJECT
private slots:
    // One rule with its default limit; `previous` is the fix before (time
    // rule) and the last unflagged one (speed rule), when there is one.
    void rule_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<double>("prevLat");
        QTest::addColumn<qint64>("prevSeconds");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("satellites");
        QTest::addColumn<int>("hdopTenths");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<double>("measured");

        const int sat = int(CheckRule::Satellites), hdop = int(CheckRule::Hdop), speed = int(CheckRule::Speed),
                  time = int(CheckRule::Time), pos = int(CheckRule::Position);
        QTest::newRow("satellites: 4 is enough") << sat << false << 0.0 << qint64(0) << 48.0 << 11.0 << qint64(0) << 4 << 12 << false << 4.0;
        QTest::newRow("satellites: 3 are too few") << sat << false << 0.0 << qint64(0) << 48.0 << 11.0 << qint64(0) << 3 << 12 << true << 3.0;
        QTest::newRow("hdop: 5.0 is not above") << hdop << false << 0.0 << qint64(0) << 48.0 << 11.0 << qint64(0) << 8 << 50 << false << 5.0;
        QTest::newRow("hdop: 5.1 is above") << hdop << false << 0.0 << qint64(0) << 48.0 << 11.0 << qint64(0) << 8 << 51 << true << 5.1;
        // 10 s after the last unflagged fix, 299 m and 301 m north of it.
        QTest::newRow("speed: 29.9 m/s") << speed << true << 48.0 << qint64(0) << 48.0 + 299 / kMetresPerDegree << 11.0 << qint64(10) << 8 << 12 << false << 29.9;
        QTest::newRow("speed: 30.1 m/s") << speed << true << 48.0 << qint64(0) << 48.0 + 301 / kMetresPerDegree << 11.0 << qint64(10) << 8 << 12 << true << 30.1;
        QTest::newRow("speed: 10 km north in 10 s") << speed << true << 48.0 << qint64(0) << 48.0 + 10000 / kMetresPerDegree << 11.0 << qint64(10) << 8 << 12 << true << 1000.0;
        QTest::newRow("speed: 301 m east in 10 s") << speed << true << 48.0 << qint64(0) << 48.0 << 11.0 + 301 / kMetresPerDegree / std::cos(48 * M_PI / 180) << qint64(10) << 8 << 12 << true << 30.1;
        QTest::newRow("speed: no fix before") << speed << false << 0.0 << qint64(0) << 60.0 << 11.0 << qint64(10) << 8 << 12 << false << 0.0;
        QTest::newRow("time: 1 s after") << time << true << 48.0 << qint64(10) << 48.0 << 11.0 << qint64(11) << 8 << 12 << false << 1.0;
        QTest::newRow("time: the same second") << time << true << 48.0 << qint64(10) << 48.0 << 11.0 << qint64(10) << 8 << 12 << true << 0.0;
        QTest::newRow("time: 1 s before") << time << true << 48.0 << qint64(10) << 48.0 << 11.0 << qint64(9) << 8 << 12 << true << -1.0;
        QTest::newRow("position: latitude 90") << pos << false << 0.0 << qint64(0) << 90.0 << 11.0 << qint64(0) << 8 << 12 << false << 0.0;
        QTest::newRow("position: latitude beyond 90") << pos << false << 0.0 << qint64(0) << -(90.0 + 1 / 600000.0) << 11.0 << qint64(0) << 8 << 12 << true << -(90.0 + 1 / 600000.0);
        QTest::newRow("position: longitude -180") << pos << false << 0.0 << qint64(0) << 48.0 << -180.0 << qint64(0) << 8 << 12 << false << 0.0;
        QTest::newRow("position: longitude beyond 180") << pos << false << 0.0 << qint64(0) << 48.0 << 180.0 + 1 / 600000.0 << qint64(0) << 8 << 12 << true << 180.0 + 1 / 600000.0;
        QTest::newRow("position: 0/0") << pos << false << 0.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 8 << 12 << true << 0.0;
        QTest::newRow("position: next to 0/0") << pos << false << 0.0 << qint64(0) << 0.0 << 1 / 600000.0 << qint64(0) << 8 << 12 << false << 0.0;
    }
    void rule()
    {
        QFETCH(int, rule);
        QFETCH(bool, hasPrevious);
        QFETCH(double, prevLat);
        QFETCH(qint64, prevSeconds);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(qint64, seconds);
        QFETCH(int, satellites);
        QFETCH(int, hdopTenths);
        QFETCH(bool, flagged);
        QFETCH(double, measured);

        CheckHistory h;
        if (hasPrevious) {
            h.previousTime = kT0 + prevSeconds;
            h.hasReference = true;
            h.referenceLat = prevLat;
            h.referenceLon = 11.0;
            h.referenceTime = kT0 + prevSeconds;
        }
        const CheckRuleInfo &info = checkRule(CheckRule(rule));
        QCOMPARE(int(info.rule), rule);
        const RecordValues v = fix(lat, lon, seconds, satellites, hdopTenths);
        QCOMPARE(stampTime(v), kT0 + seconds);
        double value = 0;
        QCOMPARE(info.trips(v, kT0 + seconds, h, info.defaultLimit, &value), flagged);
        // The verdict is the same when no value is asked for.
        QCOMPARE(info.trips(v, kT0 + seconds, h, info.defaultLimit, nullptr), flagged);
        // What a flag carries; a fix within the limit may not be measured at all.
        if (flagged)
            QVERIFY2(std::fabs(value - measured) < 0.01, qPrintable(QString::number(value, 'f', 6)));

        // The checker agrees, and flags with no other rule.
        DataChecker checker{DataCheckSettings()};
        if (hasPrevious)
            checker.check(fix(prevLat, 11.0, prevSeconds));
        const FixFlags f = checker.check(v);
        QCOMPARE(f.has(CheckRule(rule)), flagged);
        QCOMPARE(f.rules, flagged ? bit(CheckRule(rule)) : quint8(0));
        if (flagged)
            QVERIFY(std::fabs(f.value(CheckRule(rule)) - measured) < 0.01);
    }

    // The defaults are those Setup starts with and the help texts name.
    void defaults()
    {
        const DataCheckSettings d;
        QVERIFY(d.any());
        for (const CheckRuleInfo &r : checkRules())
            QVERIFY(d.isOn(r.rule));
        QCOMPARE(d.limitOf(CheckRule::Satellites), 4.0);
        QCOMPARE(d.limitOf(CheckRule::Hdop), 5.0);
        QCOMPARE(d.limitOf(CheckRule::Speed), 30.0);
        QVERIFY(!DataCheckSettings::none().any());
    }

    // A spike is measured from the last fix no rule flagged: the fix after it
    // is not flagged for coming back.
    void spikeFlagsOnlyItself()
    {
        const QList<quint8> f = run({fix(48, 11, 0), fix(48.001, 11, 60), fix(48.5, 11, 120), fix(48.002, 11, 180),
                                     fix(48.003, 11, 240)});
        QCOMPARE(f, (QList<quint8>{0, 0, bit(CheckRule::Speed), 0, 0}));
    }

    // A weak fix is no reference either: the speed is taken from the one before it.
    void flaggedFixIsNoReference()
    {
        // The weak fix lies 2.2 km off (22 m/s from the first); the next one
        // would be 220 m/s from it, but is 0.1 m/s from the first.
        const QList<quint8> f = run({fix(48, 11, 0), fix(48.02, 11, 100, 2), fix(48.0001, 11, 110)});
        QCOMPARE(f, (QList<quint8>{0, bit(CheckRule::Satellites), 0}));
    }

    // Status records and fixes whose stamp names no moment are never flagged
    // and are no previous fix to the time rule.
    void statusAndImpossibleTimes()
    {
        RecordValues april31 = fix(0, 0, 0, 0, 99);
        april31.month = 4;
        april31.day = 31;
        QCOMPARE(stampTime(april31), kNoTime);
        const QList<quint8> f = run({fix(48, 11, 10), statusRecord(5), april31, fix(48, 11, 20)});
        QCOMPARE(f, (QList<quint8>{0, 0, 0, 0}));
    }

    // A position that is none implies no speed: only the position rule flags it.
    void noPositionNoSpeed()
    {
        const QList<quint8> f = run({fix(48, 11, 0), fix(0, 0, 60), fix(48, 11, 120)});
        QCOMPARE(f, (QList<quint8>{0, bit(CheckRule::Position), 0}));
    }

    // Rules off flag nothing; a limit changes where a rule starts.
    void settings()
    {
        const QList<RecordValues> track{fix(48, 11, 0, 3, 60), fix(0, 0, 0)};
        QCOMPARE(run(track, DataCheckSettings::none()), (QList<quint8>{0, 0}));
        DataCheckSettings onlyTime = DataCheckSettings::none();
        onlyTime.on[size_t(CheckRule::Time)] = true;
        QCOMPARE(run(track, onlyTime), (QList<quint8>{0, bit(CheckRule::Time)}));
        DataCheckSettings lenient;
        lenient.limit[size_t(CheckRule::Satellites)] = 3;
        lenient.limit[size_t(CheckRule::Hdop)] = 6;
        QCOMPARE(run(track, lenient),
                 (QList<quint8>{0, quint8(bit(CheckRule::Time) | bit(CheckRule::Position))}));
    }

    void counts()
    {
        DataChecker checker{DataCheckSettings()};
        for (const RecordValues &r : {fix(48, 11, 0), fix(48, 11, 0, 2, 90), fix(0, 0, 10), statusRecord(20)})
            checker.check(r);
        const CheckCounts &c = checker.counts();
        QCOMPARE(c.fixes, qint64(3));
        QCOMPARE(c.flagged, qint64(2));
        QCOMPARE(c.of(CheckRule::Satellites), qint64(1));
        QCOMPARE(c.of(CheckRule::Hdop), qint64(1));
        QCOMPARE(c.of(CheckRule::Time), qint64(1));
        QCOMPARE(c.of(CheckRule::Position), qint64(1));
        QCOMPARE(c.of(CheckRule::Speed), qint64(0));
        QCOMPARE(c.textLines(DataCheckSettings()),
                 (QStringList{"Fewer than 4 satellites: 1", "HDOP above 5: 1", "Speed above 30 m/s: 0",
                              "Time not after the previous fix: 1", "Position 0/0 or out of range: 1"}));
    }

    void validLimits_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("valid");
        QTest::newRow("satellites 0") << int(CheckRule::Satellites) << 0.0 << true;
        QTest::newRow("satellites 63") << int(CheckRule::Satellites) << 63.0 << true;
        QTest::newRow("satellites 64") << int(CheckRule::Satellites) << 64.0 << false;
        QTest::newRow("satellites 3.5") << int(CheckRule::Satellites) << 3.5 << false;
        QTest::newRow("satellites -1") << int(CheckRule::Satellites) << -1.0 << false;
        QTest::newRow("hdop 0") << int(CheckRule::Hdop) << 0.0 << true;
        QTest::newRow("hdop -0.1") << int(CheckRule::Hdop) << -0.1 << false;
        QTest::newRow("speed 0.5") << int(CheckRule::Speed) << 0.5 << true;
        QTest::newRow("speed 0") << int(CheckRule::Speed) << 0.0 << false;
        QTest::newRow("speed inf") << int(CheckRule::Speed) << qInf() << false;
    }
    void validLimits()
    {
        QFETCH(int, rule);
        QFETCH(double, limit);
        QFETCH(bool, valid);
        QCOMPARE(validCheckLimit(CheckRule(rule), limit), valid);
    }
};

QTEST_GUILESS_MAIN(TestDataChecks)
#include "tst_data_checks.moc"
