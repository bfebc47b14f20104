#pragma once
#include <QtGlobal>

namespace trovik {

// How fast a link's time runs against real time: each wait, time-out and
// pause of a link, and each time an engine measures on it, lasts `factor`
// times its nominal length. 1 (the default) is real time, as the shipped
// programs run; tests run faster (0.05: a 4-second time-out takes 200 ms of
// real time) and nothing else changes, the waits still block on events.
// A value: each DeviceLink carries its own, and the engines read it there.
class Pace
{
public:
    constexpr Pace() = default;
    // A factor of 0 or below is real time.
    constexpr explicit Pace(double factor) : m_factor(factor > 0 ? factor : 1.0) {}

    constexpr double factor() const { return m_factor; }

    // Real milliseconds that `seconds` of the link's time take.
    constexpr qint64 realMs(double seconds) const { return static_cast<qint64>(seconds * 1000.0 * m_factor); }
    // The link's seconds that `realMs` milliseconds measured on a clock stand for.
    constexpr double linkSeconds(qint64 realMs) const { return static_cast<double>(realMs) / 1000.0 / m_factor; }

    constexpr bool operator==(Pace other) const { return m_factor == other.m_factor; }
    constexpr bool operator!=(Pace other) const { return m_factor != other.m_factor; }

private:
    double m_factor = 1.0;
};

} // namespace trovik
