// Encode -> decode over randomised settings is the identity on every field
// that has bytes in the settings blocks.
#include "device/firmwareversion.h"
#include "common/textnum.h"
#include "operations/settingsform.h"
#include "operations/weeklyscheduler.h"
#include "settingsfixture.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace trovik;
using trovik::test::SettingsFixture;

// Fills the settings with random values in the ranges the encoder accepts, encodes them, decodes
// the bytes into a fresh model, and expects every field with bytes to come back unchanged.
class SettingsRoundTripTest : public QObject
{
    Q_OBJECT
private slots:
    void randomModels();

private:
    void randomise(SettingsFixture &f, QRandomGenerator &rng);
    QStringList fieldValues(SettingsFixture &f);
};

namespace {
QString n(int v) { return QString::number(v); }
}

// Each value is kept inside the range its field allows for the chosen version, so encoding has
// nothing to correct.
void SettingsRoundTripTest::randomise(SettingsFixture &f, QRandomGenerator &rng)
{
    ControlModel &m = f.main;
    ControlModel &c = f.cfg();
    auto coin = [&] { return rng.bounded(2) == 1; };
    // Returns a value from lo to hi, with both ends included.
    auto in = [&](int lo, int hi) { return lo + int(rng.bounded(hi - lo + 1)); };

    const QStringList versions{"2.4", "3.0", "3.1", "3.5", "5.9", "6.0", "6.2"};
    // The firmware version is drawn first, because the option and year ranges below depend on it.
    const QString sw = versions.at(int(rng.bounded(versions.size())));
    m.setText("Text_SW", sw);
    m.setText("Text_HW", n(in(0, 31)) + '.' + n(in(0, 9)));
    m.setText("Text_Ser", n(in(0, 65535)));

    QString name;
    const int len = in(0, 20);
    for (int i = 0; i < len; ++i)
        name += QChar(in(32, 126));
    m.setText("Text_DevName", name);

    m.setValue("Check_Schedul", coin());
    // Advsync is only ticked with the scheduler on. Sync is only ticked when Advsync is not,
    // because ticking either clears the other.
    const bool adv = m.checked("Check_Schedul") && coin();
    m.setValue("Check_Advsync", adv);
    m.setValue("Check_Sync", !adv && coin());
    // 60 to 3600 is the range Advsync clamps the intervals to; otherwise an interval may take any
    // value from 1 to 65535.
    const int lo = adv ? 60 : 1, hi = adv ? 3600 : 65535;
    // Short intervals now and then, so that keep-alive codes are non-zero.
    m.setText("Text_T_A", n(coin() ? in(lo, adv ? 100 : 30) : in(lo, hi)));
    m.setText("Text_T_B", n(coin() ? in(lo, adv ? 100 : 30) : in(lo, hi)));
    const double ta = m.number("Text_T_A"), tb = m.number("Text_T_B");
    // Opt_keepa(0) is only chosen when an interval is below 15.
    m.select("Opt_keepa", (ta < 15 || tb < 15) && coin() ? 0 : 1);

    m.setText("Text_Timeout", n(in(10, 65535)));
    m.setText("Text_Delay", n(in(0, 255)));
    // Any retry stays below T_A, which is at least 1, so the range 0 to ta - 1 is never empty.
    m.setText("Text_Retry", n(in(0, int(ta) - 1)));
    for (const char *box : {"Check_LED", "Check_3D", "Check_On", "Check_2nd", "Check_Log"})
        m.setValue(box, coin());
    for (const char *box : {"Check_GPSCHARGE", "Check_Logbat", "Check_Charge", "Check_Eph", "Check_Lowc",
                            "Check_GLONASS", "Check_GLP", "Check_Geo"})
        c.setValue(box, coin());

    m.setValue("Check_Black", coin());
    // The fields that belong to an unticked box are left at 0.
    m.setText("Text_Black", m.checked("Check_Black") ? n(in(0, 14400)) : "0");
    m.setValue("Check_Velo", coin());
    m.setText("Text_Knots", m.checked("Check_Velo") ? n(in(0, 255)) : "0");
    m.setText("Text_T_Vel", m.checked("Check_Velo") ? n(in(0, 65535)) : "0");

    // Below 6.0 both option groups are random; from 6.0 on they are fixed to button 1.
    if (versionBelow(sw, "6.0")) {
        m.select("Option1", in(0, 1));
        m.select("Option2", in(0, 1));
    } else {
        m.select("Option1", 1);
        m.select("Option2", 1);
    }

    c.setValue("Check_Vib", coin());
    c.select("Option_vib", in(0, 1));
    // 1 to 119 is the accepted range of the vibration threshold.
    c.setText("text_vib", n(in(1, 119)));
    c.select("Option_Mode", in(0, 4));

    const int cam = in(0, 2);
    f.cam().select("Cam_Option1", cam);
    // The photo count is only free in camera mode 0, and the video time only in mode 1, as a
    // multiple of 15 from 15 to 900.
    f.cam().setText("cam_phot_count", cam == 0 ? n(in(1, 60)) : "1");
    f.cam().setText("cam_vid_time", cam == 1 ? n(15 * in(1, 60)) : "15");

    f.s->U1 = in(0, 255);
    f.s->U2 = in(0, 255);
    f.s->U3 = in(0, 255);

    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        m.setText(WeeklyScheduler::cell(i), QStringList{"A", "B", "-"}.at(in(0, 2)));

    // From 3.1 on, the years start at 16.
    const int minYear = versionBelow(sw, "3.1") ? 1 : 16;
    for (const char *g : {"ds", "re", "end"}) {
        const QString check = QString(g) == "ds" ? "Check_DS" : QString(g) == "re" ? "Check_Recover" : "Check_End";
        const bool on = coin();
        m.setValue(check, on);
        const QString pre = QString("Text_%1_").arg(g);
        m.setText(pre + 'h', on ? n(in(0, 23)) : "0");
        // Day and month may be 0; only their upper limits are kept.
        m.setText(pre + 'd', on ? n(in(0, 30)) : "0");
        m.setText(pre + 'm', on ? n(in(0, 12)) : "0");
        m.setText(pre + 'y', on ? n(in(minYear, 99)) : "0");
    }
    m.setText("Text_Rec_int", m.checked("Check_Recover") ? n(in(0, 65535)) : "0");
}

