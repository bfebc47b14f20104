#pragma once
#include "common/controlmodel.h"
#include "operations/appcontext.h"

#include <memory>

namespace trovik {

class DeviceLink;
class DeviceQueries;
class EventLog;
class Preferences;
class SettingsModel;

// What the main window owns, without the window: its model with the settings
// fields at their defaults, the preferences, the link, the queries and the
// event log in `appFolder`, tied together in `ctx`. The command-line tool and
// the device tests run the buttons' handlers on it.
class HeadlessSession
{
public:
    HeadlessSession(const QString &appFolder, Prompts &prompts);
    ~HeadlessSession();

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
