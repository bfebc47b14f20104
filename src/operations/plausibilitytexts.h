#pragma once
#include "settings/plausibility.h"

#include <QString>

namespace trovik {

class SettingsModel;

// What Write Settings tells the user about a failing plausibility check; empty for 0.
QString plausibilityMessage(int state);
QString plausibilityMessage(const PlausibilityFinding &finding);

// The checks on the editor's values (main window, advanced dialog, threshold codes).
int plausibility_state(const SettingsModel &settings, double today);

} // namespace trovik
