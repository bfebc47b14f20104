// The settings domain on values: the field rules as normalise, the defaults,
// the scheduler steps, the plausibility findings and a settings file read
// into a typed draft and converted to LoggerSettings. The editor runs the same
// rules on its controls; where both exist they must agree.
#include "operations/settingsfileform.h"
#include "operations/settingsform.h"
#include "settings/plausibility.h"
#include "settings/settingsrules.h"
#include "settingsfixture.h"

#include <QtTest>

using namespace trovik;
using test::SettingsFixture;
using LS = LoggerSettings;

namespace {

// One case of normalise: what is set on the defaults, and what must hold after.
struct NormaliseCase {
    // Row tag shown by QtTest for this case.
    const char *name;
    // Changes the 7 March 2024 defaults before normalise runs.
    void (*set)(LS &s);
    // Checked after normalise; returns true when the expected clamp or rule held.
    bool (*holds)(const LS &s);
};

// Each row changes one or two fields and expects normalise to pull them into range. For example,
// retryDelay 61 becomes 59 while 60 stays. With the scheduler on, interval A at 500 and the
// interval B that these defaults leave at 300, a retry of 400 becomes 299, one below the shorter
// interval.
const NormaliseCase kNormaliseCases[] = {
    {"timeout above 16 bits", [](LS &s) { s.gpsTimeout = 70000; }, [](const LS &s) { return s.gpsTimeout == 65535; }},
    {"delay above a byte", [](LS &s) { s.positionsBeforeLog = 300; },
     [](const LS &s) { return s.positionsBeforeLog == 255; }},
    {"blackout above 4 h", [](LS &s) { s.blackoutTime = 20000; }, [](const LS &s) { return s.blackoutTime == 14400; }},
    {"knots above a byte", [](LS &s) { s.speedThreshold = 256; }, [](const LS &s) { return s.speedThreshold == 255; }},
    {"serial above 16 bits", [](LS &s) { s.serial = 65536; }, [](const LS &s) { return s.serial == 65535; }},
    {"vibration below 1", [](LS &s) { s.vibrationThreshold = 0; },
     [](const LS &s) { return s.vibrationThreshold == 1; }},
    {"vibration above 119", [](LS &s) { s.vibrationThreshold = 500; },
     [](const LS &s) { return s.vibrationThreshold == 119; }},
    {"photos above 60", [](LS &s) { s.photoCount = 61; }, [](const LS &s) { return s.photoCount == 60; }},
    {"video above 900 s", [](LS &s) { s.videoSeconds = 901; }, [](const LS &s) { return s.videoSeconds == 900; }},
    {"value inside stays", [](LS &s) { s.gpsTimeout = 12.5; }, [](const LS &s) { return s.gpsTimeout == 12.5; }},
    {"name cut to 20", [](LS &s) { s.name = QString(25, QLatin1Char('x')); },
     [](const LS &s) { return s.name == QString(20, QLatin1Char('x')); }},
    {"interval above 16 bits", [](LS &s) { s.intervalA = s.intervalMain = 99999; },
     [](const LS &s) { return s.intervalA == 65535 && s.intervalMain == 65535; }},
    {"advanced sync: an hour at most",
     [](LS &s) { s.scheduler = s.advancedSync = true; s.intervalA = s.intervalMain = 5000; },
     [](const LS &s) { return s.intervalA == 3600 && s.intervalB == 300; }},
    {"advanced sync: a minute at least",
     [](LS &s) { s.scheduler = s.advancedSync = true; s.intervalB = 10; },
     [](const LS &s) { return s.intervalB == 60 && s.intervalA == 60; }},
    {"advanced sync excludes synchronous",
     [](LS &s) { s.scheduler = s.advancedSync = s.synchronous = true; },
     [](const LS &s) { return s.advancedSync && !s.synchronous; }},
    {"advanced sync needs the scheduler", [](LS &s) { s.advancedSync = true; },
     [](const LS &s) { return !s.advancedSync; }},
    {"retry above interval A", [](LS &s) { s.retryDelay = 61; }, [](const LS &s) { return s.retryDelay == 59; }},
    {"retry equal to interval A stays", [](LS &s) { s.retryDelay = 60; }, [](const LS &s) { return s.retryDelay == 60; }},
    {"retry with the scheduler: the shorter interval",
     [](LS &s) { s.scheduler = true; s.intervalA = s.intervalMain = 500; s.retryDelay = 400; },
     [](const LS &s) { return s.retryDelay == 299; }},
    {"date limits", [](LS &s) { s.stopRecording = {true, 24, 31, 13, 100}; },
     [](const LS &s) {
         // The stop date is given as enabled, hour, day, month, year. Each part over its limit is
         // expected to clamp: 24→23, 31→30, 13→12 and 100→99.
         return s.stopRecording.hour == 23 && s.stopRecording.day == 30 && s.stopRecording.month == 12
                && s.stopRecording.year == 99;
     }},
};

} // namespace

