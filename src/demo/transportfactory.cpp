/*
 * Chooses the transport for a port-list entry and owns the virtual loggers behind the demo
 * entries. Each logger lives in a function-local static, is made by LoopbackTransport::makeLogger
 * on first use and is handed out as a shared_ptr, so every connection to the same entry reaches
 * the same logger.
 */
#include "demo/transportfactory.h"

#include "demo/loopbacktransport.h"
#include "link/portlist.h"
#include "link/serialtransport.h"
#include "virtuallogger.h"

#include <QMutex>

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
    // Made on first use, unless setDemoConfig has already filled the slot.
    if (!slot)
        slot = LoopbackTransport::makeLogger(defaultDemoConfig());
    return slot;
}

void TransportFactory::setDemoConfig(const emu::LoggerConfig &config)
{
    // Later demoLogger calls get the new logger; transports made earlier keep their shared_ptr to
    // the old one.
    demoSlot() = LoopbackTransport::makeLogger(config);
}

QStringList TransportFactory::hubDemoEntries()
{
    QStringList entries;
    for (int i = 1; i <= 4; ++i)
        entries << QStringLiteral("Virtual logger %1 (demo)").arg(i);
    return entries;
}

std::shared_ptr<emu::VirtualLogger> TransportFactory::hubDemoLogger(int index)
{
    // Sessions on several ports ask at the same time.
    static QMutex mutex;
    static std::shared_ptr<emu::VirtualLogger> loggers[4];
    struct Kind {
        quint16 serial;
        const char *name;
        int positions;
        int seed;
        int software;
    };
    static const Kind kinds[4] = {
        {4701, "Fox", 900, 11, 62}, {4702, "Owl", 500, 12, 62}, {4703, "Elk", 1400, 13, 62}, {4704, "Lynx", 300, 14, 35}};
    // An out-of-range index returns null before the lock is taken.
    if (index < 0 || index >= 4)
        return nullptr;
    QMutexLocker lock(&mutex);
    if (!loggers[index]) {
        emu::LoggerConfig c = defaultDemoConfig();
        c.serial = kinds[index].serial;
        c.name = kinds[index].name;
        c.positions = kinds[index].positions;
        c.seed = kinds[index].seed;
        c.softwareVersion = kinds[index].software;
        c.memoryMegabytes = 1;
        loggers[index] = LoopbackTransport::makeLogger(c);
    }
    return loggers[index];
}

std::unique_ptr<Transport> TransportFactory::create(const QString &entry)
{
    // indexOf gives -1 for an entry that is not a hub entry, so hub names are tried first, then
    // the single demo entry, then real ports.
    const int hub = hubDemoEntries().indexOf(entry);
    if (hub >= 0)
        return std::make_unique<LoopbackTransport>(hubDemoLogger(hub));
    if (entry == QLatin1String(PortList::kDemoEntry))
        return std::make_unique<LoopbackTransport>(demoLogger());
    if (!PortList::isPort(entry))
        return nullptr;
    return std::make_unique<SerialTransport>(entry);
}

} // namespace trovik
