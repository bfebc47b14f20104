#pragma once
#include "operations/controlmodel.h"

namespace trovik {

// Defines the main window's own controls (port and connection, identity,
// status, device commands, application buttons) in the "hauptform" model with
// their captions, tooltips and start-up states. The settings fields are
// defined by the settings model into the same ControlModel.
void defineMainWindowControls(ControlModel &hauptform);

} // namespace trovik
