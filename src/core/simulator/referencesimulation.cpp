/*
 * Runs the battery model one simulated second at a time until the charge falls to 5% of nominal,
 * returning the final state, the last message set and, if asked, the state after every second.
 * Each pass calls the optional callback, advances the weekly clock when the scheduler is on and
 * picks the interval from the grid cell. It then drains the LED share plus either a sleep share or
 * an acquisition share. An acquisition starts when the interval counter reaches the interval and
 * lasts until acquire_seconds reaches fix_ttf.
 */
#include "simulator/referencesimulation.h"

#include "common/textnum.h"

#include <algorithm>

namespace trovik {

using namespace BatteryModel;

ReferenceRun referenceSimulation(SimInputs in,
                                 const std::function<void(SimInputs &, SimState &)> &eachSecond,
                                 bool keepTrace)
{
    ReferenceRun run;
    run.message = simNoteText();
    SimState &s = run.state;

    const double nominal = in.nominal_capacity;
    s.remaining_capacity = nominal;
    const double ledDrain = in.led_disabled ? 0.0 : 0.000065;
    // The run ends at 5% of nominal: a nominal of 450 stops once the charge is at or below 22.5.
    const double stopLevel = nominal * 0.05;
    // Temperatures 1 and 2 lower the starting charge: 450 becomes 418.5 or 360.
    if (in.temperature == 1)
        s.remaining_capacity = s.remaining_capacity * 0.93;
    if (in.temperature == 2)
        s.remaining_capacity = s.remaining_capacity * 0.8;

    if (!in.scheduler)
        s.interval = in.interval_a;

    // A do-while loop, so at least one second runs even when the starting charge is already at or
    // below the stop level.
    do {
        // 1. window events
        if (eachSecond)
            eachSecond(in, s);
        // 2.
        s.sim_seconds = s.sim_seconds + 1;
        // The default 'A' sends plain mode down the recording branch.
        char cell = 'A';
        if (in.scheduler) {
            s.second = s.second + 1;
            if (s.second == 60) {
                s.second = 0;
                s.minute = s.minute + 1;
            }
            if (s.minute == 60) {
                s.minute = 0;
                s.hour = s.hour + 1;
            }
            if (s.hour == 24) {
                s.hour = 0;
                s.day = s.day + 1;
            }
            if (s.day == 7)
                s.day = 0;
            // The clock is advanced before the lookup. For example, hour 2 of day 3 reads cell 17.
            cell = in.grid[7 * s.hour + s.day];
            // 3.
            if (cell == 'A')
                s.interval = in.interval_a;
            if (cell == 'B')
                s.interval = in.interval_b;
        }
        // 4.
        if (!in.scheduler) {
            if (s.sync_ttf >= s.interval)
                run.message = raceWarningText(RaceWarning::Plain);
        } else if (cell == 'A' || cell == 'B') {
            if (s.sync_ttf >= s.interval)
                run.message = raceWarningText(cell == 'A' ? RaceWarning::A : RaceWarning::B);
        }
        // 5.
        s.remaining_capacity = s.remaining_capacity - ledDrain;
        // In an off hour the counter is zeroed, so counting toward the next fix restarts after the
        // off hours.
        if (in.scheduler && cell == '-') {
            // 6.
            s.remaining_capacity = s.remaining_capacity - 0.00002;
            s.since_fix = s.since_fix + 1;
            s.interval_count = 0;
        } else {
            // 7.1
            s.interval_count = s.interval_count + 1;
            const bool due = s.interval_count >= s.interval;
            // 7.2
            if (due && !s.acquiring) {
                s.fix_ttf = TTF_s(s.since_fix, in.condition, in.require_3d, in.custom_ttf) + in.delay;
                if (in.sync)
                    s.sync_ttf = qint32(roundHalfEven(std::clamp(s.fix_ttf, -1e9, 1e9)));
                // A fix more than 7200 s after the last one is a cold start and drains the higher
                // acquisition share.
                s.cold_start = s.since_fix > 7200;
                s.since_fix = 0;
            }
            // 7.3
            s.acquiring = due;
            // 7.4
            if (!s.acquiring) {
                s.remaining_capacity = s.remaining_capacity - 0.00002;
                s.since_fix = s.since_fix + 1;
            }
            // 7.5
            else {
                if (s.cold_start)
                    s.remaining_capacity = s.remaining_capacity - 0.0097;
                else
                    s.remaining_capacity = s.remaining_capacity - 0.0058;
                s.acquire_seconds = s.acquire_seconds + 1;
                if (s.acquire_seconds >= s.fix_ttf) {
                    // With sync, the counter resumes at the rounded TTF. For example, interval 60
                    // and TTF 10 make the next fix due 50 seconds later.
                    s.interval_count = s.sync_ttf;
                    s.acquire_seconds = 0;
                    s.acquiring = false;
                    s.positions = s.positions + 1;
                }
            }
        }
        if (keepTrace)
            run.trace.push_back(s);
        // 9.
    } while (s.remaining_capacity > stopLevel);
    return run;
}

} // namespace trovik
