/*
 * Builds the settings editor from group boxes whose fields carry control names, then binds them to
 * the main control model in one pass. The constructor lays out the left column (intervals, energy,
 * dates, slots) beside the scheduler grid, and it calls bindAll only once every widget exists. It
 * then makes the two slot frames' visibility follow their radio buttons. Scheduler cell and row
 * buttons do not write the model themselves: their clicks go to SettingsModel's Command1_Click and
 * Command2_Click with the cell or hour index.
 */
#include "ui/settingspanel.h"
#include "ui/namedwidget.h"

#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"
#include "ui/modelbinder.h"

#include <QCheckBox>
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

QLabel *text(QWidget *parent, const QString &caption)
{
    return new QLabel(caption, parent);
}

} // namespace

SettingsPanel::SettingsPanel(SettingsModel &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_model(settings.main())
{
    setObjectName(QStringLiteral("SettingsPanel"));
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout;
    left->addWidget(buildIntervals());
    left->addWidget(buildEnergy());
    auto *row = new QHBoxLayout;
    row->addWidget(buildDates(), 1);
    left->addLayout(row);
    left->addWidget(buildSlots());
    left->addStretch(1);
    top->addLayout(left, 1);
    top->addWidget(buildScheduler(), 0, Qt::AlignTop);

    // Must come after every build step, since bindAll finds only widgets that already exist under
    // the panel.
    bindAll();

    // A slot frame goes with its buttons when the firmware has no such choice.
    auto frames = [this] {
        // A frame is shown while either of its radios is visible in the model, and hidden when
        // both are.
        m_slot1->setVisible(m_model.visible(QStringLiteral("Option1(0)")) || m_model.visible(QStringLiteral("Option1(1)")));
        m_slot2->setVisible(m_model.visible(QStringLiteral("Option2(0)")) || m_model.visible(QStringLiteral("Option2(1)")));
    };
    // Only state changes of Option1(...) or Option2(...) items rerun the check.
    connect(&m_model, &ControlModel::stateChanged, this, [frames](const QString &name) {
        if (name.startsWith(QLatin1String("Option1(")) || name.startsWith(QLatin1String("Option2(")))
            frames();
    });
    // Sets the starting visibility, since no stateChanged has fired yet.
    frames();
}

QLineEdit *SettingsPanel::edit(QWidget *parent, const char *name, int width)
{
    // The name becomes the objectName that the binder and NumberInput look up; the width is in
    // pixels.
    auto *e = named<QLineEdit>(parent, QLatin1String(name));
    e->setFixedWidth(width);
    return e;
}

QWidget *SettingsPanel::buildIntervals()
{
    auto *box = new QGroupBox(QStringLiteral("Capture Settings"), this);
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    // Each row gives a caption, an edit box and a unit label in columns 0 to 2; an empty unit
    // still adds an empty label.
    const struct { const char *caption; const char *name; const char *unit; } rows[] = {
        {"Capture Interval Time A/Main", "Text_T_A", "s"},
        {"Capture Interval Time B", "Text_T_B", "s"},
        {"GPS Timeout", "Text_Timeout", "s"},
        {"Number of positions before log", "Text_Delay", ""}};
    int r = 0;
    for (const auto &row : rows) {
        g->addWidget(text(box, QLatin1String(row.caption)), r, 0);
        g->addWidget(edit(box, row.name, 64), r, 1);
        g->addWidget(text(box, QLatin1String(row.unit)), r, 2);
        ++r;
    }

    const char *checks[] = {"Check_Sync", "Check_Advsync", "Check_3D", "Check_LED", "Check_On", "Check_Log"};
    // Four per column: i = 0 to 3 fill rows 0 to 3 of column 4, and i = 4 and 5 go to rows 0 and 1
    // of column 5.
    for (int i = 0; i < 6; ++i)
        g->addWidget(named<QCheckBox>(box, QLatin1String(checks[i])), i % 4, 4 + i / 4);
    // Column 3 holds nothing and serves as a 24 px gap between the unit labels and the checkboxes.
    g->setColumnMinimumWidth(3, 24);
    // Stretch in column 6 keeps the used columns packed to the left.
    g->setColumnStretch(6, 1);
    return box;
}

QWidget *SettingsPanel::buildEnergy()
{
    auto *box = new QGroupBox(QStringLiteral("Energy Saving"), this);
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(4);

    g->addWidget(named<QCheckBox>(box, QStringLiteral("Check_2nd")), 0, 0);
    g->addWidget(edit(box, "Text_Retry", 64), 0, 1);
    // Labels made by named have no text; their captions come from the model once bound.
    g->addWidget(named<QLabel>(box, QStringLiteral("Label_Retry2")), 0, 2);

    g->addWidget(named<QCheckBox>(box, QStringLiteral("Check_Black")), 1, 0);
    g->addWidget(edit(box, "Text_Black", 64), 1, 1);
    g->addWidget(named<QLabel>(box, QStringLiteral("Label_Black")), 1, 2);

    g->addWidget(named<QCheckBox>(box, QStringLiteral("Check_Velo")), 2, 0);
    // The speed option is its own row widget spanning columns 1 to 3, so its captions and two edit
    // boxes sit on one line.
    auto *velo = new QWidget(box);
    auto *vl = new QHBoxLayout(velo);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->addWidget(text(velo, QStringLiteral("if speed >")));
    vl->addWidget(edit(velo, "Text_Knots", 48));
    vl->addWidget(text(velo, QStringLiteral("knots then use interval")));
    vl->addWidget(edit(velo, "Text_T_Vel", 56));
    vl->addWidget(text(velo, QStringLiteral("s")));
    vl->addStretch(1);
    g->addWidget(velo, 2, 1, 1, 3);

    // Own parent: the keep-alive buttons are one exclusive group.
    g->addWidget(named<QLabel>(box, QStringLiteral("Label5")), 3, 0);
    // Qt groups auto-exclusive radios by parent, so this container keeps them apart from any other
    // radio in the box.
    auto *keep = new QWidget(box);
    auto *kl = new QHBoxLayout(keep);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->addWidget(named<QRadioButton>(keep, QStringLiteral("Opt_keepa(0)")));
    kl->addWidget(named<QRadioButton>(keep, QStringLiteral("Opt_keepa(1)")));
    kl->addStretch(1);
    g->addWidget(keep, 3, 1, 1, 3);
    g->setColumnStretch(3, 1);
    return box;
}

QWidget *SettingsPanel::buildDates()
{
    auto *box = new QGroupBox(QStringLiteral("Dates (satellite UTC)"), this);
    auto *g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    g->setHorizontalSpacing(4);
    // Each row is a checkbox plus four boxes named Text_<group>_<part>; the "ds" row gives
    // Text_ds_h, Text_ds_d, Text_ds_m and Text_ds_y.
    const struct { const char *check; const char *group; } rows[] = {
        {"Check_DS", "ds"}, {"Check_Recover", "re"}, {"Check_End", "end"}};
    int r = 0;
    for (const auto &row : rows) {
        g->addWidget(named<QCheckBox>(box, QLatin1String(row.check)), r, 0);
        int col = 1;
        for (const char *part : {"h", "d", "m", "y"}) {
            const QString name = QStringLiteral("Text_%1_%2").arg(QLatin1String(row.group), QLatin1String(part));
            auto *e = named<QLineEdit>(box, name);
            e->setFixedWidth(36);
            // col advances twice per part, edit box then its unit label, so the four parts fill
            // columns 1 to 8.
            g->addWidget(e, r, col++);
            g->addWidget(text(box, QLatin1String(part)), r, col++);
        }
        ++r;
    }
    auto *rec = new QWidget(box);
    auto *rl = new QHBoxLayout(rec);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(text(rec, QStringLiteral("Recovery interval")));
    rl->addWidget(edit(rec, "Text_Rec_int", 64));
    rl->addWidget(text(rec, QStringLiteral("sec")));
    rl->addStretch(1);
    // After the loop r is 3, so the recovery row sits below the three date rows and spans columns
    // 0 to 8.
    g->addWidget(rec, r, 0, 1, 9);
    g->setColumnStretch(9, 1);
    return box;
}

QWidget *SettingsPanel::buildSlots()
{
    auto *w = new QWidget(this);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(named<QLabel>(w, QStringLiteral("Label9")));
    // Kept as members so the constructor can hide them; each frame is the parent of its two
    // radios, which therefore form a separate exclusive group.
    m_slot1 = new QGroupBox(QStringLiteral("Memory Slot 1"), w);
    auto *l1 = new QHBoxLayout(m_slot1);
    l1->addWidget(named<QRadioButton>(m_slot1, QStringLiteral("Option1(0)")));
    l1->addWidget(named<QRadioButton>(m_slot1, QStringLiteral("Option1(1)")));
    m_slot2 = new QGroupBox(QStringLiteral("Log Slot 2"), w);
    auto *l2 = new QHBoxLayout(m_slot2);
    l2->addWidget(named<QRadioButton>(m_slot2, QStringLiteral("Option2(0)")));
    l2->addWidget(named<QRadioButton>(m_slot2, QStringLiteral("Option2(1)")));
    l->addWidget(m_slot1);
    l->addWidget(m_slot2);
    l->addStretch(1);
    return w;
}

QWidget *SettingsPanel::buildScheduler()
{
    auto *box = new QGroupBox(QStringLiteral("Scheduler Settings"), this);
    auto *v = new QVBoxLayout(box);
    v->setSpacing(3);
    v->addWidget(named<QCheckBox>(box, QStringLiteral("Check_Schedul")));

    auto *grid = new QGridLayout;
    grid->setSpacing(1);
    constexpr int CellW = 28, CellH = 22;
    // Runs one past Days: the extra Label2 item heads the row-button column, shifted one column
    // right so column 1 + Days stays a gap.
    for (int d = 0; d <= WeeklyScheduler::Days; ++d) {
        auto *head = named<QLabel>(box, ControlModel::item(QStringLiteral("Label2"), d));
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, 1 + d + (d == WeeklyScheduler::Days ? 1 : 0));
    }
    grid->setColumnMinimumWidth(1 + WeeklyScheduler::Days, 4); // gap before the row buttons
    for (int h = 0; h < WeeklyScheduler::Hours; ++h) {
        auto *hour = named<QLabel>(box, ControlModel::item(QStringLiteral("Label3"), h));
        hour->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(hour, 1 + h, 0);
        for (int d = 0; d < WeeklyScheduler::Days; ++d) {
            // Cells are numbered hour by hour: index = Days * h + d, so hour 1, day 0 gets index
            // Days.
            const int index = WeeklyScheduler::Days * h + d;
            auto *cell = named<QPushButton>(box, WeeklyScheduler::cell(index));
            cell->setFixedSize(CellW, CellH);
            // TabFocus means a click does not take focus, so the keyboard focus stays where it
            // was.
            cell->setFocusPolicy(Qt::TabFocus);
            // Each cell captures its own index by value; the click is handed to the settings model
            // rather than written into the control model here.
            connect(cell, &QPushButton::clicked, this, [this, index] { m_settings.Command1_Click(index); });
            grid->addWidget(cell, 1 + h, 1 + d);
        }
        auto *all = named<QPushButton>(box, WeeklyScheduler::rowButton(h));
        all->setFixedSize(CellW, CellH);
        all->setFocusPolicy(Qt::TabFocus);
        // The caption is the state this button last gave the row, not what
        // the row holds now (a read or a cell clicked since may differ).
        all->setToolTip(QStringLiteral("Sets the whole hour on every day: A, B and - in turn. "
                                       "Shows the state it set last."));
        connect(all, &QPushButton::clicked, this, [this, h] { m_settings.Command2_Click(h); });
        // Column 2 + Days lies past the gap column, under the extra Label2 heading.
        grid->addWidget(all, 1 + h, 2 + WeeklyScheduler::Days);
    }
    v->addLayout(grid);
    auto *note = named<QLabel>(box, QStringLiteral("Label_UTC"));
    note->setWordWrap(true);
    v->addWidget(note);
    // Zero padding lets the captions fit the fixed 28 x 22 px buttons.
    box->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    return box;
}

// Binds each named child at most once; widgets whose names the model does not know are passed
// over.
void SettingsPanel::bindAll()
{
    // Marked as bound, so that the main window's own binding pass skips them.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->property("trovikBound").toBool() || !m_model.has(w->objectName()))
            continue;
        w->setProperty("trovikBound", true);
        ModelBinder::bindWidget(w, m_model);
    }
}

} // namespace trovik
