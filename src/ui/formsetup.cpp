/*
 * Builds the preferences dialog from widgets named after controls of the Preferences model, which
 * ModelBinder::bind then ties to it, and handles the ways out. Ok calls Preferences::acceptOk,
 * hides the dialog and emits finishedEditing. Cancel and Escape write back the values captured in
 * showEvent. m_opened is refilled on every show, so Cancel returns to the most recent opening, not
 * the first. The password field Text1 stays out of that capture and is emptied on Cancel.
 */
#include "ui/formsetup.h"

#include "operations/preferences.h"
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
// Sets the object name and hands back the same widget, so creating, naming and adding to a layout
// fit in one expression; the object name is what the model binding matches.
QWidget *named(QWidget *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// One radio button per item: "Speed" with count 3 gives the buttons for items 0, 1 and 2 of the
// Speed array. Buttons sharing the group box as parent are mutually exclusive by Qt's default
// auto-exclusivity.
QGroupBox *optionGroup(const QString &title, const QString &array, int count, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < count; ++i)
        layout->addWidget(named(new QRadioButton(box), ControlModel::item(array, i)));
    return box;
}
} // namespace

FormSetup::FormSetup(Preferences &prefs, QWidget *parent)
    : QDialog(parent), m_prefs(prefs)
{
    setObjectName(QStringLiteral("Form_Setup"));
    setWindowTitle(QStringLiteral("Control Center Setup"));
    setModal(false);

    auto *grid = new QGridLayout(this);

    auto *save = new QGroupBox(QStringLiteral("Save Data:"), this);
    auto *saveLayout = new QVBoxLayout(save);
    // The check boxes are created without text; only their object names tie them to the model.
    for (const char *c : {"Check_Addname", "Check_Addserial", "Check_No_Pageread", "Check_usemem", "Check_Logfile",
                          "Check_Newonly"})
        saveLayout->addWidget(named(new QCheckBox(save), QString::fromLatin1(c)));
    // Records without a check byte (software below 3.0) on a doubtful line.
    saveLayout->addWidget(named(new QCheckBox(save), QStringLiteral("Check_Confirm")));
    // Spans rows 0 and 1 of column 0, beside the speed and separator groups stacked in rows 0 and
    // 1 of column 1.
    grid->addWidget(save, 0, 0, 2, 1);

    grid->addWidget(optionGroup(QStringLiteral("Data transfer speed"), QStringLiteral("Speed"), 3, this), 0, 1);
    grid->addWidget(optionGroup(QStringLiteral("Datafield separator:"), QStringLiteral("Opt_Sepa"), 2, this), 1, 1);
    grid->addWidget(optionGroup(QStringLiteral("Extract Data:"), QStringLiteral("Opt_Data"), 2, this), 2, 0);
    grid->addWidget(optionGroup(QStringLiteral("Date Format:"), QStringLiteral("Opt_Date"), 2, this), 2, 1);

    auto *temp = new QGroupBox(QStringLiteral("Temperature correction"), this);
    auto *tempLayout = new QHBoxLayout(temp);
    tempLayout->addWidget(named(new QLineEdit(temp), QStringLiteral("Temp_corr")));
    grid->addWidget(temp, 3, 0);

    auto *latency = new QGroupBox(QStringLiteral("TX latency"), this);
    auto *latLayout = new QHBoxLayout(latency);
    latLayout->addWidget(named(new QLineEdit(latency), QStringLiteral("TX_latency")));
    grid->addWidget(latency, 3, 1);

    auto *zone = new QGroupBox(QStringLiteral("Time Zone:"), this);
    auto *zoneLayout = new QHBoxLayout(zone);
    zoneLayout->addWidget(named(new QCheckBox(zone), QStringLiteral("Check_Timezone")));
    auto *zoneText = new QLineEdit(zone);
    zoneText->setMaximumWidth(60);
    zoneLayout->addWidget(named(zoneText, QStringLiteral("Text_Timezone")));
    zoneLayout->addWidget(new QLabel(QStringLiteral("hours"), zone));
    grid->addWidget(zone, 4, 0, 1, 2);

    // Flags only: every fix stays in the files and in Track View.
    auto *checks = new QGroupBox(QStringLiteral("Data checks"), this);
    checks->setObjectName(QStringLiteral("Group_DataChecks"));
    checks->setToolTip(QStringLiteral("Fixes a check flags are marked (Movebank CSV, GeoJSON, Track View), "
                                      "never removed"));
    auto *checksLayout = new QGridLayout(checks);
    // Each rule's row is its enum value; the note goes at row kCheckRuleCount, and the stretch row
    // below it takes spare height so the rows stay packed at the top.
    for (const CheckRuleInfo &r : checkRules()) {
        const int row = int(r.rule);
        checksLayout->addWidget(named(new QCheckBox(checks), QLatin1String(Preferences::checkControl(r.rule))), row, 0);
        // limitControl gives null for a rule without a limit, and that row then has only its check
        // box.
        if (const char *limit = Preferences::limitControl(r.rule)) {
            auto *edit = new QLineEdit(checks);
            edit->setMaximumWidth(60);
            checksLayout->addWidget(named(edit, QLatin1String(limit)), row, 1);
        }
    }
    auto *checksNote = new QLabel(QStringLiteral("Flagged fixes are marked in Movebank CSV, GeoJSON and\n"
                                                 "Track View; no fix is ever removed."),
                                  checks);
    checksLayout->addWidget(checksNote, kCheckRuleCount, 0, 1, 2);
    checksLayout->setRowStretch(kCheckRuleCount + 1, 1);
    // The data checks column spans rows 0 to 4 of column 2, to the right of every other group.
    grid->addWidget(checks, 0, 2, 5, 1);

    auto *trace = new QVBoxLayout;
    trace->addWidget(named(new QCheckBox(this), QStringLiteral("Check_Trace")));
    m_traceFolder = new QLabel(this);
    m_traceFolder->setObjectName(QStringLiteral("Label_TraceFolder"));
    m_traceFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trace->addWidget(m_traceFolder);
    grid->addLayout(trace, 5, 0, 1, 2);

    auto *admin = new QHBoxLayout;
    admin->addWidget(new QLabel(QStringLiteral("Control Center Admin password"), this));
    auto *password = new QLineEdit(this);
    // The field holds a secret: never shown on screen.
    password->setEchoMode(QLineEdit::Password);
    admin->addWidget(named(password, QStringLiteral("Text1")));
    grid->addLayout(admin, 6, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("Command1"));
    // As the default button, Ok is pressed by Enter anywhere in the dialog.
    ok->setDefault(true);
    buttons->addWidget(ok);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("But_Cancel"));
    cancel->setToolTip(QStringLiteral("Leave without the changes made since the window was opened"));
    buttons->addWidget(cancel);
    // The buttons span all three columns, so they stay under the data checks column too.
    grid->addLayout(buttons, 7, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &FormSetup::okClicked);
    connect(cancel, &QPushButton::clicked, this, &FormSetup::cancelClicked);

    // Bound last, after every named child exists.
    ModelBinder::bind(this, prefs.model());
}

