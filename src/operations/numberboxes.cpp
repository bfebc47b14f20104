/*
 * Maps each number box's control name to the kind of number it may hold and checks text against
 * that kind. The name table is built once, on first use, and `form()` looks names up in it.
 * `typingPattern()` gives the regular expression for each kind, and `canHold()` matches the whole
 * text against it. `isNumber()` trims the text, applies `canHold()`, and also requires at least
 * one digit, so partial entries like "-" or "." pass `canHold()` but not `isNumber()`.
 */
#include "operations/numberboxes.h"

#include <QHash>
#include <QRegularExpression>

namespace trovik {

namespace {

using Form = NumberBoxes::Form;

const QHash<QString, Form> &table()
{
    // The lambda runs on the first call only; later calls return the same hash.
    static const QHash<QString, Form> boxes = [] {
        QHash<QString, Form> h;
        // Main window: intervals, times, counts, dates, serial number.
        for (const char *name : {"Text_T_A", "Text_T_B", "Text_Timeout", "Text_Delay", "Text_Retry", "Text_Black",
                                 "Text_Rec_int", "Text_Knots", "Text_T_Vel", "Text_Ser"})
            h.insert(QLatin1String(name), Form::Whole);
        // Adds twelve names, one for each group and part, such as "Text_ds_h" or "Text_end_y".
        for (const char *group : {"ds", "re", "end"})
            for (const char *part : {"h", "d", "m", "y"})
                h.insert(QStringLiteral("Text_%1_%2").arg(QLatin1String(group), QLatin1String(part)), Form::Whole);
        // Advanced settings: geofence corners in degrees (north/east chosen
        // apart), vibration threshold, voltage thresholds in volts.
        for (const char *name : {"Geo_Lat1", "Geo_Lat2", "Geo_Long1", "Geo_Long2", "Text2", "Text3", "Text4"})
            h.insert(QLatin1String(name), Form::Decimal);
        h.insert(QStringLiteral("text_vib"), Form::Whole);
        // Camera.
        h.insert(QStringLiteral("cam_phot_count"), Form::Whole);
        h.insert(QStringLiteral("cam_vid_time"), Form::Whole);
        // Setup Center.
        h.insert(QStringLiteral("Temp_corr"), Form::SignedDecimal);
        h.insert(QStringLiteral("TX_latency"), Form::Whole);
        h.insert(QStringLiteral("Text_Timezone"), Form::SignedWhole);
        // Batch Mode's next serial number; the battery simulator.
        h.insert(QStringLiteral("Serial"), Form::Whole);
        h.insert(QStringLiteral("Text_Capa"), Form::Decimal);
        h.insert(QStringLiteral("Text_TTF"), Form::Decimal);
        return h;
    }();
    return boxes;
}

} // namespace

Form NumberBoxes::form(const QString &control)
{
    // An unknown name yields None, so `canHold()` accepts any text and `isNumber()` rejects all of
    // it.
    return table().value(control, Form::None);
}

QString NumberBoxes::typingPattern(Form form)
{
    switch (form) {
    case Form::None: return QStringLiteral(".*");
    case Form::Whole: return QStringLiteral("[0-9]*");
    case Form::SignedWhole: return QStringLiteral("[-+]?[0-9]*");
    // Every part is optional, so "", "3", "3." and ".5" match while the user types; "3.5.1" does
    // not, because only one "." is allowed.
    case Form::Decimal: return QStringLiteral("[0-9]*\\.?[0-9]*");
    case Form::SignedDecimal: return QStringLiteral("[-+]?[0-9]*\\.?[0-9]*");
    }
    // A value outside the listed forms gets an empty pattern, which, once anchored, matches only
    // the empty text.
    return {};
}

bool NumberBoxes::canHold(const QString &text, Form form)
{
    // Anchoring makes the whole text match: "12a" fails Whole even though its start "12" would
    // match.
    const QRegularExpression re(QRegularExpression::anchoredPattern(typingPattern(form)));
    return re.match(text).hasMatch();
}

bool NumberBoxes::isNumber(const QString &text, Form form)
{
    // Without this, None's ".*" pattern would count any text that has a digit as a number.
    if (form == Form::None)
        return false;
    // `canHold()` allows no blanks, so trimming is what lets " 42 " count as a number.
    const QString t = text.trimmed();
    // What may be typed, with at least one digit.
    return canHold(t, form) && t.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

} // namespace trovik
