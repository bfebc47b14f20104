#pragma once
#include <QtGlobal>

namespace trovik {

class ControlModel;

// The controls of "Batch Mode" (Form_Batch) with their captions, tooltips and
// start-up states, and the rule that "Keep Device Specifics" can only be
// changed while "Write Settings" is ticked. The model exists from start-up:
// writing settings reads Check_Keepn whether or not the dialog was ever shown.
void defineBatchControls(ControlModel &batch);

// The steps and options of a run chosen without the dialog (the command-line
// tool), put into its controls as a user would tick them.
struct BatchChoice
{
    bool connect = false;
    bool readData = false;
    bool eraseData = false;
    bool writeSettings = false;
    bool keepDeviceSpecifics = false;
    bool disconnect = false;
    bool incrementSerial = false; // "Auto increment serial#", from firstSerial
    qint64 firstSerial = 0;
};
void applyBatchChoice(ControlModel &batch, const BatchChoice &choice);
// The serial number the next Write Settings of the run gives ("Serial").
void setNextBatchSerial(ControlModel &batch, qint64 serial);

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
