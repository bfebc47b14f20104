/*
 * Describes what a settings file does when loaded into a settings editor that has just started.
 * FreshSettings builds a main model with default values. loadOverFreshStart() loads the file into
 * it, collects the values that are no numbers and, when asked, uses Shower to write a report. The
 * report has one section per window, the weekly scheduler grid and the skipped lines. Shower
 * writes through `m_out` into `m_text`, which text() returns, so the stream must be flushed first.
 */
#include "operations/settingsfileview.h"

#include "common/textnum.h"
#include "operations/controlmodel.h"
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controls/settingscontrols.h"
#include "operations/numberboxes.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/settingsnumbers.h"
#include "operations/weeklyscheduler.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace trovik {

namespace {

// A value the file gives a number field that is not a number, with the number
// the field reads it as; empty when it is one (or no number field).
QString notANumber(const QString &key, const QString &fileValue)
{
    const SettingsFile::Entry *e = SettingsFile::find(key);
    // An unknown key, and any form other than Text or Code, gives no finding.
    if (!e || (e->form != SettingsFile::Form::Text && e->form != SettingsFile::Form::Code))
        return {};
    // Code values are always checked as signed decimals; a text field takes its number form by
    // key, and None means it holds no number.
    const NumberBoxes::Form form = e->form == SettingsFile::Form::Code
                                               ? NumberBoxes::Form::SignedDecimal
                                               : NumberBoxes::form(key);
    if (form == NumberBoxes::Form::None || NumberBoxes::isNumber(fileValue, form))
        return {};
    return QStringLiteral("not a number: counts as %1").arg(plainNumber(leadingNumber(fileValue)));
}

// The settings editor of a window that has just started.
struct FreshSettings {
    ControlModel main{QStringLiteral("hauptform")};
    // Members are built in declaration order, so this comma expression defines the main window's
    // controls before `settings` is built on `main`. `defined` exists only to run it.
    bool defined = (defineMainWindowControls(main), true); // before the settings model
    SettingsModel settings{main};
    // The defaults are those of a window with no device connected and today's UTC date, so the
    // date fields depend on the day the report is run.
    FreshSettings() { settings.load_defaults(false, QDateTime::currentDateTimeUtc().date()); }
};

QString checkWord(int value)
{
    // 1 is "on" and 2 is "grey"; any other value reads "off".
    return value == 1 ? QStringLiteral("on") : value == 2 ? QStringLiteral("grey") : QStringLiteral("off");
}

class Shower
{
public:
    Shower(const SettingsModel &s, const SettingsFile::LoadResult &r) : m_s(s), m_r(r) {}

    void section(const QString &title, SettingsFile::Window window)
    {
        m_out << "\n" << title << "\n";
        QString doneGroup;
        for (const SettingsFile::Entry &e : SettingsFile::entries()) {
            // Scheduler cells are left to grid(), and entries of other windows are passed over.
            if (e.window != window || e.form == SettingsFile::Form::Cell)
                continue;
            // An option group is printed once, at its first entry; the entries after it are
            // skipped while the group name stays the same.
            if (!e.group.isEmpty()) {
                if (e.group != doneGroup)
                    optionGroup(e);
                doneGroup = e.group;
                continue;
            }
            single(e);
        }
    }

