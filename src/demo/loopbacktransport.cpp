#include "demo/loopbacktransport.h"

#include "common/waits.h"
#include "virtuallogger.h"

#include <QElapsedTimer>

#include <cmath>

namespace trovik {

LoopbackTransport::LoopbackTransport(std::shared_ptr<emu::VirtualLogger> logger, QObject *parent)
    : Transport(parent), m_logger(std::move(logger))
{
    m_wake.setParent(this); // goes with the transport to another thread
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &LoopbackTransport::pump);
}

LoopbackTransport::~LoopbackTransport() = default;

std::shared_ptr<emu::VirtualLogger> LoopbackTransport::makeLogger(const emu::LoggerConfig &config)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // Device time runs 1/TimeScale as fast as real time: scaled tests shrink
    // line times, delays and erase durations together with the link's ticks.
    auto clock = [timer] {
        return static_cast<qint64>(static_cast<double>(timer->nsecsElapsed()) / 1000.0 / TimeScale::factor());
    };
    return std::make_shared<emu::VirtualLogger>(config, clock);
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
    const double waitUs = static_cast<double>(next - m_logger->nowUs()) * TimeScale::factor();
    m_wake.start(std::max(0, static_cast<int>(std::ceil(waitUs / 1000.0))));
}

} // namespace trovik
