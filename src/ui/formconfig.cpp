/*
 * Builds the advanced device settings window in two columns and binds it to the settings' config
 * model. The left column holds receiver mode and option tick boxes; the right holds geofence,
 * vibration switch and voltage-threshold groups. Two local helpers make the repeated pieces:
 * options puts one exclusive set of radio buttons on a widget of its own, and edit makes a
 * fixed-width named line edit. But_Advance_Click has the settings fill the voltage fields,
 * disables the main window and shows. Command1_Click, also reached from the frame's close, shows
 * the note, enables the main window, hides, and then has set_voltage check the fields, showing an
 * error message when it returns false.
 */
#include "ui/formconfig.h"
#include "ui/namedwidget.h"

#include "operations/prompts.h"
#include "operations/settingsmodel.h"
#include "ui/modelbinder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trovik {

namespace {

// One exclusive group of option buttons in a row, on a parent of their own.
QWidget *options(QWidget *parent, const QString &array, int count, bool vertical = false)
{
    // Qt makes radio buttons exclusive per parent, so each set needs a widget of its own.
    // Option_Lat and Option_Long both sit in the geofence box and would otherwise act as one set.
    auto *w = new QWidget(parent);
    // The static_cast gives both branches of the conditional one type; vertical true yields a
    // QVBoxLayout.
    QBoxLayout *l = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(w)) : new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < count; ++i)
        l->addWidget(named<QRadioButton>(w, ControlModel::item(array, i)));
    // Only horizontal rows get a trailing stretch, which keeps their buttons packed to the left.
    if (!vertical)
        l->addStretch(1);
    return w;
}

QLineEdit *edit(QWidget *parent, const char *name, int width)
{
    // A fixed width keeps the field from stretching with its grid column.
    auto *e = named<QLineEdit>(parent, QLatin1String(name));
    e->setFixedWidth(width);
    return e;
}

} // namespace