// QtTest runs the private slots as tests, and each *_data slot feeds the slot of the same name.
class SettingsValuesTest : public QObject
{
    Q_OBJECT
private slots:
    void normaliseRules_data();
    void normaliseRules();
    void normaliseAgreesWithTheEditor();
    void defaultsAreTheEditorsDefaults();
    void defaultsKeepAnIdentity();
    void scheduleSteps();
    void plausibilityFindingsInOrder();
    void draftKeepsTheTextAsWritten();
    void draftToSettingsAgreesWithTheEditor();
    void draftOptionsAndSkippedLines();
};

// Each row carries only an index into kNormaliseCases, because the cases hold function pointers,
// and takes the case name as its tag.
void SettingsValuesTest::normaliseRules_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kNormaliseCases)); ++i)
        QTest::newRow(kNormaliseCases[i].name) << i;
}

void SettingsValuesTest::normaliseRules()
{
    QFETCH(int, index);
    const NormaliseCase &c = kNormaliseCases[index];
    // The date is fixed because the defaults depend on it; the stop-recording date is built from
    // it.
    LS s = defaultSettings(QDate(2024, 3, 7));
    c.set(s);
    normalise(s);
    QVERIFY(c.holds(s));
    // Normalising a second time must change nothing. If it did, normalise would not be idempotent,
    // and values read from the editor (already normalised) would not compare equal.
    LS again = s;
    normalise(again);
    QVERIFY(again == s); // a normalised value stays as it is
}

// A user typing the values into the editor ends where normalise ends.
void SettingsValuesTest::normaliseAgreesWithTheEditor()
{
    SettingsFixture f;
    // These inputs are out of range on all three editor pages: the main page, cfg() and cam().
    f.main.setText("Text_Timeout", "70000");
    f.main.setText("Text_Black", "99999");
    f.main.setText("Text_Retry", "200");
    f.main.setText("Text_ds_d", "31");
    f.main.setText("Text_DevName", QString(22, QLatin1Char('n')));
    f.cfg().setText("text_vib", "0");
    f.cam().setText("cam_vid_time", "1000");
    f.main.setValue("Check_Schedul", 1);
    f.main.setValue("Check_Advsync", 1);
    // With the scheduler and advanced sync ticked, interval B of 5000 is expected to be capped at
    // an hour, 3600.
    f.main.setText("Text_T_B", "5000");
    // Because the editor already applies the rules as values are typed, the controls read back
    // already normalised, so normalise leaves them unchanged.
    const LS typed = readSettingsControls(*f.s);
    LS values = typed;
    normalise(values);
    QVERIFY(values == typed);
    QCOMPARE(typed.gpsTimeout, 65535.0);
    QCOMPARE(typed.intervalB, 3600.0);
}

void SettingsValuesTest::defaultsAreTheEditorsDefaults()
{
    // A fresh fixture's controls are expected to match defaultSettings for this date exactly.
    SettingsFixture f; // defaults of 7 March 2024
    QVERIFY(readSettingsControls(*f.s) == defaultSettings(QDate(2024, 3, 7)));
    // And so the settings file of the defaults is the same, byte for byte.
    const LS d = defaultSettings(QDate(2024, 3, 7));
    // SettingsFile::text builds the file by asking the callback for each entry's value text.
    // Writing the defaults directly must match the editor's save byte for byte.
    QCOMPARE(SettingsFile::text([&d](const SettingsFile::Entry &e) { return SettingsFile::valueText(d, e); }),
             SettingsFileForm::save(*f.s));
}

void SettingsValuesTest::defaultsKeepAnIdentity()
{
    // The device values here stand for the identity that defaultSettings should keep.
    LS device = defaultSettings(QDate(2024, 1, 1));
    device.swMajor = 6;
    device.swMinor = 1;
    device.softwareVersion = "6.1";
    device.serial = 4711;
    device.name = "Stork 12";
    device.gpsTimeout = 300;
    // The version, serial and name carry over from the device. gpsTimeout falls back to the
    // default 90 despite the device's 300. The stop date takes the new day: year 31, day 9, not
    // enabled.
    const LS d = defaultSettings(QDate(2031, 12, 9), &device);
    QCOMPARE(d.softwareVersion, QString("6.1"));
    QCOMPARE(d.serial, 4711.0);
    QCOMPARE(d.name, QString("Stork 12"));
    QCOMPARE(d.gpsTimeout, 90.0);
    QCOMPARE(d.stopRecording.year, 31.0);
    QCOMPARE(d.stopRecording.day, 9.0);
    QVERIFY(!d.stopRecording.enabled);
}

