#pragma once

namespace trovik {

class ControlModel;

// Defines the battery simulator's controls in its "Form_Estimate" model with
// their captions and start-up presets (Perfect reception, above freezing,
// Lithium Polymer, 450 mAh, custom TTF 10 s).
void defineEstimateControls(ControlModel &estimate);

} // namespace trovik
