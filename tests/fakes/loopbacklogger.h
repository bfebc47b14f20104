#pragma once
#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "loggerconfig.h"

#include <memory>

namespace trovik {
namespace emu {
class VirtualLogger;
}
namespace test {

// A DeviceLink connected in-process to a virtual logger, port open, with the
// query routines on top. The link runs at the program's pace when the rig is
// made (operations/programpace.h) and the logger's clock follows the link, so
// a test that sets a faster pace first shrinks line times, answers and erase
// durations as well.
struct LoopbackLogger {
    explicit LoopbackLogger(const emu::LoggerConfig &config = {}, const QString &txLatency = QStringLiteral("0"));
    ~LoopbackLogger();

    emu::VirtualLogger &device() { return *logger; }

    std::shared_ptr<emu::VirtualLogger> logger;
    QString latency;
    DeviceLink link;
    DeviceQueries queries;
};

} // namespace test
} // namespace trovik
