#pragma once
#include "device/capabilities.h"
#include "settings/loggersettings.h"

#include <QByteArray>
#include <QStringList>

namespace trovik {

// The settings a settings file gives to loggers written in a run over many
// ports: the values, the file's lines that were skipped, and the reason
// nothing may be written (empty when the settings can go out).
struct FleetSettings {
    LoggerSettings values;
    QStringList skipped; // "line N skipped: reason"
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// The one conversion from a settings file's bytes to the values every logger
// of a run gets: the file laid over the factory defaults as "Settings from
// File" does, switched to what `logger`'s software offers (none: checked
// without a logger), then the checks Write Settings makes before it sends
// anything. `keepSpecifics`: the loggers keep their names, so the file's name
// is not checked.
FleetSettings fleetSettingsFromFile(const QByteArray &file, const Identity *logger, bool keepSpecifics);

} // namespace trovik
