#pragma once
#include "common/pace.h"

#include <functional>

namespace trovik {

// Returns after `seconds` at `pace` (the caller's link's, see common/pace.h),
// processing window events all the while. Blocks on a local event loop ended
// by a timer: no spinning. Measured on a monotonic clock. Returns early
// (false) when `cancelled` becomes true while events are processed;
// `cancelled` is polled only when an event arrives.
bool wait_seconds(double seconds, Pace pace, const std::function<bool()> &cancelled = {});

} // namespace trovik
