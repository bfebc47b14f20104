#pragma once

namespace trovik {

struct AppContext;

// "Default": factory settings into every settings control (identity kept while
// a device is connected), today's UTC date in the date groups.
void But_Default_Click(AppContext &ctx);

} // namespace trovik
