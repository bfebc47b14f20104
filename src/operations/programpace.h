#pragma once
#include "common/pace.h"

namespace trovik {

// The pace (common/pace.h) the program gives the links and logger sessions it
// makes. Each maker in the program - Session, FleetOptions, the command-line
// tool - reads it when it makes one and hands it to the link, which carries
// it from then on; changing it later does not touch links already made.
// Real time in the shipped programs, which never set it. The tests set a
// faster one before they make their windows and sessions, and so does the
// test-only trovikctl-scaled from its environment (src/cli/testtimescale.cpp).
Pace programPace();
void setProgramPace(Pace pace);

} // namespace trovik
