/*
 * Runs the battery model second by second over its own copy of the inputs. The constructor sets
 * the starting charge, LED drain and stop level. advance and runUntil then drive runSeconds in
 * chunks that end at the next curve point, where takeSample stores or thins the curve. runSeconds
 * works on local copies of the state and writes them back after each chunk, so a run can pause and
 * resume at any second. simulateToEnd drives one run to its end and keeps the last race warning
 * seen.
 */
#include "simulator/batterysimulation.h"

#include "common/textnum.h"

#include <algorithm>
#include <limits>

namespace trovik {

using namespace BatteryModel;

BatterySimulation::BatterySimulation(const SimInputs &inputs)
    : m_in(inputs)
{
    m_s.remaining_capacity = startCapacity(m_in);
    m_led = m_in.led_disabled ? 0.0 : kDrainLed;
    m_stop = stopLevelFor(m_in);
    // In scheduler mode the interval comes from each second's grid cell in runSeconds instead.
    if (!m_in.scheduler)
        m_s.interval = m_in.interval_a;
    // Room for the sample buffer's maximum plus the final point, so the pushes never reallocate.
    m_curve.reserve(kMaxSamples + 1);
    m_curve.push_back({0, m_s.remaining_capacity});
}

double BatterySimulation::startCapacity(const SimInputs &in)
{
    double capacity = in.nominal_capacity;
    // Temperatures other than 1 and 2 keep the nominal charge; for example 1000 mAh at temperature
    // 2 starts at 800 while the stop level stays 50.
    if (in.temperature == 1)
        capacity = capacity * 0.93;
    else if (in.temperature == 2)
        capacity = capacity * 0.8;
    return capacity;
}

double BatterySimulation::stopLevelFor(const SimInputs &in)
{
    // 5 % of the nominal capacity, before the temperature takes its share.
    return in.nominal_capacity * kStopFraction;
}

double BatterySimulation::fixTtfFor(const SimInputs &in, qint32 age)
{
    return TTF_s(age, in.condition, in.require_3d, in.custom_ttf) + in.delay;
}

qint32 BatterySimulation::syncTtfFor(double fixTtf)
{
    // The clamp keeps even a huge custom TTF within qint32 range before rounding.
    return qint32(roundHalfEven(std::clamp(fixTtf, -1e9, 1e9)));
}

RaceWarning BatterySimulation::takeWarning()
{
    const RaceWarning w = m_s.warning;
    m_s.warning = RaceWarning::None;
    return w;
}

bool BatterySimulation::advance(qint32 maxSeconds)
{
    // Summed in 64 bits and capped at the qint32 maximum so a late chunk cannot overflow; a
    // negative count runs nothing.
    const qint64 wanted = qint64(m_s.sim_seconds) + std::max<qint32>(maxSeconds, 0);
    runUntil(qint32(std::min<qint64>(wanted, std::numeric_limits<qint32>::max())));
    return !m_finished;
}

void BatterySimulation::runUntil(qint32 second)
{
    while (!m_finished && m_s.sim_seconds < second) {
        // Run straight to the next curve point, so the loop itself never
        // looks at the curve.
        const qint32 limit = std::min(second, m_nextSample);
        if (m_in.scheduler)
            runSeconds<true>(limit);
        else
            runSeconds<false>(limit);
        // The ending second is always recorded as the curve's last point, whether or not it is a
        // sample second.
        if (m_finished)
            m_curve.push_back({m_s.sim_seconds, m_s.remaining_capacity});
        else if (m_s.sim_seconds == m_nextSample)
            takeSample();
    }
}

void BatterySimulation::takeSample()
{
    // Example: with stride 1 the buffer is full at second 2000. Thinning keeps seconds 0, 2, ...
    // 1998, the stride becomes 2, and second 2000 is stored.
    if (int(m_curve.size()) >= kMaxSamples) {
        // Keep every other point: the spacing doubles, the buffer never grows.
        size_t j = 0;
        for (size_t i = 0; i < m_curve.size(); i += 2)
            m_curve[j++] = m_curve[i];
        m_curve.resize(j);
        m_sampleStride *= 2;
        // The point due now may no longer lie on the coarser grid.
        if (m_s.sim_seconds % m_sampleStride != 0) {
            // For example, at second 6 with the stride now 4, this point is skipped and the next
            // one is due at second 8.
            m_nextSample = (m_s.sim_seconds / m_sampleStride + 1) * m_sampleStride;
            return;
        }
    }
    m_curve.push_back({m_s.sim_seconds, m_s.remaining_capacity});
    const qint64 next = qint64(m_s.sim_seconds) + m_sampleStride;
    m_nextSample = qint32(std::min<qint64>(next, std::numeric_limits<qint32>::max()));
}

// One simulated second per pass, in the model's order. The state lives in
// locals for the duration of a chunk so it stays in registers; the
// floating-point operations are the model's own, one by one, never merged.
template <bool Scheduler>
void BatterySimulation::runSeconds(qint32 limit)
{
    double rc = m_s.remaining_capacity;
    qint32 sim = m_s.sim_seconds;
    qint32 intervalCount = m_s.interval_count;
    qint32 sinceFix = m_s.since_fix;
    bool acquiring = m_s.acquiring;
    qint32 acquireSeconds = m_s.acquire_seconds;
    double fixTtf = m_s.fix_ttf;
    qint32 syncTtf = m_s.sync_ttf;
    bool cold = m_s.cold_start;
    qint32 positions = m_s.positions;
    double interval = m_s.interval;
    int second = m_s.second, minute = m_s.minute, hour = m_s.hour, day = m_s.day;
    RaceWarning warning = m_s.warning;

    const double led = m_led;
    const double stop = m_stop;
    const double intervalA = m_in.interval_a;
    const double intervalB = m_in.interval_b;
    const double delay = m_in.delay;
    const double customTtf = m_in.custom_ttf;
    const int condition = m_in.condition;
    const bool require3d = m_in.require_3d;
    const bool sync = m_in.sync;
    const char *grid = m_in.grid.data();

    // Grid index 7 * hour + day, looked up again only when the hour changes; without the scheduler
    // every second behaves as an "A" hour at the fixed interval.
    char cell = Scheduler ? grid[7 * hour + day] : 'A';
    bool finished = false;

    while (sim < limit) {
        // 2. clock
        ++sim;
        if (Scheduler) {
            if (++second == 60) {
                second = 0;
                if (++minute == 60) {
                    minute = 0;
                    if (++hour == 24) {
                        hour = 0;
                        if (++day == 7)
                            day = 0;
                    }
                    cell = grid[7 * hour + day];
                }
            }
        }
        const bool active = !Scheduler || cell != '-';
        // 3. interval
        if (Scheduler) {
            if (cell == 'A')
                interval = intervalA;
            else if (cell == 'B')
                interval = intervalB;
        }
        // 4. race warning
        if (active && syncTtf >= interval)
            warning = !Scheduler ? RaceWarning::Plain
                                 : (cell == 'A' ? RaceWarning::A : RaceWarning::B);
        // 5. LED
        rc = rc - led;
        if (!active) {
            // 6. an hour without recording: the receiver only sleeps
            rc = rc - kDrainSleep;
            ++sinceFix;
            intervalCount = 0;
        } else {
            // 7. interval counting and acquisition
            ++intervalCount;
            // A new acquisition starts only on the first due second; while it lasts intervalCount
            // keeps rising, so acquiring stays true.
            const bool due = intervalCount >= interval;
            if (due && !acquiring) {
                fixTtf = TTF_s(sinceFix, condition, require3d, customTtf) + delay;
                if (sync)
                    syncTtf = syncTtfFor(fixTtf);
                cold = sinceFix > kColdStartAge;
                sinceFix = 0;
            }
            acquiring = due;
            if (!acquiring) {
                rc = rc - kDrainSleep;
                ++sinceFix;
            } else {
                rc = rc - (cold ? kDrainCold : kDrainWarm);
                ++acquireSeconds;
                // An int is compared with a double TTF: a TTF of 30.4 needs 31 acquisition
                // seconds.
                if (acquireSeconds >= fixTtf) {
                    // With sync the count restarts at the rounded TTF, so acquisition time counts
                    // towards the next interval; without sync, syncTtf is 0 and counting starts
                    // over.
                    intervalCount = syncTtf;
                    acquireSeconds = 0;
                    acquiring = false;
                    ++positions;
                }
            }
        }
        // 9. stop test
        if (!(rc > stop)) {
            // The test is written as !(rc > stop) so a NaN charge also ends the run; the loop
            // stops on that second.
            finished = true;
            break;
        }
    }

    m_s.remaining_capacity = rc;
    m_s.sim_seconds = sim;
    m_s.interval_count = intervalCount;
    m_s.since_fix = sinceFix;
    m_s.acquiring = acquiring;
    m_s.acquire_seconds = acquireSeconds;
    m_s.fix_ttf = fixTtf;
    m_s.sync_ttf = syncTtf;
    m_s.cold_start = cold;
    m_s.positions = positions;
    m_s.interval = interval;
    m_s.second = second;
    m_s.minute = minute;
    m_s.hour = hour;
    m_s.day = day;
    m_s.warning = warning;
    m_finished = finished;
}

SimOutcome simulateToEnd(const SimInputs &inputs)
{
    BatterySimulation sim(inputs);
    SimOutcome out;
    // Chunks of 1 << 20 seconds; warnings are taken after each chunk and the last one that is not
    // None is kept.
    while (sim.advance(1 << 20)) {
        const RaceWarning w = sim.takeWarning();
        if (w != RaceWarning::None)
            out.lastWarning = w;
    }
    // advance returns false on the final chunk, so that chunk's warning is taken here, after the
    // loop.
    const RaceWarning w = sim.takeWarning();
    if (w != RaceWarning::None)
        out.lastWarning = w;
    out.state = sim.state();
    out.curve = sim.curve();
    return out;
}

} // namespace trovik
