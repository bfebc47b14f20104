#pragma once
#include "simulator/siminputs.h"

namespace trovik {

class ControlModel;

// Reads the inputs as the windows hold them now: the settings fields of the
// main window ("hauptform") and the simulator dialog ("Form_Estimate").
// Controls a model does not define count as empty / unticked.
SimInputs readSimInputs(const ControlModel &hauptform, const ControlModel &estimate);

// The Form_Estimate part only (capacity, condition, custom TTF, temperature).
void readEstimateInputs(const ControlModel &estimate, SimInputs &in);

} // namespace trovik
