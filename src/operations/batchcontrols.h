#pragma once

namespace trovik {

class ControlModel;

// The controls of "Batch Mode" (Form_Batch) with their captions, tooltips and
// start-up states, and the rule that "Keep Device Specifics" can only be
// changed while "Write Settings" is ticked. The model exists from start-up:
// writing settings reads Check_Keepn whether or not the dialog was ever shown.
void defineBatchControls(ControlModel &batch);

// The step results a status label shows.
namespace BatchStatus {
inline constexpr const char *NotRun = "";
inline constexpr const char *Active = "Active";
inline constexpr const char *Done = "Done";
inline constexpr const char *Failed = "Failed";
// Only in the report: a ticked Connect with the logger connected already.
inline constexpr const char *AlreadyConnected = "already connected";
} // namespace BatchStatus

} // namespace trovik