// Lists every compared field as "name=value": text controls by their text, others by their numeric
// value. The thresholds come last on one line.
QStringList SettingsRoundTripTest::fieldValues(SettingsFixture &f)
{
    static const QStringList mainFields{
        "Text_HW", "Text_SW", "Text_Ser", "Text_DevName", "Text_T_A", "Text_T_B", "Text_Timeout", "Text_Delay",
        "Text_Retry", "Text_Black", "Text_Knots", "Text_T_Vel", "Text_Rec_int", "Check_LED", "Check_3D",
        "Check_Schedul", "Check_On", "Check_2nd", "Check_Sync", "Check_Black", "Check_Log", "Check_Velo",
        "Check_Advsync", "Option1(0)", "Option1(1)", "Option2(0)", "Option2(1)", "Opt_keepa(0)", "Opt_keepa(1)",
        "Check_DS", "Check_Recover", "Check_End", "Text_ds_h", "Text_ds_d", "Text_ds_m", "Text_ds_y", "Text_re_h",
        "Text_re_d", "Text_re_m", "Text_re_y", "Text_end_h", "Text_end_d", "Text_end_m", "Text_end_y"};
    static const QStringList cfgFields{
        "Check_Geo", "Check_GPSCHARGE", "Check_Logbat", "Check_Charge", "Check_Eph", "Check_Lowc", "Check_GLONASS",
        "Check_GLP", "Check_Vib", "text_vib", "Option_Mode(0)", "Option_Mode(1)", "Option_Mode(2)",
        "Option_Mode(3)", "Option_Mode(4)"};
    QStringList out;
    auto add = [&](const ControlModel &m, const QString &name) {
        const auto &c = m.control(name);
        out << name + '=' + (c.kind == ControlModel::Kind::Text ? c.text : QString::number(c.value));
    };
    for (const QString &name : mainFields)
        add(f.main, name);
    for (const QString &name : cfgFields)
        add(f.cfg(), name);
    if (f.cfg().checked("Check_Vib")) // the action only has bits while the switch is on
        for (const char *name : {"Option_vib(0)", "Option_vib(1)"})
            add(f.cfg(), name);
    for (const char *name : {"Cam_Option1(0)", "Cam_Option1(1)", "Cam_Option1(2)", "cam_phot_count", "cam_vid_time"})
        add(f.cam(), name);
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        add(f.main, WeeklyScheduler::cell(i));
    out << QString("U=%1,%2,%3").arg(f.s->U1).arg(f.s->U2).arg(f.s->U3);
    return out;
}

// A fixed seed makes all 300 rounds repeat exactly from run to run.
void SettingsRoundTripTest::randomModels()
{
    QRandomGenerator rng(20240307);
    for (int round = 0; round < 300; ++round) {
        SettingsFixture f;
        // Admin mode keeps Advsync enabled even below 3.1, so every drawn version can use it.
        f.admin = true;
        randomise(f, rng);
        const QStringList before = fieldValues(f);

        SettingsImage img;
        encode_settings(*f.s, img, {true, false, false});
        QCOMPARE(fieldValues(f), before); // valid values need no correction

        // The written blocks are copied into the image fields that decode reads, as if they had
        // been read back from the device.
        img.image_a = img.write_a;
        img.image_b = img.write_b;
        SettingsFixture g;
        g.admin = true;
        decode_settings(*g.s, img);
        const QStringList after = fieldValues(g);
        // Fields are compared one by one, so a failure names the round, the field and the value
        // that came back.
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(before.at(i) == after.at(i),
                     qPrintable(QString("round %1: %2 came back as %3").arg(round).arg(before.at(i), after.at(i))));

        // And the bytes agree when encoded again.
        SettingsImage again;
        // The second encode starts from the same image_a as the first, so its write blocks can be
        // compared with the first encode's byte for byte.
        again.image_a = img.image_a;
        encode_settings(*g.s, again, {true, false, false});
        QVERIFY(again.write_a == img.write_a);
        QVERIFY(again.write_b == img.write_b);
    }
}

QTEST_GUILESS_MAIN(SettingsRoundTripTest)
#include "tst_settings_roundtrip.moc"
