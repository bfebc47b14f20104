#pragma once
#include "operations/batchoptions.h"

namespace trovik {

class ControlModel;

// The controls of "Batch Mode" (Form_Batch) with their captions, tooltips and
// start-up states, and the rule that "Keep Device Specifics" can only be
// changed while "Write Settings" is ticked. The model exists from start-up,
// with the window's other models.
void defineBatchControls(ControlModel &batch);

// The dialog's boxes as options: the steps, "Keep Device Specifics" and the
// serial. The target folder and suffix are no boxes and stay as they are.
void readBatchControls(const ControlModel &batch, BatchOptions &options);

// The step results a status label shows.
namespace BatchStatus {
inline constexpr const char *NotRun = "";
inline constexpr const char *Active = "Active";
inline constexpr const char *Done = "Done";
inline constexpr const char *Failed = "Failed";
// Read Data stopped by the user: the file holds part of the memory, so
// nothing after it (an erase above all) runs.
inline constexpr const char *Stopped = "Stopped";
// Only in the report: a ticked Connect with the logger connected already.
inline constexpr const char *AlreadyConnected = "already connected";
} // namespace BatchStatus

} // namespace trovik
