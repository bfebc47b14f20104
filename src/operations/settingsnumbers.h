#pragma once
#include "operations/settingsfileform.h"

#include <QList>
#include <QString>

namespace trovik {

class SettingsModel;

// Settings fields that hold a number for the logger, and what they hold when
// it is none: a text that is no whole number would be sent as the number it
// happens to start with ("abc" as 0, then 1 s), so it is pointed out on
// loading and Write Settings refuses it.
struct NumberFinding {
    QString key;     // control name: "Text_T_A", "U1"
    QString caption; // the field as the window calls it
    QString value;   // the text: the file's value, or the field's
    QString now;     // loading: what the field holds after its rules, when that differs
};

// The number fields whose values reach the logger and that hold no whole
// number now. Disabled fields are left out: their values are not sent (and
// the user could not correct them).
QList<NumberFinding> settingsFieldsWithoutNumber(const SettingsModel &settings);

// The values a loaded file gave number fields that are no numbers, or that
// the field's rules changed (more than the field holds).
QList<NumberFinding> fileNumberFindings(const SettingsModel &settings, const SettingsFile::LoadResult &result);

// Write Settings' refusal, naming the fields.
QString noNumberText(const QList<NumberFinding> &fields);
// Loading's message, naming the keys and values.
QString fileNumbersText(const QList<NumberFinding> &findings);
// One line of a finding: "Text_T_A=abc: not a number (Capture Interval Time A/Main)".
QString findingLine(const NumberFinding &finding);

// Marks the fields named, and clears the mark of every other number field.
void markNumberFields(SettingsModel &settings, const QList<NumberFinding> &fields);

} // namespace trovik
