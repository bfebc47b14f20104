/*
 * Checks the settings number fields for texts that are no whole number, turns what it finds into
 * messages, and colors the fields concerned. Both finders use the same field list, built once from
 * the settings file's text entries that NumberBoxes gives a number form, with text_vib appended.
 * settingsFieldsWithoutNumber judges what the window holds now. fileNumberFindings compares a load
 * result with what the fields show after loading. markNumberFields takes either result, colors the
 * fields it names and clears every other number field.
 */
#include "operations/settingsnumbers.h"

#include "operations/controlmodel.h"
#include "operations/numberboxes.h"
#include "operations/settingsmodel.h"

namespace trovik {

namespace {

// Color value set on fields named in a finding; markNumberFields sets 0 on every other number
// field instead.
constexpr quint32 kNumberMarked = 0xC00000;

struct NumberBoxField {
    QString key;
    SettingsFile::Window window;
    QString caption;
};

// The number fields of the settings file, then the advanced dialog's one
// number that is written to the logger but not kept in files.
const QList<NumberBoxField> &numberFields()
{
    // Built on the first call and kept for the program's life, in SettingsFile::entries() order,
    // so findings follow that order with text_vib always last.
    static const QList<NumberBoxField> fields = [] {
        QList<NumberBoxField> list;
        for (const SettingsFile::Entry &e : SettingsFile::entries())
            if (e.form == SettingsFile::Form::Text && NumberBoxes::form(e.key) != NumberBoxes::Form::None)
                list.append({e.key, e.window, e.caption});
        // Appended outside the entry loop, so only the window-side finder and the marking see it;
        // fileNumberFindings walks entries() directly and never reports it.
        list.append({QStringLiteral("text_vib"), SettingsFile::Window::Config, QStringLiteral("Vibration switch threshold")});
        return list;
    }();
    return fields;
}

} // namespace

QList<NumberFinding> settingsFieldsWithoutNumber(const SettingsModel &s)
{
    QList<NumberFinding> out;
    for (const NumberBoxField &f : numberFields()) {
        const ControlModel &m = SettingsFileForm::model(s, f.window);
        // A field missing from its window's model, or disabled, is not reported.
        if (!m.has(f.key) || !m.enabled(f.key))
            continue;
        const QString text = m.text(f.key);
        // now stays empty, which findingLine words as "not a number".
        if (!NumberBoxes::isNumber(text, NumberBoxes::form(f.key)))
            out.append({f.key, f.caption, text, {}});
    }
    return out;
}

QList<NumberFinding> fileNumberFindings(const SettingsModel &s, const SettingsFile::LoadResult &r)
{
    QList<NumberFinding> out;
    for (const SettingsFile::Entry &e : SettingsFile::entries()) {
        // Only keys the loaded file gave are judged; a key absent from r.values yields no finding.
        const auto it = r.values.constFind(e.key);
        if (it == r.values.constEnd())
            continue;
        // Code entries are judged as signed decimals whatever NumberBoxes says of their key, and
        // their finding carries now "0".
        if (e.form == SettingsFile::Form::Code) {
            // A code that is no number is taken as 0, the logger's own default.
            if (!NumberBoxes::isNumber(*it, NumberBoxes::Form::SignedDecimal))
                out.append({e.key, e.caption, *it, QStringLiteral("0")});
            continue;
        }
        // Other forms, and text fields without a number form, give no finding.
        if (e.form != SettingsFile::Form::Text || NumberBoxes::form(e.key) == NumberBoxes::Form::None)
            continue;
        // Read from the window after loading, so it holds the text after the field's rules. The
        // texts are compared trimmed, so " 12" against "12" is no finding. A number the rules
        // changed gives a finding whose now is the shown text.
        const QString shown = SettingsFileForm::model(s, e.window).text(e.key);
        if (!NumberBoxes::isNumber(*it, NumberBoxes::form(e.key)))
            out.append({e.key, e.caption, *it, {}});
        else if (shown.trimmed() != it->trimmed())
            out.append({e.key, e.caption, *it, shown});
    }
    return out;
}

QString findingLine(const NumberFinding &f)
{
    // A non-empty now is worded by key. Key U1 with value x and now 0 gives "U1=x: not a number,
    // taken as 0 (caption)". Any key not starting with 'U' gets "more than the field holds, now
    // <shown>".
    const QString what = f.now.isEmpty()
                             ? QStringLiteral("not a number")
                             : (f.key.startsWith(QLatin1Char('U')) ? QStringLiteral("not a number, taken as %1")
                                                                    : QStringLiteral("more than the field holds, now %1"))
                                   .arg(f.now);
    return QStringLiteral("%1=%2: %3 (%4)").arg(f.key, f.value, what, f.caption);
}

QString noNumberText(const QList<NumberFinding> &fields)
{
    QStringList names;
    for (const NumberFinding &f : fields)
        names << QStringLiteral("%1 (\"%2\")").arg(f.caption, f.value);
    // Each field appears as its caption with the rejected text in quotes, joined by commas.
    return QStringLiteral("Not a whole number: %1. Nothing was written to the device; enter a number and write "
                          "again.")
        .arg(names.join(QStringLiteral(", ")));
}

QString fileNumbersText(const QList<NumberFinding> &findings)
{
    QStringList lines;
    for (const NumberFinding &f : findings)
        lines << findingLine(f);
    // Lines are joined with CRLF, with a blank line before and after the list of findings.
    return QStringLiteral("Some values of the file are no numbers the fields can hold:\r\n\r\n") + lines.join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n\r\nWrite Settings sends nothing while a field holds no number.");
}

void markNumberFields(SettingsModel &s, const QList<NumberFinding> &fields)
{
    for (const NumberBoxField &f : numberFields()) {
        ControlModel &m = SettingsFileForm::model(s, f.window);
        if (!m.has(f.key))
            continue;
        bool named = false;
        // A linear scan for each field; a key named twice still gives one mark.
        for (const NumberFinding &n : fields)
            named = named || n.key == f.key;
        // Color 0 clears the mark, so a field corrected since the last check loses its color on
        // the next call.
        m.setColor(f.key, named ? kNumberMarked : 0);
    }
}

} // namespace trovik