void SettingsValuesTest::scheduleSteps()
{
    // A slot cycles A → B → Off → A.
    QCOMPARE(nextSlot(LS::Slot::A), LS::Slot::B);
    QCOMPARE(nextSlot(LS::Slot::B), LS::Slot::Off);
    QCOMPARE(nextSlot(LS::Slot::Off), LS::Slot::A);
    LS s = defaultSettings(QDate(2024, 3, 7));
    // The defaults have every cell active: 7 days × 24 hours = 168.
    QCOMPARE(activeSlots(s), 168);
    // Turning hour 5 off on every day removes 7 cells, giving 161.
    setScheduleRow(s, 5, LS::Slot::Off);
    QCOMPARE(activeSlots(s), 161);
    // Hour 24 is out of range, so the call changes nothing and the count stays 161.
    setScheduleRow(s, 24, LS::Slot::Off); // no such hour
    QCOMPARE(activeSlots(s), 161);
    for (int d = 0; d < LS::Days; ++d)
        QCOMPARE(s.schedule[d][5], LS::Slot::Off);
}

void SettingsValuesTest::plausibilityFindingsInOrder()
{
    // dayNumber takes a two-digit year, then month and day; here that is 7 March 2024.
    const double today = dayNumber(24, 3, 7);
    LS s = defaultSettings(QDate(2024, 3, 7));
    QVERIFY(plausibilityFindings(s, today).isEmpty());
    QCOMPARE(plausibility_state(s, today), 0);
    // The trailing numbers are the check numbers. Findings come back in check order (1, 3, 4), not
    // in the order these lines set them.
    s.gpsTimeout = 20;                        // 3
    // Stop recording at 12:00 on 1 January 2023 is before today.
    s.stopRecording = {true, 12, 1, 1, 23};   // 1: in the past
    // A startup voltage equal to the shutdown voltage is reported as ThresholdsRepeat, carrying
    // the value 180.
    s.voltageStartup = s.voltageShutdown = 180; // 4
    const QList<PlausibilityFinding> found = plausibilityFindings(s, today);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0].check, PlausibilityCheck::Dates);
    QCOMPARE(found[0].dates, PlausibilityFinding::Dates::StopInThePast);
    QCOMPARE(found[1].check, PlausibilityCheck::TimeoutTooShort);
    QCOMPARE(found[1].value, 20.0);
    QCOMPARE(found[2].check, PlausibilityCheck::ThresholdsRepeat);
    QCOMPARE(found[2].value, 180.0);
    // With findings 1, 3 and 4 the state is 4; with no findings it was 0.
    QCOMPARE(plausibility_state(s, today), 4);

    // A delayed start after the stop is named before the stop in the past.
    s.delayedStart = {true, 12, 2, 1, 23};
    s.stopRecording = {true, 12, 1, 1, 23};
    QCOMPARE(plausibilityFindings(s, today).first().dates, PlausibilityFinding::Dates::StartAfterStop);
}

void SettingsValuesTest::draftKeepsTheTextAsWritten()
{
    // parse keeps each value's text exactly as written, including "abc" and the leading space in "
    // 12.50". It also keeps U1 as a number and a checkbox value as its state.
    const SettingsFile::Draft d = SettingsFile::parse(QByteArray("Text_Timeout=abc\r\nText_T_A= 12.50\r\n"
                                                                 "Command1(3)=x\r\nU1= 183.6\r\nCheck_Sync=2\r\n"));
    QCOMPARE(int(d.values.size()), 5);
    // All five keys are known, so nothing is skipped, even where the text is no valid number.
    QVERIFY(d.skipped.isEmpty());
    QCOMPARE(d.values[0].text, QString("abc"));
    QCOMPARE(d.values[1].text, QString(" 12.50"));
    QCOMPARE(d.values[2].text, QString("x"));
    QCOMPARE(d.values[3].code, 183.6);
    QCOMPARE(d.values[4].state, 2);

    const LS s = SettingsFile::toSettings(d, defaultSettings(QDate(2024, 3, 7)));
    // The text "abc" converts to 0.
    QCOMPARE(s.gpsTimeout, 0.0);    // no number counts as 0
    // Text_T_A sets both intervalA and intervalMain.
    QCOMPARE(s.intervalA, 12.5);
    QCOMPARE(s.intervalMain, 12.5);
    QCOMPARE(s.retryDelay, 0.0);
    // Command1(3) lands in schedule[3][0]; the caption "x" is no slot, so the cell is Off.
    QCOMPARE(s.schedule[3][0], LS::Slot::Off); // an unknown caption is no slot
    QCOMPARE(s.schedule[4][0], LS::Slot::A);   // untouched
    QCOMPARE(s.voltageStartup, 183.6);
    // Check_Sync=2 is the grey state, and it does not count as ticked.
    QVERIFY(!s.synchronous); // the grey state is not a tick
}

