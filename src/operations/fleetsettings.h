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

// The same for one logger whose settings were just read: the file laid over
// `read` as "Settings from File" after "Read Settings" does, switched to what
// `logger`'s software offers, then the checks. `keepThresholds`: the logger's
// own voltage thresholds stay whatever the file gives. The name is checked.
FleetSettings settingsFromFileOver(const QByteArray &file, const LoggerSettings &read, const Identity &logger,
                                   bool keepThresholds);

// The settings a batch run on one port writes: the file over the factory
// defaults with `name`, the connected logger's, as its connect shows it.
// `admin`: the administrator's run that gives serial numbers, which writes
// the options as the file sets them, without the plausibility checks.
// `keepSpecifics`: the name is not checked (the logger keeps its own).
FleetSettings batchSettingsFromFile(const QByteArray &file, const Identity &logger, const QString &name,
                                    bool keepSpecifics, bool admin);

} // namespace trovik
