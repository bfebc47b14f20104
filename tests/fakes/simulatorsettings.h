#pragma once
#include "operations/controlmodel.h"

namespace trovik::test {

// The main-window settings the battery simulator reads, with their factory
// defaults, for tests that need them without the whole settings editor.
void defineSimulatorSettings(ControlModel &hauptform);

} // namespace trovik::test
