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
// query routines on top. The logger's clock follows TimeScale, so a test that
// shrinks TimeScale shrinks line times, answers and erase durations as well.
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
