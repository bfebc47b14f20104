#pragma once
#include "operations/prompts.h"
#include "operations/sessiontexts.h"
#include "device/clockcomparison.h"
#include "device/maintenanceengine.h"

#include <functional>

class QObject;

namespace trovik {

struct AppContext;

// What "Erase Data" did: whether the user said yes (a batch run does not
// ask), and the erase's own outcome when it ran.
struct EraseRun
{
    bool confirmed = false;
    EraseResult result;
    bool portLost = false; // the port went away during the run
    bool ok() const { return confirmed && result.ok(); }
    // Nothing went wrong: erased, or not asked to (No to the question).
    bool endedWell() const { return (!confirmed || result.ok()) && !portLost; }
};

// The message an erase ends with: success, or which of the two failures.
Notice eraseMessage(const EraseResult &result);
// The question before an erase (No is the default).
Notice eraseQuestion();

// The four buttons that act on a connected logger without touching its settings.
EraseRun eraseData(AppContext &ctx);
inline EraseRun But_EraseData_Click(AppContext &ctx) { return eraseData(ctx); }
// The same with the erase on the thread of `worker`: returns after the
// question, and `done` is called on this thread when the window is usable again.
void eraseDataOn(AppContext &ctx, QObject *worker, std::function<void(const EraseRun &)> done);
// "Check T": shows the logger's clock beside the computer's and returns what
// it compared (`made` false: no device time was shown).
ClockComparison But_Check_Time_Click(AppContext &ctx);
void But_GPS_Click(AppContext &ctx);
void But_Unbrick_Click(AppContext &ctx);
// The same three with their exchanges on the thread of `worker`: each returns
// after what it asks first, and `done` is called on this thread when the
// window is usable again (GPS: after the disconnect that follows).
void But_Check_Time_ClickOn(AppContext &ctx, QObject *worker, std::function<void(const ClockComparison &)> done);
void But_GPS_ClickOn(AppContext &ctx, QObject *worker, std::function<void()> done);
void But_Unbrick_ClickOn(AppContext &ctx, QObject *worker, std::function<void()> done);

} // namespace trovik