// The same file into the editor and onto the same values gives the same settings.
void SettingsValuesTest::draftToSettingsAgreesWithTheEditor()
{
    // The source editor is given non-default values on all three pages, so the round trip covers
    // more than the defaults.
    SettingsFixture src;
    src.main.setValue("Check_Schedul", 1);
    src.main.setValue("Check_Advsync", 1);
    src.main.setText("Text_T_A", "120");
    src.main.setText("Text_T_B", "900");
    src.main.setText("Text_Retry", "100");
    src.main.setValue("Check_2nd", 1);
    src.main.setValue("Check_End", 1);
    src.main.setText("Text_end_y", "25");
    src.main.setValue("Check_Velo", 1);
    src.main.setText("Text_Knots", "12");
    src.main.select("Option1", 0);
    src.main.select("Opt_keepa", 1);
    src.cfg().setValue("Check_Eph", 1);
    src.cfg().select("Option_Mode", 3);
    src.cam().select("Cam_Option1", 1);
    src.cam().setText("cam_vid_time", "45");
    // U1 and U2 are set directly on the settings object rather than through a control.
    src.s->U1 = 190;
    src.s->U2 = 170.4;
    // Every schedule cell gets A, B and - in turn, so all three captions appear in the file.
    for (int i = 0; i < LS::Days * LS::Hours; ++i)
        src.main.setText(QStringLiteral("Command1(%1)").arg(i), QStringList{"A", "B", "-"}.at(i % 3));
    const QByteArray file = SettingsFileForm::save(*src.s);

    SettingsFixture dst;
    const SettingsFile::LoadResult r = SettingsFileForm::load(*dst.s, file);
    // Every entry the file format knows is applied.
    QCOMPARE(r.applied, int(SettingsFile::entries().size()));
    const LS viaEditor = readSettingsControls(*dst.s);
    // The same bytes go through parse and toSettings onto the defaults, and the result must equal
    // what the loaded editor reads.
    const LS viaValues = SettingsFile::toSettings(SettingsFile::parse(file), defaultSettings(QDate(2024, 3, 7)));
    QVERIFY(viaValues == viaEditor);
    QVERIFY(viaValues.advancedSync);
    // Option_Mode selection 3 becomes receiverMode 3, and Cam_Option1 selection 1 becomes the
    // video camera.
    QCOMPARE(viaValues.receiverMode, 3);
    QCOMPARE(viaValues.camera, LS::Camera::Video);
    // Writing the converted values back must reproduce the saved file byte for byte.
    QCOMPARE(SettingsFile::text([&](const SettingsFile::Entry &e) { return SettingsFile::valueText(viaValues, e); }),
             file);
}

void SettingsValuesTest::draftOptionsAndSkippedLines()
{
    const SettingsFile::Draft d = SettingsFile::parse(QByteArray("Option_Mode(2)=True\nOption_Mode(2)=False\n"
                                                                 "Opt_keepa(0)=0\nCam_Option1(0)=wahr\n"
                                                                 "U3=300\nCheck_LED=yes\nNoSuchKey=1\n"));
    // The four values are both Option_Mode(2) lines, Opt_keepa(0) and Cam_Option1(0).
    QCOMPARE(int(d.values.size()), 4);
    QCOMPARE(d.skipped.size(), 3);
    QCOMPARE(d.skipped[0].line, 5);
    QCOMPARE(d.skipped[0].reason, QString("U3 outside 0..255"));
    QCOMPARE(d.skipped[2].reason, QString("unknown key"));
    const LS s = SettingsFile::toSettings(d, defaultSettings(QDate(2024, 3, 7)));
    QCOMPARE(s.receiverMode, 0); // cleared again: no selection reads as the first
    QVERIFY(!s.keepAlive);
    QCOMPARE(s.camera, LS::Camera::Photo);
    // U3 was skipped, so voltageCritical stays at 0.
    QCOMPARE(s.voltageCritical, 0);
    // summary counts both Option_Mode(2) lines as applied and keeps the last text per key.
    const SettingsFile::LoadResult r = SettingsFile::summary(d);
    QCOMPARE(r.applied, 4);
    QCOMPARE(r.values.value("Option_Mode(2)"), QString("False"));
}

QTEST_GUILESS_MAIN(SettingsValuesTest)
#include "tst_settings_values.moc"
