#pragma once
#include "operations/readdatastatus.h"

namespace trovik {

class ControlModel;
struct AppContext;

// "Read Data": copies the logger's recorded memory into one export file. Asks
// for the file (batch runs name it themselves), raises the line speed, reads
// every page ("XB", or record by record with "XR"), checks and decodes each
// record, and returns the link to 9600 baud. The old file of the same name is
// replaced only when the run ends. Result: ctx.operation_ok and ctx.readData;
// progress goes to ctx.readDataProgress and the Form_ReadData values.
void But_ReadData_Click(AppContext &ctx);

// The Stop button of the progress window: the running page finishes, the
// file is completed with what was read.
void set_stop(AppContext &ctx);

// The values of the progress window "Form_ReadData".
void defineReadDataControls(ControlModel &form);

} // namespace trovik
