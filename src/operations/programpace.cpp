#include "operations/programpace.h"

#include <atomic>

namespace trovik {

namespace {
// Set before the threads that read it start; atomic all the same.
std::atomic<double> g_programPace{1.0};
} // namespace

Pace programPace() { return Pace(g_programPace.load()); }
void setProgramPace(Pace pace) { g_programPace.store(pace.factor()); }

} // namespace trovik
