#pragma once
#include "retrieval/downloadstore.h"

namespace trovik {

struct AppContext;

// The page store of the connected logger: its serial number and hardware
// version as block A holds them after connecting.
DownloadStore connectedLoggerStore(const AppContext &ctx);

// After the logger confirmed an erase: what was stored of it is gone from the
// logger too, so the store goes (a log line when it cannot).
void clearConnectedLoggerStore(const AppContext &ctx);

} // namespace trovik