FormConfig::FormConfig(SettingsModel &settings, Prompts &prompts, std::function<void(bool)> setMainWindowEnabled,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_prompts(prompts),
      m_setMainWindowEnabled(std::move(setMainWindowEnabled))
{
    setObjectName(QStringLiteral("Form_Config"));
    setWindowTitle(QStringLiteral("Advanced Device Settings"));

    auto *top = new QHBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    top->addLayout(left);
    top->addLayout(right);

    // Receiver.
    auto *mode = new QGroupBox(QStringLiteral("Mode"), this);
    auto *modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(options(mode, QStringLiteral("Option_Mode"), 5, true));
    left->addWidget(mode);
    for (const char *n : {"Check_GLP", "Check_GLONASS", "Check_Eph", "Check_Logbat", "Check_GPSCHARGE",
                          "Check_Charge", "Check_Lowc"}) {
        auto *c = named<QCheckBox>(this, QLatin1String(n));
        left->addWidget(c);
    }
    left->addStretch(1);

    // Geofence.
    auto *geo = new QGroupBox(QStringLiteral("Geofence"), this);
    auto *gg = new QGridLayout(geo);
    // Check_Geo spans all three columns; latitude and longitude fields sit in columns 1 and 2,
    // with the corner captions in column 0.
    gg->addWidget(named<QCheckBox>(geo, QStringLiteral("Check_Geo")), 0, 0, 1, 3);
    gg->addWidget(new QLabel(QStringLiteral("Latitude"), geo), 1, 1);
    gg->addWidget(new QLabel(QStringLiteral("Longitude"), geo), 1, 2);
    gg->addWidget(new QLabel(QStringLiteral("Corner 1"), geo), 2, 0);
    gg->addWidget(edit(geo, "Geo_Lat1", 80), 2, 1);
    gg->addWidget(edit(geo, "Geo_Long1", 80), 2, 2);
    gg->addWidget(new QLabel(QStringLiteral("Corner 2"), geo), 3, 0);
    gg->addWidget(edit(geo, "Geo_Lat2", 80), 3, 1);
    gg->addWidget(edit(geo, "Geo_Long2", 80), 3, 2);
    // Each two-button set sits under its own column, latitude or longitude.
    gg->addWidget(options(geo, QStringLiteral("Option_Lat"), 2), 4, 1);
    gg->addWidget(options(geo, QStringLiteral("Option_Long"), 2), 4, 2);
    gg->addWidget(new QLabel(QStringLiteral("Action:"), geo), 5, 0);
    gg->addWidget(options(geo, QStringLiteral("Option_geo"), 2, true), 5, 1, 1, 2);
    right->addWidget(geo);

    // Vibration switch.
    auto *vib = new QGroupBox(QStringLiteral("Vibration Switch"), this);
    auto *vg = new QGridLayout(vib);
    vg->addWidget(named<QCheckBox>(vib, QStringLiteral("Check_Vib")), 0, 0, 1, 2);
    vg->addWidget(named<QLabel>(vib, QStringLiteral("Label_VibThreshold")), 1, 0);
    auto *thr = new QHBoxLayout;
    thr->addWidget(edit(vib, "text_vib", 56));
    thr->addStretch(1);
    vg->addLayout(thr, 1, 1);
    vg->addWidget(named<QLabel>(vib, QStringLiteral("Label_VibAction")), 2, 0, Qt::AlignTop);
    vg->addWidget(options(vib, QStringLiteral("Option_vib"), 2, true), 2, 1);
    right->addWidget(vib);

    // Battery voltage thresholds.
    auto *volts = new QGroupBox(QStringLiteral("Battery Voltage Thresholds"), this);
    auto *tg = new QGridLayout(volts);
    // Each entry gives a caption and a field name. Rows 0 to 2 take the three thresholds, so r is
    // 3 for the note and 4 for the warning.
    const struct { const char *caption; const char *name; } thresholds[] = {
        {"Voltage threshold 1 (Startup)", "Text2"},
        {"Voltage threshold 2 (Shutdown)", "Text3"},
        {"Voltage threshold 3 (Critical low)", "Text4"}};
    int r = 0;
    for (const auto &t : thresholds) {
        tg->addWidget(new QLabel(QLatin1String(t.caption), volts), r, 0);
        tg->addWidget(edit(volts, t.name, 56), r, 1);
        tg->addWidget(new QLabel(QStringLiteral("V"), volts), r, 2);
        ++r;
    }
    tg->addWidget(new QLabel(QStringLiteral("0= use device defaults"), volts), r++, 0, 1, 3);
    auto *warning = new QLabel(QStringLiteral("Warning: these thresholds will directly impact hardware function "
                                              "and may lead to non-functional device or even damaged battery!"),
                               volts);
    warning->setWordWrap(true);
    // The fixed width of 300 and a minimum height of heightForWidth(300) give the wrapped warning
    // room for all its lines instead of letting the grid squeeze it.
    warning->setFixedWidth(300);
    warning->setMinimumHeight(warning->heightForWidth(300));
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    tg->addWidget(warning, r, 0, 1, 3);
    right->addWidget(volts);

    auto *close = named<QPushButton>(this, QStringLiteral("Command1"));
    connect(close, &QPushButton::clicked, this, &FormConfig::Command1_Click);
    right->addStretch(1);
    right->addWidget(close, 0, Qt::AlignRight);

    ModelBinder::bind(this, settings.config());
}

void FormConfig::But_Advance_Click()
{
    m_settings.showVoltageFields();
    if (m_setMainWindowEnabled)
        m_setMainWindowEnabled(false);
    show();
    raise();
    activateWindow();
}

void FormConfig::Command1_Click()
{
    m_prompts.message(QStringLiteral("Write settings to device to make changes go into effect."),
                      QStringLiteral("Info"), Prompts::Icon::Information);
    if (m_setMainWindowEnabled)
        m_setMainWindowEnabled(true);
    hide();
    // set_voltage runs after the window is hidden; only a false result brings the error message.
    if (!m_settings.set_voltage())
        m_prompts.message(QStringLiteral("Invalid voltage threshold settings detected. Reset to device defaults."),
                          QStringLiteral("Error"), Prompts::Icon::Error);
}

void FormConfig::closeEvent(QCloseEvent *event)
{
    // Closing through the frame takes the same way back as "Close".
    event->ignore();
    // When the window is already hidden, Command1_Click is not run again, so the note and checks
    // are not repeated.
    if (isVisible())
        Command1_Click();
}

} // namespace trovik