void FormSetup::setTraceFolder(const QString &folder)
{
    m_traceFolder->setText(QStringLiteral("One file per connection, kept in ") + folder);
}

void FormSetup::okClicked()
{
    // finishedEditing comes after hide, so the receiver that enables and raises the main window
    // brings it in front of a dialog already gone.
    m_prefs.acceptOk();
    hide();
    emit finishedEditing();
}

void FormSetup::showEvent(QShowEvent *event)
{
    // What Cancel goes back to: every value this window shows, but the
    // password (its effects are not undone and it is not kept).
    m_opened.clear();
    const ControlModel &m = m_prefs.model();
    // findChildren also returns widgets nested in group boxes. Only names the model knows are
    // kept, and only Text, Check and Option kinds; each entry stores both text and value, and
    // Cancel uses the one its kind needs.
    for (const QWidget *w : findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (!m.has(name) || name == QLatin1String("Text1"))
            continue;
        const ControlModel::Control &c = m.control(name);
        if (c.kind == ControlModel::Kind::Text || c.kind == ControlModel::Kind::Check
            || c.kind == ControlModel::Kind::Option)
            m_opened.append({name, c.text, c.value});
    }
    QDialog::showEvent(event);
}

void FormSetup::cancelClicked()
{
    ControlModel &m = m_prefs.model();
    // Option buttons first cleared and then set: the one selected comes back
    // whatever order they stand in.
    for (const Kept &k : m_opened) {
        // Text controls get their text back, check boxes their value; option buttons wait for the
        // two passes below.
        const ControlModel::Kind kind = m.control(k.name).kind;
        if (kind == ControlModel::Kind::Text)
            m.setText(k.name, k.text);
        else if (kind == ControlModel::Kind::Check)
            m.setValue(k.name, k.value);
    }
    // The first pass sets each button that was selected, the second sets the others to 0. Example:
    // Speed opened on item 1 and the user picked item 2, so the first pass sets item 1 to 1 and
    // the second sets items 0 and 2 to 0.
    for (const Kept &k : m_opened)
        if (m.control(k.name).kind == ControlModel::Kind::Option && k.value)
            m.setValue(k.name, 1);
    for (const Kept &k : m_opened)
        if (m.control(k.name).kind == ControlModel::Kind::Option && !k.value)
            m.setValue(k.name, 0);
    // The password is emptied rather than restored.
    m.setText(QStringLiteral("Text1"), QString());
    hide();
    emit finishedEditing();
}

void FormSetup::closeEvent(QCloseEvent *event)
{
    // Leaving through the frame must not strand the disabled main window.
    m_prefs.acceptOk();
    QDialog::closeEvent(event);
    emit finishedEditing();
}

void FormSetup::reject()
{
    // cancelClicked hides the dialog itself; QDialog::reject is not called, so no rejected or
    // finished signal is emitted.
    cancelClicked();
}

} // namespace trovik
