#pragma once

namespace trovik {

struct AppContext;

// "Read Settings": reads the logger's settings memory into the image and shows
// every field in the main window and both settings dialogs, in the order that
// lets the field rules see the device's neighbouring values. A failed read
// shows "Error while transfering" and changes no field. Every path ends with
// the window enabled, "Please Wait" hidden and the idle poll back on.
void But_ReadSet_Click(AppContext &ctx);

} // namespace trovik
