/*
 * Holds the three control models of the settings editor together with the voltage threshold codes,
 * and writes factory defaults into them. The constructor first defines every control of the main,
 * advanced and camera models and only then installs the field and scheduler rules, which refer to
 * controls by name. load_defaults writes control by control, so the installed rules see each
 * default as it arrives. voltsText and voltsToCode convert between the advanced dialog's volt
 * boxes and the codes U1 to U3: showVoltageFields goes from codes to boxes, and set_voltage goes
 * back.
 */
#include "operations/settingsmodel.h"

#include "common/textnum.h"
#include "operations/fieldrules.h"
#include "operations/controls/settingscontrols.h"
#include "operations/weeklyscheduler.h"

namespace trovik {

// m_main refers to the caller's model, which must outlive this object; the two dialog models are
// owned members with this object as their QObject parent.
SettingsModel::SettingsModel(ControlModel &hauptform, QObject *parent)
    : QObject(parent),
      m_main(hauptform),
      m_config(QStringLiteral("Form_Config"), this),
      m_camera(QStringLiteral("Form_Camera"), this)
{
    SettingsControls::defineMain(m_main);
    SettingsControls::defineConfig(m_config);
    SettingsControls::defineCamera(m_camera);
    FieldRules::installMain(m_main);
    // The lambda asks adminMode() each time the rule runs, so a source set later through
    // setAdminModeSource takes effect; until then the answer is false.
    WeeklyScheduler::installRules(m_main, [this] { return adminMode(); });
    FieldRules::installConfig(m_config);
    FieldRules::installCamera(m_camera);
}

void SettingsModel::setAdminModeSource(std::function<bool()> adminMode)
{
    m_adminMode = std::move(adminMode);
}

// With connected false, the identity fields get "n/a" and the device name is fixed and disabled;
// with true they keep whatever the boxes already hold.
void SettingsModel::load_defaults(bool connected, const QDate &utcToday)
{
    ControlModel &m = m_main;
    ControlModel &c = m_config;

    for (const char *n : {"Check_Schedul", "Check_Sync", "Check_DS", "Check_End", "Check_Recover", "Check_Velo",
                          "Check_On", "Check_Log", "Check_Black", "Check_2nd", "Check_LED"})
        m.setValue(QLatin1String(n), 0);
    for (const char *n : {"Check_GPSCHARGE", "Check_Logbat", "Check_Charge", "Check_Eph", "Check_Lowc",
                          "Check_GLONASS", "Check_GLP"})
        c.setValue(QLatin1String(n), 0);

    // The scheduler grid starts with every cell captioned "A" and disabled.
    WeeklyScheduler::setAllCaptions(m, QStringLiteral("A"));
    WeeklyScheduler::setAllEnabled(m, false);

    m.setText(QStringLiteral("Text_T_A"), QStringLiteral("60"));
    m.setText(QStringLiteral("Text_T_B"), QStringLiteral("300"));

    if (!connected) {
        for (const char *n : {"Text_HW", "Text_SW", "Text_Ser"})
            m.setText(QLatin1String(n), QStringLiteral("n/a"));
        m.setText(QStringLiteral("Text_DevName"), QStringLiteral("Trovik"));
        m.setEnabled(QStringLiteral("Text_DevName"), false);
    }

    m.setText(QStringLiteral("Text_Timeout"), QStringLiteral("90"));
    m.setText(QStringLiteral("Text_Delay"), QStringLiteral("0"));
    m.setText(QStringLiteral("Text_Retry"), QStringLiteral("0"));
    m.setText(QStringLiteral("Text_Black"), QStringLiteral("0"));

    const struct { const char *group; const char *hour; } groups[] = {{"ds", "12"}, {"re", "14"}, {"end", "13"}};
    for (const auto &g : groups) {
        const QStringList boxes = SettingsControls::dateBoxes(QLatin1String(g.group));
        m.setText(boxes[0], QLatin1String(g.hour));
        m.setText(boxes[1], QString::number(utcToday.day()));
        m.setText(boxes[2], QString::number(utcToday.month()));
        // The date groups keep the year as two digits, the year modulo 100.
        m.setText(boxes[3], QString::number(utcToday.year() % 100));
    }

    m.setText(QStringLiteral("Text_Rec_int"), QStringLiteral("60"));
    m.setText(QStringLiteral("Text_Knots"), QStringLiteral("20"));
    m.setText(QStringLiteral("Text_T_Vel"), QStringLiteral("8"));

    // The date boxes, speed fields, identity fields and the retry and blackout fields start
    // disabled, whatever connected is.
    QStringList off;
    for (const char *g : {"ds", "re", "end"})
        off << SettingsControls::dateBoxes(QLatin1String(g));
    off << QStringLiteral("Text_Rec_int") << QStringLiteral("Text_Knots") << QStringLiteral("Text_T_Vel")
        << QStringLiteral("Text_HW") << QStringLiteral("Text_SW") << QStringLiteral("Text_Ser")
        << QStringLiteral("Text_Retry") << QStringLiteral("Text_Black") << QStringLiteral("Label_Retry2")
        << QStringLiteral("Label_Black");
    for (const QString &n : off)
        m.setEnabled(n, false);

    m.select(QStringLiteral("Option1"), 1);
    m.select(QStringLiteral("Option2"), 1);
    m.select(QStringLiteral("Opt_keepa"), 0);
    m.setValue(QStringLiteral("Check_3D"), 1);

    // A code of 0 stands for the device's own threshold.
    U1 = 0;
    U2 = 0;
    U3 = 0;

    m.setOff(QStringLiteral("Check_Advsync"));

    for (const char *n : {"Check_GPSCHARGE", "Check_Charge", "Check_Eph", "Check_Lowc", "Check_GLONASS",
                          "Check_GLP", "Check_Vib", "Check_Geo"})
        c.setValue(QLatin1String(n), 0);
    // Check_Logbat is cleared above with the other dialog boxes and turned on here, so it ends
    // checked.
    c.setValue(QStringLiteral("Check_Logbat"), 1);
    c.setText(QStringLiteral("text_vib"), QStringLiteral("30"));
    c.setEnabled(QStringLiteral("text_vib"), false);
    c.select(QStringLiteral("Option_vib"), 1);
    for (const char *n : {"Option_vib(0)", "Option_vib(1)", "Label_VibThreshold", "Label_VibAction"})
        c.setEnabled(QLatin1String(n), false);
    for (const char *n : {"Geo_Lat1", "Geo_Lat2", "Geo_Long1", "Geo_Long2"})
        c.setText(QLatin1String(n), QStringLiteral("0"));
    c.select(QStringLiteral("Option_geo"), 0);
    c.select(QStringLiteral("Option_Long"), 0);
    c.select(QStringLiteral("Option_Lat"), 0);
    c.select(QStringLiteral("Option_Mode"), 0);
}

void SettingsModel::But_Incserial_Click()
{
    // Reads the serial as a number and writes it back one higher through setText.
    m_main.setText(QStringLiteral("Text_Ser"), plainNumber(m_main.number(QStringLiteral("Text_Ser")) + 1));
}

void SettingsModel::Command1_Click(int index)
{
    WeeklyScheduler::Command1_Click(m_main, index);
}

void SettingsModel::Command2_Click(int row)
{
    WeeklyScheduler::Command2_Click(m_main, row);
}

QString SettingsModel::voltsText(double code)
{
    // code / 255 x 5 V, rounded half-even to hundredths: code 200 gives 3.9216 V, and 392.16
    // rounds to 392, shown as 3.92.
    return plainNumber(static_cast<double>(roundHalfEven(code / 255.0 * 2.5 * 2.0 * 100.0)) / 100.0);
}

double SettingsModel::voltsToCode(double volts)
{
    // The inverse of voltsText without rounding: 3.92 V gives 199.92.
    return volts / 2.0 / 2.5 * 255.0;
}

void SettingsModel::showVoltageFields()
{
    m_config.setText(QStringLiteral("Text2"), voltsText(U1));
    m_config.setText(QStringLiteral("Text3"), voltsText(U2));
    m_config.setText(QStringLiteral("Text4"), voltsText(U3));
}

bool SettingsModel::set_voltage()
{
    // A disabled Text2 leaves all three codes at 0. U1 and U2 keep their fractions and U3 is
    // rounded to a whole code.
    double u1 = 0, u2 = 0, u3 = 0;
    if (m_config.enabled(QStringLiteral("Text2"))) {
        u1 = voltsToCode(m_config.number(QStringLiteral("Text2")));
        u2 = voltsToCode(m_config.number(QStringLiteral("Text3")));
        u3 = static_cast<double>(roundHalfEven(voltsToCode(m_config.number(QStringLiteral("Text4")))));
    }
    // Any code below 0 or above 255 becomes 0 before it is stored.
    for (double *u : {&u1, &u2, &u3})
        if (*u < 0 || *u > 255)
            *u = 0;
    U1 = u1;
    U2 = u2;
    U3 = static_cast<int>(u3);
    // The codes must run U1 >= U2 >= U3 wherever the larger one is nonzero. For example, U1 = 200
    // with U2 = 210 fails, resetting all three codes to 0 and returning false.
    const bool invalid = (U1 > 0 && U1 < U2) || (U2 > 0 && U2 < U3) || (U1 > 0 && U3 > U1);
    if (invalid) {
        U1 = 0;
        U2 = 0;
        U3 = 0;
    }
    return !invalid;
}

} // namespace trovik
