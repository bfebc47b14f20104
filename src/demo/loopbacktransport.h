#pragma once
#include "link/linesettings.h"
#include "link/transport.h"

#include <QTimer>

#include <memory>

namespace trovik {

namespace emu {
class VirtualLogger;
struct LoggerConfig;
} // namespace emu

// Connects the link in-process to a virtual logger: bytes written go onto the
// logger's modelled line at our baud rate, and its answers arrive paced as on
// a real wire, through the event loop (never inside write()).
class LoopbackTransport : public Transport
{
    Q_OBJECT
public:
    explicit LoopbackTransport(std::shared_ptr<emu::VirtualLogger> logger, QObject *parent = nullptr);
    ~LoopbackTransport() override;

    // A logger whose clock runs at the pace of the link it is connected to
    // (setPace, from the link): scaled tests scale the wire too.
    static std::shared_ptr<emu::VirtualLogger> makeLogger(const emu::LoggerConfig &config);

    emu::VirtualLogger &logger() const { return *m_logger; }

    QString portName() const override;
    bool open() override;
    bool close() override;
    bool isOpen() const override { return m_open; }
    bool setLineSettings(const QString &settings) override;
    QString lineSettings() const override { return m_settings.toString(); }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    // The logger's clock (one made by makeLogger) runs at this pace from now
    // on, going on from the time it has reached.
    void setPace(Pace pace) override;

private:
    class PacedClock;
    struct ClockKeeper;
    void pump();
    void reschedule();

    std::shared_ptr<emu::VirtualLogger> m_logger;
    // The clock of a logger made by makeLogger; null for any other logger,
    // whose clock is its own (real time).
    std::shared_ptr<PacedClock> m_clock;
    LineSettings m_settings;
    QTimer m_wake;
    QByteArray m_in;
    bool m_open = false;
};

} // namespace trovik
