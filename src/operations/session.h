#pragma once
#include "operations/controlmodel.h"
#include "operations/appcontext.h"

#include <memory>

namespace trovik {

class DeviceLink;
class DeviceQueries;
class EventLog;
class Preferences;
class SettingsModel;

// What every front end owns to run the buttons' handlers: the main window's
// model with its settings fields, the batch dialog's model, the preferences,
// the link (at the program's pace, operations/programpace.h), the queries and,
// once the application folder is known, the event log, tied together in `ctx`. The window and the command-line tool each own
// one; the window adds its windows and its shell on top.
class Session
{
public:
    explicit Session(Prompts &prompts);
    virtual ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The folder of the event log, setup.cfg and the stored files; the event
    // log and the update address are read from it.
    void openAppFolder(const QString &appFolder);

    ControlModel main{QStringLiteral("hauptform")};
    ControlModel batch{QStringLiteral("Form_Batch")};
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<DeviceQueries> queries;
    std::unique_ptr<EventLog> log;
    AppContext ctx;
};

} // namespace trovik
