#include "simulator/simskeleton.h"

#include "simulator/batterymodel.h"
#include "simulator/batterysimulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace trovik {

using namespace BatteryModel;

SecondCounts &SecondCounts::operator+=(const SecondCounts &o)
{
    sleep += o.sleep;
    warm += o.warm;
    cold += o.cold;
    positions += o.positions;
    return *this;
}

SecondCounts SecondCounts::operator-(const SecondCounts &o) const
{
    return {sleep - o.sleep, warm - o.warm, cold - o.cold, positions - o.positions};
}

SecondCounts SecondCounts::times(qint64 n) const
{
    return {sleep * n, warm * n, cold * n, positions * n};
}

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kWeek = 7 * 24 * kHour;
// Points remembered while looking for the period; beyond that the stretch
// steps are cheap enough to go on without.
constexpr size_t kMaxRemembered = 4096;

// A whole number of seconds from a double the simulation compares an
// integer counter with: counter >= x exactly when counter >= ceilOf(x).
qint64 ceilOf(double x)
{
    return qint64(std::ceil(std::clamp(x, -4e18, 4e18)));
}

quint64 bitsOf(double x)
{
    quint64 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The simulation's state without the charge, moved a stretch at a time with
// the same decisions as BatterySimulation::runSeconds.
class Machine
{
public:
    explicit Machine(const SimInputs &in) : m_in(in) {}

    qint64 t = 0; // seconds done
    SecondCounts n;

    qint64 intervalCount = 0;
    qint64 sinceFix = kInitialAge;
    bool acquiring = false;
    qint64 acquireSeconds = 0;
    double fixTtf = 0;
    qint32 syncTtf = 0;
    bool cold = false;

    // When set, an active stretch stops just before a second that begins an
    // acquisition (so the caller can look at the state there); the next call
    // goes through.
    bool pauseBeforeStart = false;

    // `count` seconds in hours that record, at interval `interval`. Returns
    // the seconds not run (non-zero only when it paused).
    qint64 active(qint64 count, double interval)
    {
        const qint64 dueAt = ceilOf(interval); // a second is due once the counter reaches it
        while (count > 0) {
            if (intervalCount + 1 < dueAt) {
                // Sleep seconds: not due, so not acquiring (an acquisition the
                // grid's interval change left unfinished is abandoned here).
                const qint64 sleeps = std::min(count, dueAt - 1 - intervalCount);
                n.sleep += sleeps;
                sinceFix += sleeps;
                intervalCount += sleeps;
                acquiring = false;
                t += sleeps;
                count -= sleeps;
                if (count == 0)
                    break;
            }
            if (!acquiring) {
                if (pauseBeforeStart && !m_resume) {
                    m_resume = true;
                    return count;
                }
                m_resume = false;
                fixTtf = BatterySimulation::fixTtfFor(m_in, qint32(sinceFix));
                if (m_in.sync)
                    syncTtf = BatterySimulation::syncTtfFor(fixTtf);
                cold = sinceFix > kColdStartAge;
                sinceFix = 0;
            }
            acquiring = true;
            // Acquisition seconds until acquire_seconds reaches the TTF.
            const qint64 needed = std::max<qint64>(1, ceilOf(fixTtf) - acquireSeconds);
            const qint64 k = std::min(count, needed);
            (cold ? n.cold : n.warm) += k;
            intervalCount += k;
            acquireSeconds += k;
            t += k;
            count -= k;
            if (k == needed) {
                intervalCount = syncTtf;
                acquireSeconds = 0;
                acquiring = false;
                ++n.positions;
            }
        }
        return 0;
    }

    // `count` seconds in a "-" hour: the receiver sleeps, the counter rests.
    void off(qint64 count)
    {
        if (count <= 0)
            return;
        n.sleep += count;
        sinceFix += count;
        intervalCount = 0;
        t += count;
    }

private:
    const SimInputs &m_in;
    bool m_resume = false;
};

// One interval all the time (plain mode, or a grid whose hours all record at
// the same interval). The state just before an acquisition begins decides
// everything after it; once it repeats, the run is periodic.
SecondCounts countSteady(const SimInputs &in, double interval, qint64 seconds)
{
    Machine m(in);
    m.pauseBeforeStart = true;
    using Key = std::tuple<qint64, qint64, qint64>;
    std::map<Key, std::pair<qint64, SecondCounts>> seen;
    qint64 left = seconds;
    while (left > 0) {
        left = m.active(left, interval);
        if (left == 0 || !m.pauseBeforeStart)
            continue;
        const Key key{m.intervalCount, m.acquireSeconds, m.sinceFix};
        const auto it = seen.find(key);
        if (it != seen.end()) {
            const qint64 period = m.t - it->second.first;
            const qint64 periods = left / period;
            m.n += (m.n - it->second.second).times(periods);
            m.t += periods * period;
            left -= periods * period;
            m.pauseBeforeStart = false;
        } else if (seen.size() < kMaxRemembered) {
            seen.emplace(key, std::make_pair(m.t, m.n));
        } else {
            m.pauseBeforeStart = false;
        }
    }
    return m.n;
}

// The weekly grid: hour by hour. The whole state at the start of a week
// decides that week, so once it repeats the weeks do.
SecondCounts countScheduled(const SimInputs &in, qint64 seconds)
{
    Machine m(in);
    double interval = 0; // before the first "A" or "B" hour
    using Key = std::tuple<qint64, qint64, qint64, bool, quint64, qint32, bool, quint64>;
    std::map<Key, std::pair<qint64, SecondCounts>> seen;
    bool looking = true;
    while (m.t < seconds) {
        const qint64 next = m.t + 1;
        if (looking && next % kWeek == 0) {
            const Key key{m.intervalCount, m.acquireSeconds, m.sinceFix, m.acquiring,
                          bitsOf(m.fixTtf), m.syncTtf, m.cold, bitsOf(interval)};
            const auto it = seen.find(key);
            if (it != seen.end()) {
                const qint64 period = m.t - it->second.first;
                const qint64 periods = (seconds - m.t) / period;
                m.n += (m.n - it->second.second).times(periods);
                m.t += periods * period;
                looking = false;
                continue;
            }
            if (seen.size() < kMaxRemembered)
                seen.emplace(key, std::make_pair(m.t, m.n));
            else
                looking = false;
        }
        // The hour holding second `next`: hours since the start, 24 per day
        // column, 7 columns per week; the cell is 7 * hour + day.
        const qint64 hourIndex = (next / kHour) % (24 * 7);
        const char cell = in.grid[size_t(7 * (hourIndex % 24) + hourIndex / 24)];
        const qint64 stretch = std::min(seconds, (next / kHour + 1) * kHour - 1) - m.t;
        if (cell == 'A')
            interval = in.interval_a;
        else if (cell == 'B')
            interval = in.interval_b;
        if (cell == 'A' || cell == 'B')
            m.active(stretch, interval);
        else
            m.off(stretch);
    }
    return m.n;
}

} // namespace

