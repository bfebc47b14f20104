#pragma once
#include "settings/settingsimage.h"

#include <QString>

namespace trovik {

class SettingsModel;

// What encode_settings needs beyond the settings controls.
struct EncodeParams {
    bool admin_mode = false;          // identity bytes from the window instead of the device
    bool inBatch = false;             // the batch dialog is in use (a run, or its choices)
    bool keepDeviceSpecifics = false; // the batch dialog's "Keep Device Specifics" (Check_Keepn)
};

// Turns the settings controls into write_a/write_b. Expects image_a to hold
// the device's current bytes (identity, reserved bytes, name and thresholds
// may be carried over from it). Corrects Text_Timeout (at least 10) and
// Text_T_A/Text_T_B (at least 1) in the window on the way, as the device needs.
void encode_settings(SettingsModel &settings, SettingsImage &image, const EncodeParams &params);

// Shows image_a/image_b in the settings controls, field by field in the order
// that lets every change rule see the right neighbours: identity, block A
// fields, the scheduler grid, the intervals from block B, the date groups.
void decode_settings(SettingsModel &settings, const SettingsImage &image);

// Identification replaces the version bytes 1..4 of block A: hardware major from
// identity byte 2, software major/minor from the decimal digits of identity byte 4.
void apply_identity_override(SettingsImage::Block &image_a, quint8 idByte2, quint8 idByte4);

// The one-byte year of a date group for the device software in `version`.
int year_code(int twoDigitYear, const QString &version);
int year_from_code(int code, const QString &version);

// "Reading settings A: " style dump: the 64 bytes as decimal numbers, no separators.
QString blockDigits(const SettingsImage::Block &block);

} // namespace trovik
