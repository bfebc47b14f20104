#pragma once

namespace trovikctl {

// The test suite runs the tool against a virtual logger whose time runs
// faster than real time; the environment variable TROVIK_TEST_TIME_SCALE
// (a factor above 0 and at most 1) then shortens every wait and pause of the
// tool to match (the program's pace, operations/programpace.h, which every
// link and session the commands make reads). It is no option and not in
// --help: only the tests set it.
void applyTestTimeScale();

} // namespace trovikctl
