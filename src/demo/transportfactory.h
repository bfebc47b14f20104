#pragma once
#include "link/transport.h"

#include <QStringList>

#include <memory>

namespace trovik {

namespace emu {
class VirtualLogger;
struct LoggerConfig;
} // namespace emu

// Makes the transport for a port-list entry: the in-process virtual logger
// for "Virtual logger (demo)", the real serial port for everything else.
class TransportFactory
{
public:
    // Null for an entry that names no port ("No Comport available", "").
    static std::unique_ptr<Transport> create(const QString &entry);
    // The one virtual logger of demo mode; it keeps its state (settings
    // written, data erased) across connections for the life of the program.
    static std::shared_ptr<emu::VirtualLogger> demoLogger();
    // Replaces the demo logger (options from the command line, tests).
    static void setDemoConfig(const emu::LoggerConfig &config);
    // Defaults of demo mode: a 6.2 logger with a recorded track.
    static emu::LoggerConfig defaultDemoConfig();

    // Demo mode's hub for Batch Mode on several ports: four virtual loggers
    // with serials, names and tracks of their own ("Virtual logger 1 (demo)"
    // .. 4), each keeping its state for the life of the program.
    static QStringList hubDemoEntries();
    static std::shared_ptr<emu::VirtualLogger> hubDemoLogger(int index);
};

} // namespace trovik
