#pragma once
#include "device/firmwareversion.h"

#include <QByteArray>
#include <QString>

namespace trovik {

// Who the logger on the line is, as values: what its identification and its
// settings block A said. `software` is the version every gate compares with.
struct Identity
{
    FirmwareVersion hardware;
    FirmwareVersion software;
    int serial = 0;
    QString name;
    // The identification reply passed its check; `model` is its byte 3
    // (bits 2..4 name the model: 1 is a camera logger).
    bool identified = false;
    int model = 0;
    // Data memory in pages of 256 bytes, as the logger last reported it (0: not asked).
    int memoryPages = 0;
    // The memory size the identification names (its byte 5), in megabytes.
    int memoryMegabytes = 0;

    // The identification names a camera logger (whether or not it passed its check).
    bool cameraModel() const { return (model & 0x1C) == 4; }
};

// What the program does with a logger of this identity. One pure function
// decides every gate from the software version (and admin mode, which lifts
// the gates the user interface would otherwise close).
struct Capabilities
{
    // Whole pages per request ("XB"); below that, one record per request ("XR").
    bool pageReads = true;
    // The logger reads whole pages although Setup asks for single records:
    // the download offers to read pages for this run.
    bool offerFastRead = false;
    // Records and settings blocks carry a one-byte XOR check.
    bool checkBytes = true;
    // Record length in bytes: 23 for the newest layout, else 19.
    int recordLength = 23;
    // The record's byte 11 options can choose temperature and speed.
    bool temperatureOption = true;
    bool speedOption = true;
    // The clock to the second: "TS" with minutes and seconds, "RDTM" read
    // whole, year codes offset by 15.
    bool fullClock = true;
    // The status line checks the logger's clock against the computer's.
    bool clockOnStatus = true;
    // "Advanced Syncmode" may be ticked with the scheduler.
    bool advancedSync = true;
    // Almanac acquisition ("GPO") is offered.
    bool almanac = true;
    // A camera logger: the camera settings are offered.
    bool camera = false;
    // This program knows the logger's settings layout well enough to write it.
    bool writeSettings = true;
    // The logger's firmware may be updated from here.
    bool firmwareUpdate = true;
    // Sent right after identification by a few early versions (empty: none).
    QByteArray repairOnConnect;
    // "Unbrick": the repair write, "RST", or nothing.
    QByteArray unbrickCommand;
};

Capabilities capabilitiesFor(const Identity &identity, bool adminMode);

// The versions above which this program cannot vouch for the settings layout.
inline constexpr FirmwareVersion kNewestSupportedSoftware{6, 8};

} // namespace trovik
