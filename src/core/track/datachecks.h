#pragma once
#include "retrieval/logrecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>

namespace trovik {

// The data checks: rules that mark fixes a researcher would not trust (a weak
// fix, a jump no animal makes, time standing still or running backwards, a
// position that is none) so that the analysis can leave them out. They flag
// and never delete: every fix stays in every file and in Track View.
enum class CheckRule : quint8 { Satellites, Hdop, Speed, Time, Position };
inline constexpr int kCheckRuleCount = 5;

// What the rules know of the fixes before the one looked at.
struct CheckHistory {
    qint64 previousTime = kNoTime; // the previous fix with a real time, flagged or not
    // The previous fix with a real time that no rule flagged: a spike is
    // measured from the last good fix, so one bad fix does not flag the next.
    bool hasReference = false;
    double referenceLat = 0;
    double referenceLon = 0;
    qint64 referenceTime = kNoTime;
};

// One row of the rule table.
struct CheckRuleInfo {
    CheckRule rule;
    const char *name;      // "satellites": GeoJSON's flag, JSON keys, the report's columns
    const char *limitName; // the command line's --check-<limitName>; nullptr: the rule has no limit
    double defaultLimit;
    // The fix at `time` (UTC seconds, a real moment) breaks the rule: true,
    // with the value the rule measured in `*measured` (null: the verdict alone
    // is wanted, which may spare the rule some work).
    bool (*trips)(const RecordValues &fix, qint64 time, const CheckHistory &history, double limit,
                  double *measured);
    // What a flag of the rule means, for a limit ("Fewer than 4 satellites").
    QString (*label)(double limit);
    // The measured value as a reason ("3 satellites").
    QString (*reason)(double measured);
};

// Whether `limit` is one the rule can work with: satellites a whole number
// 0..63, HDOP a number from 0, speed a number above 0.
bool validCheckLimit(CheckRule rule, double limit);

// The rules in the order they are shown and counted.
const std::array<CheckRuleInfo, kCheckRuleCount> &checkRules();
const CheckRuleInfo &checkRule(CheckRule rule);

// Which rules run and their limits. Default: every rule on with its default
// limit, as Setup starts.
struct DataCheckSettings {
    std::array<bool, kCheckRuleCount> on;
    std::array<double, kCheckRuleCount> limit;

    DataCheckSettings();
    // Every rule off: the files are today's, byte for byte.
    static DataCheckSettings none();
    bool any() const;
    bool isOn(CheckRule r) const { return on[size_t(r)]; }
    double limitOf(CheckRule r) const { return limit[size_t(r)]; }
    bool operator==(const DataCheckSettings &o) const { return on == o.on && limit == o.limit; }
};

// The flags of one fix: the rules it breaks, each with its measured value.
struct FixFlags {
    quint8 rules = 0; // bit (1 << rule) per rule broken
    std::array<double, kCheckRuleCount> values{};

    bool flagged() const { return rules != 0; }
    bool has(CheckRule r) const { return rules & (1u << unsigned(r)); }
    double value(CheckRule r) const { return values[size_t(r)]; }
    // "speed,time": the names of the rules broken, in table order.
    QByteArray names() const;
    // "3 satellites; 41.2 m/s from the last unflagged fix" for Track View's table.
    QString reason() const;
};

// How many fixes each rule flagged.
struct CheckCounts {
    std::array<qint64, kCheckRuleCount> perRule{};
    qint64 flagged = 0; // fixes with at least one flag
    qint64 fixes = 0;   // fixes looked at

    void add(const FixFlags &flags);
    qint64 of(CheckRule r) const { return perRule[size_t(r)]; }
    // Label and count of every rule that is on, in table order.
    QList<QPair<QString, QString>> lines(const DataCheckSettings &settings) const;
    // The same as lines of text ("Fewer than 4 satellites: 1").
    QStringList textLines(const DataCheckSettings &settings) const;
};

// The rules over the records of a track, one after the other in record order.
// Status records and fixes whose stamp names no real moment are never flagged
// and are no previous fix to the next.
class DataChecker
{
public:
    // Values: each flag carries what its rule measured (Track View shows it).
    // VerdictOnly: the flags alone, as a file that marks the fixes needs them.
    enum class Measure { Values, VerdictOnly };

    explicit DataChecker(const DataCheckSettings &settings, Measure measure = Measure::Values)
        : m_settings(settings), m_measure(measure)
    {
    }

    FixFlags check(const RecordValues &record);
    const CheckCounts &counts() const { return m_counts; }
    const DataCheckSettings &settings() const { return m_settings; }

private:
    DataCheckSettings m_settings;
    Measure m_measure;
    CheckHistory m_history;
    CheckCounts m_counts;
};

} // namespace trovik
