#pragma once
#include "operations/readdatastatus.h"

#include <QString>

namespace trovik {

class ControlModel;
struct AppContext;

// "Read Data": copies the logger's recorded memory into one export file. Asks
// for the file (batch runs name it themselves), raises the line speed, reads
// every page ("XB", or record by record with "XR"), checks and decodes each
// record, and returns the link to 9600 baud. The old file of the same name is
// replaced only when the run ends. Result: ctx.operation_ok and ctx.readData;
// progress goes to the shell and the Form_ReadData values.
void But_ReadData_Click(AppContext &ctx);

// The Stop button of the progress window: the running page finishes, the
// file is completed with what was read.
void set_stop(AppContext &ctx);

// A download chosen without the Setup window (the command-line tool): each
// option that is set overrides the Setup preference of the same meaning for
// this session.
struct ReadDataRequest
{
    bool addSerial = false;      // the logger's serial in the file name
    bool addName = false;        // its name too
    int speedIndex = -1;         // index into the Setup speed list; -1: as set up
    bool keepSpeed = false;      // stay at 9600
    bool slowRead = false;       // record by record; the faster mode is not offered
    bool usedMemoryOnly = false; // read as far as the used memory
    bool newOnly = false;        // only the pages after the stored ones
    bool store = true;           // keep what was read in the page store
    int dateForm = -1;           // 0 "mm/dd/yy", 1 "yy-mm-dd"; -1: as set up
    int separator = -1;          // 0 comma, 1 semicolon; -1: as set up
    bool positionsOnly = false;  // no status records
    QString temperatureCorrection; // degrees; empty: as set up
    bool timezoneSet = false;
    int timezoneHours = 0;       // -12..12, with timezoneSet
};
void applyReadDataRequest(AppContext &ctx, const ReadDataRequest &request);
// The file name's parts after the date: the logger's serial, its name.
void setDownloadNaming(AppContext &ctx, bool addSerial, bool addName);

// The values of the progress window "Form_ReadData".
void defineReadDataControls(ControlModel &form);

} // namespace trovik
