#pragma once
#include "common/controlmodel.h"
#include "common/prompts.h"
#include "device/clockcomparison.h"
#include "operations/batchoptions.h"
#include "operations/readdatastatus.h"
#include "settings/settingsimage.h"
#include "track/track.h"

#include <QString>

#include <functional>
#include <memory>

namespace trovik {

class Preferences;
class EventLog;
class DeviceLink;     // serial link (link/)
class DeviceQueries;  // query routines and their results (device/)
class SettingsModel;  // settings fields and their rules (settings/)
class Transport;

// What the batch dialog last asked for: nothing (or a run that ended), to
// cancel the run, a run going on, or a target folder being chosen.
enum class BatchState { Idle, Cancel, Running, ChoosingFolder };

// Everything the main window owns, gathered for the button handlers. The
// handlers work on models and the Prompts interface only, so they run the same
// with the real window, in tests (scripted prompts, no widgets) and in batch mode.
struct AppContext {
    ControlModel *main = nullptr;   // "hauptform"
    Preferences *prefs = nullptr;   // "Form_Setup"
    ControlModel *batch = nullptr;  // "Form_Batch" (the batch steps and options)
    SettingsModel *settings = nullptr;
    DeviceLink *link = nullptr;
    DeviceQueries *queries = nullptr;
    EventLog *log = nullptr;
    Prompts *prompts = nullptr;
    SettingsImage image;
    QString appFolder;

    // Main-window flags.
    bool connected = false;
    bool admin_mode = false;
    bool identity_ok = false;
    bool operation_ok = false;
    BatchState batch_state = BatchState::Idle;
    bool stop_requested = false;
    bool page_read_mode = true;
    // Port losses (DeviceLink::portLossCount) already reported to the user.
    int port_losses_handled = 0;
    // What a batch run does, where its Read Data writes, and whether its
    // Write Settings keeps the logger's specifics (while that is chosen and
    // batch_state is not Idle, Write Settings keeps the logger's own name and
    // voltage thresholds).
    BatchOptions batchOptions;

    // Window effects the handlers ask for; the real window sets them, tests may.
    std::function<void(bool)> setMainWindowEnabled;
    std::function<void(bool)> showWaitWindow; // "Please Wait" (Form_wait)

    // The port list's selected entry, and the transport for an entry (null:
    // the entry is no port at all, such as "No Comport available").
    std::function<QString()> selectedPort;
    std::function<std::unique_ptr<Transport>(const QString &entry)> makeTransport;
    // Read Settings ("But_ReadSet"), run at the end of a connect.
    std::function<void()> readSettings;
    // Read Data: the progress window's values ("Form_ReadData": Text_Format,
    // Text_Filename, Text_Datapoints, Text_Status; null: none shown), showing
    // and hiding it, the progress of a run, and what the last run wrote.
    ControlModel *readDataForm = nullptr;
    std::function<void(bool)> showReadDataWindow;
    std::function<void(const ReadDataProgress &)> readDataProgress;
    bool readDataKeepSpeed = false; // stay at 9600 (command line --speed 9600)
    // With the Setup window's slow read chosen, a logger that can read pages
    // is met with the offer to read fast; a slow read asked for on the
    // command line is not questioned.
    bool readDataOfferFastRead = true;
    // Keep what a download read in the logger's page store (command line
    // --no-store: leave no copy).
    bool readDataStore = true;
    ReadDataResult readData;
    // What the last "Check T" compared (`made` false: no device time was shown).
    ClockComparison clockCheck;
    // Where a download can be looked at: set, a successful Read Data offers
    // "Show Track" beside its result and hands the records over when chosen.
    std::function<void(Track)> showTrack;
    // Where the compatibility message sends users for updates.
    QString updateUrl = QStringLiteral("https://trovik.example/updates");

    void write_log(const QString &text) const;
};

} // namespace trovik
