// The settings as values: the blocks a logger holds decode to LoggerSettings
// and encode back to the same bytes, and the editor's table shows and reads
// every field, with the field rules running as the values arrive.
#include "operations/settingsform.h"
#include "settings/loggersettings.h"
#include "settingsfixture.h"
#include "fakes/settingssnapshot.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using trovik::test::SettingsFixture;
using Block = SettingsImage::Block;
using Slot = LoggerSettings::Slot;

Q_DECLARE_METATYPE(trovik::SettingsImage::Block)

namespace {

struct Blocks {
    Block a{};
    Block b{};
};

// Blocks A and B as the virtual logger holds them from the factory.
Blocks factory(int software, bool camera)
{
    emu::LoggerConfig config;
    config.softwareVersion = software;
    config.camera = camera;
    const emu::VirtualLogger logger(config);
    Blocks out;
    const QByteArray a = logger.memory(0x1000, 64);
    const QByteArray b = logger.memory(0x1080, 64);
    for (int i = 1; i <= 64; ++i) {
        out.a[i] = quint8(a[i - 1]);
        out.b[i] = quint8(b[i - 1]);
    }
    return out;
}

void put16(Block &b, int at, int v)
{
    b[at] = quint8(v >> 8);
    b[at + 1] = quint8(v & 0xFF);
}

// A logger with software 3.1 that has been written with nearly every option on.
Blocks busy()
{
    Blocks x;
    Block &a = x.a;
    a[1] = 5;
    a[3] = 3;
    a[4] = 1;
    put16(a, 5, 4660);
    a[9] = 10;                                   // interval A, block A's copy
    a[10] = 1 + 2 + 4 + 8 + 16 + 64;             // LED off, geofence, 3D, scheduler, on, 2nd chance
    a[11] = 1 + 2 + 4 + 8 + 64 + 128;            // sync, blackout, log, temperature, speed trigger, GPS charge
    a[12] = 2 + 8 + 16 + 32 + 128;               // battery log, vibration activates, charge, ephemeris, GLONASS
    put16(a, 13, 120);                           // GPS time-out
    a[15] = 3;                                   // positions before log
    put16(a, 16, 9);                             // retry
    put16(a, 18, 300);                           // recovery interval
    a[20] = 25;                                  // knots
    const QByteArray name("Fox 7");
    for (int i = 0; i < name.size(); ++i)
        a[21 + i] = quint8(name[i]);
    for (int i = 41; i <= 52; ++i)
        a[i] = quint8(i * 5);                    // reserved, carried
    a[53] = 40;                                  // vibration threshold
    a[54] = 128 + 4;                             // video, 60 s
    a[55] = 2;                                   // receiver low power
    a[56] = 2;                                   // "Avionic"
    a[57] = 40;                                  // keep-alive: 4 x the short interval of 10 and 600
    put16(a, 58, 5);                             // fast interval
    put16(a, 60, 3600);                          // blackout
    a[62] = 184;
    a[63] = 173;
    a[64] = 163;

    Block &b = x.b;
    b[1] = 0x80 | 0x40;                          // hour 0: Sunday and Monday on A
    b[4] = 0x02;                                 // hour 1: Saturday on B
    b[47] = 0xFE;                                // hour 23: every day on A
    put16(b, 49, 10);
    put16(b, 51, 600);
    const quint8 dates[] = {12, 1, 5, 9, 14, 2, 6, 9, 13, 30, 12, 10}; // year codes 9, 9, 10: 2024, 2024, 2025
    for (int i = 0; i < 12; ++i)
        b[53 + i] = dates[i];
    return x;
}

} // namespace

class LoggerSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void decodesFields();
    void yearsBySoftware_data();
    void yearsBySoftware();
    void minimumsReported();
    void formReadsWhatItShows_data();
    void formReadsWhatItShows();
    void formKeepsRuleResults_data();
    void formKeepsRuleResults();
};

