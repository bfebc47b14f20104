#pragma once
#include "operations/controlmodel.h"
#include "operations/prompts.h"
#include "device/capabilities.h"
#include "operations/batchoptions.h"
#include "operations/readdatastatus.h"
#include "operations/shell.h"
#include "settings/settingsimage.h"

#include <QString>

#include <atomic>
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

// What a session provides to every handler: the models, the preferences, the
// link and its queries, the event log, the prompts, the application folder and
// the transport of the port list's selection.
struct Services {
    ControlModel *main = nullptr;   // "hauptform"
    Preferences *prefs = nullptr;   // "Form_Setup"
    ControlModel *batch = nullptr;  // "Form_Batch" (the batch steps and options)
    SettingsModel *settings = nullptr;
    DeviceLink *link = nullptr;
    DeviceQueries *queries = nullptr;
    EventLog *log = nullptr;
    Prompts *prompts = nullptr;
    QString appFolder;
    // Where the compatibility message sends users for updates.
    QString updateUrl = QStringLiteral("https://trovik.example/updates");

    // The port list's selected entry, and the transport for an entry (null:
    // the entry is no port at all, such as "No Comport available").
    std::function<QString()> selectedPort;
    std::function<std::unique_ptr<Transport>(const QString &entry)> makeTransport;
    // The transport of the selected entry; null when there is none.
    std::unique_ptr<Transport> selectedTransport() const;

    void write_log(const QString &text) const;
};

// What the program knows of the logger it is connected to: whether it is,
// whether its identity was read whole, its settings blocks as last read or
// written, and how it reads its memory.
struct LoggerState {
    bool connected = false;
    bool identity_ok = false;
    // Who the logger is. `identity.software` is the version in force: the
    // logger's own, or in admin mode what the administrator typed over it.
    Identity identity;
    SettingsImage image;
    bool page_read_mode = true;
    // Port losses (DeviceLink::portLossCount) already reported to the user.
    int port_losses_handled = 0;
    // The settings as the logger holds them, in settings-file form, as they
    // were last read from it or written to it; empty while unknown. The
    // window's settings differ from it when the user changed them since.
    QByteArray settingsInLogger;
};

// Everything the main window owns, gathered for the button handlers. The
// handlers work on models, the Prompts interface and the Shell only, so they
// run the same with the real window, in tests (scripted prompts, no widgets)
// and in batch mode.
struct AppContext : Services {
    // What the front end shows around the handlers; never null (the shared
    // shell that shows nothing unless a front end sets its own).
    Shell *shell = &Shell::none();
    // The logger on the other end of the link.
    LoggerState logger;

    // What the program does with the connected logger, decided from its
    // identity and admin mode.
    Capabilities capabilities() const { return capabilitiesFor(logger.identity, admin_mode); }

    // Main-window flags.
    bool admin_mode = false;
    BatchState batch_state = BatchState::Idle;
    // Set by Stop on the window's thread, read by a download on its own.
    std::atomic<bool> stop_requested{false};
    // What a batch run does, where its Read Data writes, and whether its
    // Write Settings keeps the logger's specifics (while that is chosen and
    // batch_state is not Idle, Write Settings keeps the logger's own name and
    // voltage thresholds).
    BatchOptions batchOptions;

    // Read Data: the progress window's values ("Form_ReadData": Text_Format,
    // Text_Filename, Text_Datapoints, Text_Status; null: none shown).
    ControlModel *readDataForm = nullptr;
};

} // namespace trovik
