#include "demo/loopbacktransport.h"

#include "virtuallogger.h"

#include <QElapsedTimer>
#include <QMutex>

#include <cmath>

namespace trovik {

// A virtual logger's monotonic clock: device time runs 1/factor as fast as
// real time, so that a scaled link and the logger it talks to shrink line
// times, answer delays and erase durations together. A change of pace goes
// on from the time reached: device time never jumps or runs back. The
// logger may be read on another thread than the one setting the pace.
class LoopbackTransport::PacedClock
{
public:
    PacedClock() { m_timer.start(); }

    qint64 nowUs() const
    {
        QMutexLocker lock(&m_mutex);
        return static_cast<qint64>(deviceUs(m_timer.nsecsElapsed()));
    }
    double factor() const
    {
        QMutexLocker lock(&m_mutex);
        return m_factor;
    }
    void setFactor(double factor)
    {
        QMutexLocker lock(&m_mutex);
        if (factor == m_factor)
            return;
        const qint64 realNs = m_timer.nsecsElapsed();
        m_baseDeviceUs = deviceUs(realNs);
        m_baseRealNs = realNs;
        m_factor = factor;
    }

private:
    double deviceUs(qint64 realNs) const
    {
        return m_baseDeviceUs + static_cast<double>(realNs - m_baseRealNs) / 1000.0 / m_factor;
    }

    mutable QMutex m_mutex;
    QElapsedTimer m_timer;
    qint64 m_baseRealNs = 0;
    double m_baseDeviceUs = 0;
    double m_factor = 1.0;
};

// The deleter of a logger made by makeLogger keeps its clock with it, so that
// every transport on the logger finds the clock (std::get_deleter).
struct LoopbackTransport::ClockKeeper {
    std::shared_ptr<PacedClock> clock;
    void operator()(emu::VirtualLogger *logger) const { delete logger; }
};

LoopbackTransport::LoopbackTransport(std::shared_ptr<emu::VirtualLogger> logger, QObject *parent)
    : Transport(parent), m_logger(std::move(logger))
{
    if (const ClockKeeper *keeper = std::get_deleter<ClockKeeper>(m_logger))
        m_clock = keeper->clock;
    m_wake.setParent(this); // goes with the transport to another thread
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &LoopbackTransport::pump);
}

LoopbackTransport::~LoopbackTransport() = default;

std::shared_ptr<emu::VirtualLogger> LoopbackTransport::makeLogger(const emu::LoggerConfig &config)
{
    // Real time until a link sets the pace of a transport on it.
    auto clock = std::make_shared<PacedClock>();
    return std::shared_ptr<emu::VirtualLogger>(new emu::VirtualLogger(config, [clock] { return clock->nowUs(); }),
                                               ClockKeeper{clock});
}

void LoopbackTransport::setPace(Pace pace)
{
    if (!m_clock)
        return;
    m_clock->setFactor(pace.factor());
    reschedule(); // the next answer is due at the new pace
}

QString LoopbackTransport::portName() const
{
    return QStringLiteral("Virtual logger (demo)");
}

bool LoopbackTransport::open()
{
    clearError();
    m_logger->hostRead(m_settings.baud); // whatever was in flight before belongs to nobody
    m_in.clear();
    m_open = true;
    reschedule();
    return true;
}

bool LoopbackTransport::close()
{
    m_open = false;
    m_wake.stop();
    m_in.clear();
    return true;
}

bool LoopbackTransport::setLineSettings(const QString &settings)
{
    LineSettings s;
    if (!LineSettings::parse(settings, s)) {
        setError(QStringLiteral("Invalid line settings \"%1\"").arg(settings));
        return false;
    }
    if (m_open)
        pump(); // bytes already through arrive at the old speed
    m_settings = s;
    return true;
}

bool LoopbackTransport::write(const QByteArray &bytes)
{
    if (!m_open) {
        setError(QStringLiteral("Virtual logger is not connected"));
        return false;
    }
    m_logger->hostWrite(bytes, m_settings.baud);
    reschedule();
    return true;
}

QByteArray LoopbackTransport::readAll()
{
    QByteArray out;
    out.swap(m_in);
    return out;
}

void LoopbackTransport::pump()
{
    if (!m_open)
        return;
    const QByteArray bytes = m_logger->hostRead(m_settings.baud);
    if (!bytes.isEmpty()) {
        m_in.append(bytes);
        emit received();
    }
    reschedule();
}

void LoopbackTransport::reschedule()
{
    if (!m_open)
        return;
    const qint64 next = m_logger->nextEventUs();
    if (next < 0) {
        m_wake.stop();
        return;
    }
    const double factor = m_clock ? m_clock->factor() : 1.0;
    const double waitUs = static_cast<double>(next - m_logger->nowUs()) * factor;
    m_wake.start(std::max(0, static_cast<int>(std::ceil(waitUs / 1000.0))));
}

} // namespace trovik
