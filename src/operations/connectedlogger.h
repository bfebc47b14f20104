#pragma once
#include <QString>

namespace trovik {

class ControlModel;

// What the main window shows about the connected logger after a connect, as
// values for callers without the window (the command-line tool).
struct ConnectedLogger
{
    QString hardware;         // Text_HW
    QString software;         // Text_SW
    QString serial;           // Text_Ser
    QString name;             // Text_DevName
    bool statusShown = false; // the voltage / memory line
    QString status;
    bool clockWarningShown = false; // "Device clock out of sync!"
    QString clockWarning;
    bool canWriteSettings = false;  // this program supports the logger's software
    bool canUpdateFirmware = false; // its software may be updated from here
};

ConnectedLogger connectedLogger(const ControlModel &hauptform);

} // namespace trovik
