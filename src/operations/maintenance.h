#pragma once
#include "device/clockcomparison.h"

namespace trovik {

struct AppContext;

// The four buttons that act on a connected logger without touching its settings.
void But_EraseData_Click(AppContext &ctx);
// "Check T": shows the logger's clock beside the computer's and returns what
// it compared (`made` false: no device time was shown).
ClockComparison But_Check_Time_Click(AppContext &ctx);
void But_GPS_Click(AppContext &ctx);
void But_Unbrick_Click(AppContext &ctx);

} // namespace trovik
