#pragma once
#include "device/settingsengine.h"

#include <functional>

class QObject;

namespace trovik {

struct AppContext;

// What an exchange of settings takes along from the window when it starts
// (it may run on another thread): how it judges blocks, the logger's
// software, whether its identity was read whole and its blocks as last read.
struct SettingsExchangeStart {
    explicit SettingsExchangeStart(const AppContext &ctx);
    // The window while the settings are exchanged: disabled, "Please Wait"
    // up, the idle poll off.
    static void begin(AppContext &ctx);

    const SettingsReadOptions options;
    const QString software;
    bool identity_ok;
    SettingsImage image;
};

// "Read Settings": reads the logger's settings memory into the image and shows
// every field in the main window and both settings dialogs, in the order that
// lets the field rules see the device's neighbouring values. A failed read
// shows "Error while transfering" and changes no field. Every path ends with
// the window enabled, "Please Wait" hidden and the idle poll back on.
void But_ReadSet_Click(AppContext &ctx);
// The same for the window: the exchanges run on the thread of `worker` (the
// link goes there for them and comes back), so this returns at once and the
// window goes on with its own events; `done` is called on this thread at the end.
void But_ReadSet_ClickOn(AppContext &ctx, QObject *worker, std::function<void()> done);

} // namespace trovik
