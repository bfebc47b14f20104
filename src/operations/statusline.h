#pragma once
#include "device/devicequeries.h"

#include <QString>

namespace trovik {

class ControlModel;

// Label_memvolt and Label_devicetime of the main window from a status read;
// a read that asked nothing (software below "3.9") leaves them as they are.
void showDeviceStatus(ControlModel &hauptform, const DeviceQueries::Status &status);
// Reads the status from the logger and shows it.
void refresh_status(DeviceQueries &queries, ControlModel &hauptform, const QString &softwareText,
                    bool identity_ok);

} // namespace trovik