    void grid()
    {
        const ControlModel &m = m_s.main();
        m_out << "\nWeekly scheduler (\"Enable Scheduler\": " << checkWord(m.value(QLatin1String(SettingsControls::kSchedulerEnable)))
              << "; A = interval A, B = interval B, - = off)\n    ";
        // Each hour is padded to two digits in a column three wide: hour 5 prints as " 05".
        for (int h = 0; h < WeeklyScheduler::Hours; ++h)
            m_out << QString::number(h).rightJustified(2, QLatin1Char('0')).rightJustified(3);
        m_out << "\n";
        const char *const days[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
        int missing = 0;
        for (int d = 0; d < WeeklyScheduler::Days; ++d) {
            m_out << "  " << days[d];
            for (int h = 0; h < WeeklyScheduler::Hours; ++h) {
                const QString cell = WeeklyScheduler::cell(h, d);
                // A cell that is missing from the file still shows the model's text, which is its
                // default.
                missing += !m_r.values.contains(cell);
                m_out << QString(m.text(cell)).rightJustified(3);
            }
            m_out << "\n";
        }
        if (missing)
            m_out << "  (" << missing << " of 168 cells not in the file: defaults shown)\n";
    }

    void skipped()
    {
        if (m_r.skipped.isEmpty())
            return;
        // Each line's text is cut to 60 bytes, with "..." added when it was longer.
        m_out << "\nLines that loading skips (" << m_r.skipped.size() << "):\n";
        for (const auto &k : m_r.skipped)
            m_out << "  line " << k.line << ": \"" << QString::fromLatin1(k.text.left(60))
                  << (k.text.size() > 60 ? "..." : "") << "\": " << k.reason << "\n";
    }

    QString text() const { return m_text; }

private:
    const ControlModel &model(SettingsFile::Window w) const
    {
        return w == SettingsFile::Window::Config ? m_s.config()
               : w == SettingsFile::Window::Camera ? m_s.camera() : m_s.main();
    }

    // Where a value came from: the file as it stands, changed by a field rule, or
    // not in the file; and a file value that is not a number where one belongs.
    QString origin(const QString &key, const QString &shown) const
    {
        // The checks run in order: absent from the file, then not a number, then a file text that
        // a field rule changed. A value loaded as written gets no note.
        const auto it = m_r.values.constFind(key);
        if (it == m_r.values.constEnd())
            return QStringLiteral("  (not in the file: default)");
        const QString why = notANumber(key, *it);
        if (!why.isEmpty())
            return QStringLiteral("  (file: \"%1\" is %2)").arg(*it, why);
        if (*it != shown)
            return QStringLiteral("  (file: \"%1\")").arg(*it);
        return {};
    }

    void single(const SettingsFile::Entry &e)
    {
        QString caption = e.caption;
        QString value;
        if (e.form == SettingsFile::Form::Code) {
            // Code 0 shows "device default" instead of volts, and the raw code is appended in both
            // cases.
            const double code = e.key == QLatin1String("U1") ? m_s.U1 : e.key == QLatin1String("U2") ? m_s.U2 : m_s.U3;
            value = code == 0 ? QStringLiteral("device default")
                              : SettingsModel::voltsText(code) + QStringLiteral(" V");
            value += QStringLiteral(" (code %1)").arg(plainNumber(code));
            const auto it = m_r.values.constFind(e.key);
            // Like origin(), but a code the model changed gets no note.
            const QString why = it == m_r.values.constEnd() ? QString() : notANumber(e.key, *it);
            m_out << "  " << caption << ": " << value
                  << (it == m_r.values.constEnd() ? QStringLiteral("  (not in the file: default)")
                      : why.isEmpty()             ? QString()
                                                  : QStringLiteral("  (file: \"%1\" is %2)").arg(*it, why))
                  << "\n";
            return;
        }
        const ControlModel &m = model(e.window);
        // An entry with no caption takes its control's own text.
        if (caption.isEmpty())
            caption = m.text(e.key);
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1); // "Delayed start from date:"
        const QString raw = SettingsFileForm::valueText(m_s, e);
        // A check box shows a word, but origin() compares the file against the raw number, so a
        // file "1" under "on" gets no note.
        value = e.form == SettingsFile::Form::Check ? checkWord(m.value(e.key)) : raw;
        m_out << "  " << caption << ": " << value << origin(e.key, raw) << "\n";
    }

    void optionGroup(const SettingsFile::Entry &first)
    {
        const ControlModel &m = model(first.window);
        const int selected = m.selected(first.group);
        bool any = false;
        for (int i = 0; i < m.itemCount(first.group); ++i)
            any = any || m_r.values.contains(ControlModel::item(first.group, i));
        m_out << "  " << first.caption << ": "
              << (selected < 0 ? QStringLiteral("none selected") : m.text(ControlModel::item(first.group, selected)))
              << (any ? QString() : QStringLiteral("  (not in the file: default)")) << "\n";
    }

    const SettingsModel &m_s;
    const SettingsFile::LoadResult &m_r;
    QString m_text;

public:
    // This stream is public so that loadOverFreshStart() can write the heading and flush it
    // itself.
    QTextStream m_out{&m_text};
};

} // namespace

QByteArray freshSettingsFile()
{
    FreshSettings fresh;
    return SettingsFileForm::save(fresh.settings);
}

FreshLoad loadOverFreshStart(const QString &path, bool inWords)
{
    FreshLoad load;
    FreshSettings fresh;
    // When the file does not open, `openError` says why and the result stays empty.
    load.opened = SettingsFileForm::load(fresh.settings, path, &load.result, &load.openError);
    // A file that did not open, or had no settings, gets no findings and no report.
    if (!load.opened || load.result.applied == 0)
        return load;
    for (const NumberFinding &f : fileNumberFindings(fresh.settings, load.result))
        load.numberLines << findingLine(f);
    // The findings come from the file's values; the fields without a number come from the model as
    // it stands after loading.
    const QList<NumberFinding> noNumber = settingsFieldsWithoutNumber(fresh.settings);
    if (!noNumber.isEmpty())
        load.noNumber = noNumberText(noNumber);
    if (!inWords)
        return load;

    Shower show(fresh.settings, load.result);
    show.m_out << "Settings file " << path << ": " << load.result.applied << " entries applied, "
               << load.result.skipped.size() << " lines skipped\n";
    show.section(QStringLiteral("Main window"), SettingsFile::Window::Main);
    show.section(QStringLiteral("Advanced Device Settings"), SettingsFile::Window::Config);
    show.section(QStringLiteral("Voltage thresholds"), SettingsFile::Window::Codes);
    show.section(QStringLiteral("Camera Settings"), SettingsFile::Window::Camera);
    show.grid();
    show.skipped();
    // QTextStream buffers its writes, so without this flush text() could miss the end of the
    // report.
    show.m_out.flush();
    load.words = show.text();
    return load;
}

} // namespace trovik
