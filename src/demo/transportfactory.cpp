#include "demo/transportfactory.h"

#include "demo/loopbacktransport.h"
#include "link/portlist.h"
#include "link/serialtransport.h"
#include "virtuallogger.h"

namespace trovik {

namespace {
std::shared_ptr<emu::VirtualLogger> &demoSlot()
{
    static std::shared_ptr<emu::VirtualLogger> logger;
    return logger;
}
} // namespace

emu::LoggerConfig TransportFactory::defaultDemoConfig()
{
    emu::LoggerConfig c;
    c.teachSeconds = 30; // a demo should not stay silent for the real 20 minutes
    return c;
}

std::shared_ptr<emu::VirtualLogger> TransportFactory::demoLogger()
{
    auto &slot = demoSlot();
    if (!slot)
        slot = LoopbackTransport::makeLogger(defaultDemoConfig());
    return slot;
}

void TransportFactory::setDemoConfig(const emu::LoggerConfig &config)
{
    demoSlot() = LoopbackTransport::makeLogger(config);
}

std::unique_ptr<Transport> TransportFactory::create(const QString &entry)
{
    if (entry == QLatin1String(PortList::kDemoEntry))
        return std::make_unique<LoopbackTransport>(demoLogger());
    if (!PortList::isPort(entry))
        return nullptr;
    return std::make_unique<SerialTransport>(entry);
}

} // namespace trovik