SecondCounts SimSkeleton::count(const SimInputs &in, qint64 seconds)
{
    if (seconds <= 0)
        return {};
    if (!in.scheduler)
        return countSteady(in, in.interval_a, seconds);
    // A grid that always records at one interval behaves as plain mode.
    const bool anyOff = std::any_of(in.grid.begin(), in.grid.end(),
                                    [](char c) { return c != 'A' && c != 'B'; });
    const bool anyA = std::find(in.grid.begin(), in.grid.end(), 'A') != in.grid.end();
    const bool anyB = std::find(in.grid.begin(), in.grid.end(), 'B') != in.grid.end();
    if (!anyOff && (!anyA || !anyB || bitsOf(in.interval_a) == bitsOf(in.interval_b)))
        return countSteady(in, anyA ? in.interval_a : in.interval_b, seconds);
    return countScheduled(in, seconds);
}

long double SimSkeleton::chargeAfter(const SimInputs &in, const SecondCounts &c, qint64 seconds)
{
    const long double led = in.led_disabled ? 0.0L : (long double)kDrainLed;
    return (long double)BatterySimulation::startCapacity(in) - (long double)seconds * led
           - (long double)c.sleep * (long double)kDrainSleep
           - (long double)c.warm * (long double)kDrainWarm
           - (long double)c.cold * (long double)kDrainCold;
}

double SimSkeleton::roundingBound(const SimInputs &in, qint64 seconds)
{
    // Two subtractions per second, each rounded by at most half a unit in the
    // last place of a value no larger than the starting charge; twice that
    // for the sums above and a small floor besides.
    const double start = std::fabs(BatterySimulation::startCapacity(in));
    const double ulp = std::nextafter(start, INFINITY) - start;
    return 2.0 * double(std::max<qint64>(seconds, 0)) * ulp + 1e-9;
}

} // namespace trovik