void LoggerSettingsTest::bytesRoundTrip_data()
{
    QTest::addColumn<Block>("a");
    QTest::addColumn<Block>("b");
    const Blocks f62 = factory(62, false), f35 = factory(35, true), full = busy();
    QTest::newRow("factory 6.2") << f62.a << f62.b;
    QTest::newRow("factory 3.5 camera") << f35.a << f35.b;
    QTest::newRow("busy 3.1") << full.a << full.b;
}

void LoggerSettingsTest::bytesRoundTrip()
{
    QFETCH(Block, a);
    QFETCH(Block, b);
    const LoggerSettings s = decodeSettings(a, b);
    for (const bool admin : {false, true}) {
        const EncodedSettings out = encodeSettings(s, a, {admin, false, false});
        QVERIFY(out.a == a);
        QVERIFY(out.b == b);
    }
}

void LoggerSettingsTest::decodesFields()
{
    Blocks x = busy();
    x.a[22] = 1;  // control codes in the name bytes are skipped
    x.a[26] = 27;
    x.b[3] = 0x01; // bit 0 belongs to no day
    x.b[4] |= 0x80;
    x.b[3] |= 0x80; // hour 1, Sunday: on A and B -> B
    const LoggerSettings s = decodeSettings(x.a, x.b);

    QCOMPARE(s.softwareVersion, QString("3.1"));
    QCOMPARE(s.serial, 4660.0);
    QCOMPARE(s.name, QString("Fx 7"));
    QCOMPARE(s.intervalMain, 10.0);
    QCOMPARE(s.intervalB, 600.0);
    QVERIFY(s.slot1Temperature && !s.slot2Speed);
    QCOMPARE(s.vibrationMode, 2);
    QVERIFY(s.keepAlive);
    QVERIFY(s.camera == LoggerSettings::Camera::Video);
    QCOMPARE(s.videoSeconds, 60.0);
    QCOMPARE(s.receiverMode, 2);
    QCOMPARE(s.voltageCritical, 163);

    int a = 0, b = 0;
    for (int d = 0; d < LoggerSettings::Days; ++d)
        for (int h = 0; h < LoggerSettings::Hours; ++h) {
            a += s.schedule[d][h] == Slot::A;
            b += s.schedule[d][h] == Slot::B;
        }
    QCOMPARE(a, 2 + 7);
    QCOMPARE(b, 2);
    QVERIFY(s.schedule[0][0] == Slot::A);
    QVERIFY(s.schedule[1][0] == Slot::A);
    QVERIFY(s.schedule[2][0] == Slot::Off);
    QVERIFY(s.schedule[6][1] == Slot::B);
    QVERIFY(s.schedule[0][1] == Slot::B); // both masks: B
    QVERIFY(s.schedule[6][23] == Slot::A);
}

void LoggerSettingsTest::yearsBySoftware_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("year");
    QTest::newRow("3.1: offset") << 3 << 1 << 10 << true << 25.0;
    QTest::newRow("3.0: the year itself") << 3 << 0 << 25 << true << 25.0;
    QTest::newRow("10.0: newer than 3.1, offset") << 10 << 0 << 10 << true << 25.0;
    QTest::newRow("2.4: the year itself") << 2 << 4 << 25 << true << 25.0;
    QTest::newRow("6.2: code 0 is off") << 6 << 2 << 0 << false << 0.0;
}

void LoggerSettingsTest::yearsBySoftware()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, code);
    QFETCH(bool, enabled);
    QFETCH(double, year);
    Blocks x = busy();
    x.a[3] = quint8(major);
    x.a[4] = quint8(minor);
    x.b[64] = quint8(code);
    const LoggerSettings s = decodeSettings(x.a, x.b);
    QCOMPARE(s.stopRecording.enabled, enabled);
    QCOMPARE(s.stopRecording.year, year);
    QCOMPARE(s.stopRecording.day, enabled ? 30.0 : 0.0);
    // And back to the same byte for that software.
    QCOMPARE(int(encodeSettings(s, x.a, {}).b[64]), code);
}

