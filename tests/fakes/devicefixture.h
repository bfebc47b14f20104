#pragma once
#include "common/controlmodel.h"
#include "fakes/scriptedprompts.h"
#include "ui/controller/appcontext.h"

#include <QByteArray>

#include <memory>

namespace trovik {
class DeviceLink;
class DeviceQueries;
class EventLog;
class Preferences;
class SettingsModel;
namespace emu {
class VirtualLogger;
struct LoggerConfig;
} // namespace emu
} // namespace trovik

namespace trovik::test {

// The main window's state without its widgets: models, preferences, link,
// queries, event log in a fresh folder and scripted prompts, with the port
// list's selection leading to an in-process virtual logger. Everything the
// host writes is recorded.
class DeviceFixture
{
public:
    explicit DeviceFixture(const emu::LoggerConfig &logger, double timeScale = 0.02);
    ~DeviceFixture();

    AppContext ctx;
    ScriptedPrompts prompts;
    ControlModel main{QStringLiteral("hauptform")};
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<DeviceQueries> queries;
    std::unique_ptr<EventLog> log;
    std::shared_ptr<emu::VirtualLogger> logger;
    QByteArray written;     // every byte the host sent
    bool noPort = false;    // the selection names no port
    QString openError;      // non-empty: opening the port fails with this

    QString logText() const;
};

} // namespace trovik::test
