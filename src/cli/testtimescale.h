#pragma once

namespace trovikctl {

// The test suite runs the tool against a virtual logger whose time runs
// faster than real time; the environment variable TROVIK_TEST_TIME_SCALE
// (a factor above 0 and at most 1) then shortens every wait and pause of the
// tool to match. It is no option and not in --help: only the tests set it,
// and only the test-only executable trovikctl-scaled reads it. That program
// is trovikctl plus testtimescale.cpp, which applies the variable before
// main() runs; the shipped trovikctl does not hold this source at all.
// Sets the program's pace (operations/programpace.h) from the variable;
// true when it did.
bool applyTestTimeScale();

} // namespace trovikctl
