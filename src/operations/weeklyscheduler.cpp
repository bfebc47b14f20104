/*
 * Builds and drives the weekly scheduler grid inside a ControlModel: 168 cell buttons, 24 row
 * buttons, day and hour labels and a UTC note, whose button captions are the schedule itself.
 * define creates the buttons disabled. installRules makes Check_Schedul enable them and decides
 * Check_Advsync. The click handlers then move captions on through nextCaption, and activeCells
 * counts the hours in use.
 */
#include "operations/weeklyscheduler.h"
#include "device/firmwareversion.h"

#include "common/textnum.h"
#include "settings/settingsfile.h"
#include "settings/settingsrules.h"

namespace trovik {

using K = ControlModel::Kind;

QString WeeklyScheduler::cell(int index)
{
    return ControlModel::item(QStringLiteral("Command1"), index);
}

QString WeeklyScheduler::cell(int hour, int day)
{
    // Grouped by hour: hour 2, day 3 (We) is index 7 * 2 + 3 = 17.
    return cell(Days * hour + day);
}

QString WeeklyScheduler::rowButton(int hour)
{
    return ControlModel::item(QStringLiteral("Command2"), hour);
}

void WeeklyScheduler::define(ControlModel &m)
{
    m.define("Check_Schedul", K::Check, "Enable Scheduler", 0, "Turn on weekly scheduler");
    const char *days[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa", "All"};
    // d runs up to Days inclusive, so eight day labels are made, the last one captioned All.
    for (int d = 0; d <= Days; ++d)
        m.define(ControlModel::item(QStringLiteral("Label2"), d), K::Label, QLatin1String(days[d]));
    for (int h = 0; h < Hours; ++h)
        m.define(ControlModel::item(QStringLiteral("Label3"), h), K::Label,
                 QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < Cells; ++i)
        m.define(cell(i), K::Button, QStringLiteral("A"));
    for (int h = 0; h < Hours; ++h)
        m.define(rowButton(h), K::Button, QStringLiteral("A"));
    m.define("Label_UTC", K::Label, "Note: All times are satellite UTC time");
    // Only the cell and row buttons are switched off; the labels and the UTC note stay enabled.
    setAllEnabled(m, false);
}

void WeeklyScheduler::installRules(ControlModel &m, std::function<bool()> adminMode)
{
    m.addRule(QStringLiteral("Check_Schedul"), [&m, adminMode](const QString &) {
        if (m.checked(QStringLiteral("Check_Schedul"))) {
            setAllEnabled(m, true);
            // An empty adminMode counts as not admin.
            const bool admin = adminMode && adminMode();
            // Advanced Syncmode stays disabled only when Text_SW is below 3.1 and admin mode is
            // off; software 3.0 with admin mode still enables it.
            m.setEnabled(QStringLiteral("Check_Advsync"),
                         !(versionBelow(m.text(QStringLiteral("Text_SW")), "3.1") && !admin));
        } else {
            setAllEnabled(m, false);
            // Turning the scheduler off also unticks Check_Advsync, not just disables it.
            m.setOff(QStringLiteral("Check_Advsync"));
        }
    });
}

QString WeeklyScheduler::nextCaption(const QString &caption)
{
    // The caption goes through SettingsFile's slot mapping and back, so the cycle follows the
    // slots the settings file knows.
    return SettingsFile::captionOf(nextSlot(SettingsFile::slotOf(caption)));
}

void WeeklyScheduler::Command1_Click(ControlModel &m, int index)
{
    // Indices outside 0..Cells-1 are ignored.
    if (index < 0 || index >= Cells)
        return;
    const QString name = cell(index);
    m.setText(name, nextCaption(m.text(name)));
}

void WeeklyScheduler::Command2_Click(ControlModel &m, int row)
{
    if (row < 0 || row >= Hours)
        return;
    // The next caption comes from the row button, not the cells, so the seven cells all get the
    // same caption even when they differed before.
    const QString next = nextCaption(m.text(rowButton(row)));
    for (int d = 0; d < Days; ++d)
        m.setText(cell(row, d), next);
    m.setText(rowButton(row), next);
}

void WeeklyScheduler::setAllCaptions(ControlModel &m, const QString &caption)
{
    for (int h = 0; h < Hours; ++h)
        m.setText(rowButton(h), caption);
    for (int i = 0; i < Cells; ++i)
        m.setText(cell(i), caption);
}

void WeeklyScheduler::setAllEnabled(ControlModel &m, bool on)
{
    for (int i = 0; i < Cells; ++i)
        m.setEnabled(cell(i), on);
    for (int h = 0; h < Hours; ++h)
        m.setEnabled(rowButton(h), on);
}

int WeeklyScheduler::activeCells(const ControlModel &m)
{
    int n = 0;
    for (int i = 0; i < Cells; ++i) {
        const QString &c = m.text(cell(i));
        // Only A and B count; "-" or any other caption is idle. Write Settings refuses a checked
        // scheduler when this returns 0.
        if (c == QLatin1String("A") || c == QLatin1String("B"))
            ++n;
    }
    return n;
}

} // namespace trovik