void LoggerSettingsTest::minimumsReported()
{
    LoggerSettings s = decodeSettings(busy().a, busy().b);
    s.gpsTimeout = 5;
    s.intervalA = 0;
    s.intervalB = 0.5;
    const EncodedSettings out = encodeSettings(s, busy().a, {});
    QCOMPARE(out.gpsTimeout, 10.0);
    QCOMPARE(out.intervalA, 1.0);
    QCOMPARE(out.intervalB, 1.0);
    QCOMPARE(out.a[9], quint8(0)); // block A's copy keeps the value before the minimum
    QCOMPARE(out.b[50], quint8(1));
    QCOMPARE(out.b[52], quint8(1));

    s = decodeSettings(busy().a, busy().b);
    const EncodedSettings same = encodeSettings(s, busy().a, {});
    QCOMPARE(same.gpsTimeout, s.gpsTimeout);
    QCOMPARE(same.intervalA, s.intervalA);
    QCOMPARE(same.intervalB, s.intervalB);
}

void LoggerSettingsTest::formReadsWhatItShows_data()
{
    QTest::addColumn<Block>("a");
    QTest::addColumn<Block>("b");
    const Blocks full = busy();
    Blocks other = busy();
    other.a[3] = 6;
    other.a[4] = 2;
    other.a[11] = 2 + 16;        // blackout, speed in slot 2
    other.a[12] = 4;             // vibration switches between the intervals
    other.a[54] = 64 + 7;        // photo, 7 per event
    other.a[56] = 4;             // "Stationary"
    other.a[57] = 0;             // keep-alive off
    for (int i = 53; i <= 64; ++i)
        other.b[i] = 0;          // no dates
    QTest::newRow("busy 3.1") << full.a << full.b;
    QTest::newRow("other choices 6.2") << other.a << other.b;
}

// Every field the table shows it also reads back.
void LoggerSettingsTest::formReadsWhatItShows()
{
    QFETCH(Block, a);
    QFETCH(Block, b);
    const LoggerSettings s = decodeSettings(a, b);
    SettingsFixture f;
    showSettings(*f.s, s);
    QVERIFY(readSettingsControls(*f.s) == s);
}

void LoggerSettingsTest::formKeepsRuleResults_data()
{
    bytesRoundTrip_data();
    Blocks clamped = busy();
    clamped.a[11] &= ~1;  // not synchronous ...
    clamped.a[12] |= 1;   // ... but Advanced Syncmode: intervals 60..3600
    put16(clamped.a, 8, 5000);
    put16(clamped.b, 49, 5000);
    clamped.b[62] = 31;   // a day the window never takes
    clamped.b[61] = 24;   // and an hour
    QTest::newRow("clamped by the rules") << clamped.a << clamped.b;
}

// Controls -> LoggerSettings -> fresh controls ends where the controls were,
// the field rules' corrections included, and encodes the same bytes.
void LoggerSettingsTest::formKeepsRuleResults()
{
    QFETCH(Block, a);
    QFETCH(Block, b);
    SettingsFixture f;
    SettingsImage img;
    img.image_a = a;
    img.image_b = b;
    decode_settings(*f.s, img);

    SettingsFixture g;
    showSettings(*g.s, readSettingsControls(*f.s));
    QCOMPARE(test::settingsSnapshot(*g.s), test::settingsSnapshot(*f.s));

    SettingsImage viaF = img, viaG = img;
    encode_settings(*f.s, viaF, {});
    encode_settings(*g.s, viaG, {});
    QVERIFY(viaF.write_a == viaG.write_a);
    QVERIFY(viaF.write_b == viaG.write_b);
}

QTEST_GUILESS_MAIN(LoggerSettingsTest)
#include "tst_loggersettings.moc"
