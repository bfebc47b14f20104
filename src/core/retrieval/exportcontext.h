#pragma once
#include "retrieval/logrecord.h"
#include "track/datachecks.h"

#include <QByteArray>
#include <QString>

namespace trovik {

// What stays fixed for one export: the record layout and its flags, the run's
// TXT separator, the device name for the CSV head and the file name that GPX
// uses as the track name.
struct ExportContext {
    RecordLayout layout = RecordLayout::Short;
    bool temperatureLogged = false; // short layout: byte 19 is the temperature
    bool speedLogged = false;       // short layout: byte 18 is the speed
    char fieldSeparator = ',';      // TXT: "," or ";" (Opt_Sepa when the run starts)
    QByteArray deviceName;          // settings block A bytes 21..40 as stored
    // The name where there are no logger bytes (a file read back, a command
    // line); it is taken as it is, whatever characters it holds.
    QString deviceNameGiven;
    QString fileName;               // the output file, folder included
    QString serial;                 // the logger's serial number, empty when unknown
    // The data checks Movebank CSV and GeoJSON mark their fixes with; off
    // unless the caller asks, so every file is as it always was.
    DataCheckSettings checks = DataCheckSettings::none();

    // The device name as shown everywhere: the characters above 27 of the
    // given name, else the bytes above 27 in order, each byte one ISO 8859-1
    // character (control bytes and zero padding are left out).
    QString deviceNameText() const;
};

} // namespace trovik
