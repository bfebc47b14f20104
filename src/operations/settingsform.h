#pragma once
#include "settings/loggersettings.h"

namespace trovik {

class SettingsModel;

// The settings editor (main window, advanced dialog, camera dialog and the
// voltage threshold codes) as LoggerSettings, and back.
LoggerSettings readSettingsControls(const SettingsModel &settings);

// Puts the values into the controls field by field, in the order that lets
// every change rule see the right neighbours: identity, block A fields, the
// scheduler grid, the intervals from block B, the date groups. A camera
// without a mode leaves the camera dialog as it is.
void showSettings(SettingsModel &settings, const LoggerSettings &values);

// Turns the settings controls into write_a/write_b. Expects image_a to hold
// the device's current bytes (identity, reserved bytes, name and thresholds
// may be carried over from it). Corrects Text_Timeout (at least 10) and
// Text_T_A/Text_T_B (at least 1) in the window on the way, as the device needs.
void encode_settings(SettingsModel &settings, SettingsImage &image, const EncodeParams &params);
// The corrections of encode_settings alone: where `encoded` holds a minimum the
// logger needs instead of what `values` (read from the controls) held, the
// control shows the minimum.
void showEncodedMinimums(SettingsModel &settings, const LoggerSettings &values, const EncodedSettings &encoded);

// Shows image_a/image_b in the settings controls.
void decode_settings(SettingsModel &settings, const SettingsImage &image);

} // namespace trovik
