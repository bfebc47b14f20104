#include "track/datachecks.h"

#include "retrieval/recorddecoder.h"
#include "track/track.h"

#include <cmath>

namespace trovik {

namespace {

// Degrees in the logger's unit, 1/10000 arc minute.
constexpr qint64 kE4MinutesPerDegree = 600000;

bool fewSatellites(const RecordValues &fix, qint64, const CheckHistory &, double limit, double *measured)
{
    if (measured)
        *measured = fix.satellites;
    return fix.satellites < limit;
}

bool highHdop(const RecordValues &fix, qint64, const CheckHistory &, double limit, double *measured)
{
    const double hdop = fix.hdopTenths / 10.0;
    if (measured)
        *measured = hdop;
    return hdop > limit;
}

bool noPosition(const RecordValues &fix, qint64, const CheckHistory &, double, double *measured)
{
    const bool latOut = fix.latitudeE4Minutes > 90 * kE4MinutesPerDegree;
    const bool lonOut = fix.longitudeE4Minutes > 180 * kE4MinutesPerDegree;
    if (measured)
        *measured = latOut ? fix.latitude() : lonOut ? fix.longitude() : 0;
    return latOut || lonOut || (fix.latitudeE4Minutes == 0 && fix.longitudeE4Minutes == 0);
}

// From the last unflagged fix: a spike is one fix, not the fix after it too.
bool tooFast(const RecordValues &fix, qint64 time, const CheckHistory &h, double limit, double *measured)
{
    if (!h.hasReference || time <= h.referenceTime)
        return false; // no speed to tell; the time rule speaks for a time not after
    // A position that is none implies no speed; the position rule speaks for it.
    if (noPosition(fix, time, h, 0, nullptr))
        return false;
    const double allowed = limit * double(time - h.referenceTime); // metres
    const double lat = fix.latitude();
    const double lon = fix.longitude();
    // The great circle is never shorter than the step in latitude, and never
    // longer than that step and the one along the parallel: between the two
    // the verdict needs no trigonometry (most fixes of a track, so that an
    // export of a million stays quick). The speed itself is worked out when
    // it is asked for.
    constexpr double metresPerDegree = kEarthRadiusMetres * M_PI / 180.0;
    const double dLat = std::fabs(lat - h.referenceLat);
    const double dLon = std::fabs(lon - h.referenceLon);
    if (metresPerDegree * (dLat + std::min(dLon, 360.0 - dLon)) <= allowed)
        return false;
    if (!measured && metresPerDegree * dLat > allowed)
        return true;
    const double metres = greatCircleMetres(h.referenceLat, h.referenceLon, lat, lon);
    if (measured)
        *measured = metres / double(time - h.referenceTime);
    return metres > allowed;
}

// A duplicate or a step back: tracking databases want one fix per moment, in order.
bool timeNotAfter(const RecordValues &, qint64 time, const CheckHistory &h, double, double *measured)
{
    if (h.previousTime == kNoTime)
        return false;
    if (measured)
        *measured = double(time - h.previousTime);
    return time <= h.previousTime;
}

QString limitText(double limit)
{
    return QString::number(limit, 'g', 10);
}

QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

const std::array<CheckRuleInfo, kCheckRuleCount> &checkRules()
{
    // The defaults are the published cleaning steps' usual limits; 30 m/s is
    // beyond what the animals these loggers carry reach.
    static const std::array<CheckRuleInfo, kCheckRuleCount> table = {{
        {CheckRule::Satellites, "satellites", "min-satellites", 4, &fewSatellites,
         [](double l) { return QStringLiteral("Fewer than %1 satellites").arg(limitText(l)); },
         [](double v) { return QStringLiteral("%1 satellites").arg(v); }},
        {CheckRule::Hdop, "hdop", "max-hdop", 5.0, &highHdop,
         [](double l) { return QStringLiteral("HDOP above %1").arg(limitText(l)); },
         [](double v) { return QStringLiteral("HDOP %1").arg(oneDecimal(v)); }},
        {CheckRule::Speed, "speed", "max-speed", 30.0, &tooFast,
         [](double l) { return QStringLiteral("Speed above %1 m/s").arg(limitText(l)); },
         [](double v) { return QStringLiteral("%1 m/s from the last unflagged fix").arg(oneDecimal(v)); }},
        {CheckRule::Time, "time", nullptr, 0, &timeNotAfter,
         [](double) { return QStringLiteral("Time not after the previous fix"); },
         [](double v) { return QStringLiteral("%1 s after the previous fix").arg(v); }},
        {CheckRule::Position, "position", nullptr, 0, &noPosition,
         [](double) { return QStringLiteral("Position 0/0 or out of range"); },
         [](double v) {
             return v == 0 ? QStringLiteral("position 0/0")
                           : QStringLiteral("coordinate %1 out of range").arg(QString::number(v, 'f', 7));
         }},
    }};
    return table;
}

bool validCheckLimit(CheckRule rule, double limit)
{
    if (!std::isfinite(limit))
        return false;
    switch (rule) {
    case CheckRule::Satellites: return limit >= 0 && limit <= 63 && limit == std::floor(limit);
    case CheckRule::Hdop: return limit >= 0;
    case CheckRule::Speed: return limit > 0;
    default: return true;
    }
}

const CheckRuleInfo &checkRule(CheckRule rule)
{
    return checkRules()[size_t(rule)];
}

DataCheckSettings::DataCheckSettings()
{
    for (const CheckRuleInfo &r : checkRules()) {
        on[size_t(r.rule)] = true;
        limit[size_t(r.rule)] = r.defaultLimit;
    }
}

DataCheckSettings DataCheckSettings::none()
{
    DataCheckSettings s;
    s.on.fill(false);
    return s;
}

bool DataCheckSettings::any() const
{
    for (bool b : on)
        if (b)
            return true;
    return false;
}

QByteArray FixFlags::names() const
{
    QByteArray out;
    for (const CheckRuleInfo &r : checkRules())
        if (has(r.rule)) {
            if (!out.isEmpty())
                out += ',';
            out += r.name;
        }
    return out;
}

QString FixFlags::reason() const
{
    QStringList parts;
    for (const CheckRuleInfo &r : checkRules())
        if (has(r.rule))
            parts << r.reason(value(r.rule));
    return parts.join(QStringLiteral("; "));
}

void CheckCounts::add(const FixFlags &flags)
{
    ++fixes;
    if (!flags.flagged())
        return;
    ++flagged;
    for (int i = 0; i < kCheckRuleCount; ++i)
        if (flags.rules & (1u << i))
            ++perRule[size_t(i)];
}

QList<QPair<QString, QString>> CheckCounts::lines(const DataCheckSettings &settings) const
{
    QList<QPair<QString, QString>> l;
    for (const CheckRuleInfo &r : checkRules())
        if (settings.isOn(r.rule))
            l.append({r.label(settings.limitOf(r.rule)), QString::number(of(r.rule))});
    return l;
}

QStringList CheckCounts::textLines(const DataCheckSettings &settings) const
{
    QStringList out;
    for (const auto &l : lines(settings))
        out << l.first + QStringLiteral(": ") + l.second;
    return out;
}

FixFlags DataChecker::check(const RecordValues &record)
{
    FixFlags flags;
    if (record.status)
        return flags;
    const qint64 time = stampTime(record);
    // A stamp that names no moment is kept as it is and measured against nothing.
    if (time == kNoTime)
        return flags;
    for (const CheckRuleInfo &r : checkRules()) {
        const size_t i = size_t(r.rule);
        double measured = 0;
        if (m_settings.on[i]
            && r.trips(record, time, m_history, m_settings.limit[i], m_measure == Measure::Values ? &measured : nullptr)) {
            flags.rules |= quint8(1u << i);
            flags.values[i] = measured;
        }
    }
    m_counts.add(flags);
    m_history.previousTime = time;
    if (!flags.flagged()) {
        m_history.hasReference = true;
        m_history.referenceLat = record.latitude();
        m_history.referenceLon = record.longitude();
        m_history.referenceTime = time;
    }
    return flags;
}

} // namespace trovik
