#pragma once
#include <functional>

namespace trovik {

// Time scale for every wait of the program: 1.0 is real time. Tests shrink it
// so that multi-second waits and time-outs take milliseconds; nothing else
// changes, the waits still block on events.
class TimeScale
{
public:
    static double factor();
    static void set(double factor);
};

// Returns after `seconds` (scaled), processing window events all the while.
// Blocks on a local event loop ended by a timer: no spinning. Measured on a
// monotonic clock. Returns early (false) when `cancelled` becomes true while
// events are processed; `cancelled` is polled only when an event arrives.
bool wait_seconds(double seconds, const std::function<bool()> &cancelled = {});

} // namespace trovik
