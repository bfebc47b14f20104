#pragma once
#include "operations/readdatastatus.h"
#include "retrieval/exportoptions.h"

#include <QString>

#include <functional>

class QObject;

namespace trovik {

class ControlModel;
class Preferences;
struct AppContext;

// What one Read Data run is asked to do, as values.
struct ReadDataOptions
{
    char separator = ',';          // field separator of the text table (TXT)
    bool slowRead = false;         // every record on its own ("XR") instead of whole pages
    // With slowRead, a logger whose software can read pages is met with the
    // offer to read fast; false: the slow read is not questioned.
    bool offerFastRead = true;
    bool confirmEveryPage = false; // every page read twice where the records hold no check byte
    bool addSerial = false;        // the proposed name holds the logger's serial
    bool addName = false;          // and its name
    int speedIndex = 0;            // line speed of the transfer, an index into the Setup speed list
    bool keepSpeed = false;        // stay at 9600
    bool usedMemoryOnly = false;   // read as far as the used memory
    bool newOnly = false;          // only the pages after the stored ones
    bool store = true;             // keep what was read in the logger's page store
    // The data checks, fixed for the run (off unless asked for).
    DataCheckSettings checks = DataCheckSettings::none();
    // The decoders' and writers' options, asked for again for every record.
    std::function<ExportOptions()> exportOptions = [] { return ExportOptions(); };
};

// The options as the Setup window holds them. The export options are read
// from the window again for every record: a change made during a download
// applies from the next record on.
ReadDataOptions readDataOptions(const Preferences &preferences);

// "Read Data" into `fileName`, chosen already: raises the line speed, reads
// every page ("XB", or record by record with "XR"), checks and decodes each
// record, and returns the link to 9600 baud. The old file of the same name is
// replaced only when the run ends. An empty name reads nothing, as a
// cancelled dialog. Progress goes to the shell and the Form_ReadData values.
ReadDataResult readDataToFile(AppContext &ctx, const ReadDataOptions &options, const QString &fileName);

// The button: the options of the Setup window, the file asked for in the
// save dialog (batch runs name it themselves), then readDataToFile().
ReadDataResult But_ReadData_Click(AppContext &ctx);
// The same for the window: the exchanges with the logger run on the thread
// of `worker` (the link goes there for the run and comes back), so this
// returns once the file is chosen and the window's own event loop goes on;
// the progress, the questions and the end come back to this thread as
// events. `done` is called here when the run has ended, also when no file
// was chosen.
void But_ReadData_ClickOn(AppContext &ctx, QObject *worker, std::function<void(const ReadDataResult &)> done);

// The Stop button of the progress window: the running page finishes, the
// file is completed with what was read.
void set_stop(AppContext &ctx);

// The values of the progress window "Form_ReadData".
void defineReadDataControls(ControlModel &form);

} // namespace trovik
