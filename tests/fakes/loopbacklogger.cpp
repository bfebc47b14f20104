/*
 * Builds the rig: a shared virtual logger, a link that reads this object's latency each time it
 * asks, and queries on top.
 */
#include "fakes/loopbacklogger.h"

#include "demo/loopbacktransport.h"
#include "operations/programpace.h"
#include "virtuallogger.h"

namespace trovik::test {

LoopbackLogger::LoopbackLogger(const emu::LoggerConfig &config, const QString &txLatency)
    : logger(LoopbackTransport::makeLogger(config)), latency(txLatency),
      link([this] { return latency; }), queries(link)
{
    // The pace is set before the transport is attached and the port is opened.
    link.setPace(programPace());
    link.setTransport(std::make_unique<LoopbackTransport>(logger));
    link.openPort();
}

LoopbackLogger::~LoopbackLogger() = default;

} // namespace trovik::test
