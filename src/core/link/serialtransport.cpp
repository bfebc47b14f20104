#include "link/serialtransport.h"

namespace trovik {

SerialTransport::SerialTransport(const QString &portName, QObject *parent)
    : Transport(parent), m_name(portName)
{
    m_port.setParent(this); // goes with the transport to another thread
    m_port.setPortName(portName);
    m_port.setReadBufferSize(0); // unlimited: the link empties it on every event
    connect(&m_port, &QSerialPort::readyRead, this, &Transport::received);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    // The device going away shows as a resource error, or, when the tty
    // hangs up and a read returns nothing, as a read error that Qt then
    // repeats on every read notification. Either ends the port: it is closed
    // at once (no busy loop of errors) and the link told once.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !m_port.isOpen())
        return;
    setError(QStringLiteral("The serial port %1 went away (%2)").arg(m_name, m_port.errorString()));
    m_port.clearError();
    m_port.close();
    emit lost();
}

SerialTransport::~SerialTransport()
{
    if (m_port.isOpen())
        m_port.close();
}

QString SerialTransport::openErrorText(const QString &portName, QSerialPort::SerialPortError error,
                                       const QString &detail)
{
    switch (error) {
    case QSerialPort::PermissionError:
#if defined(Q_OS_LINUX)
        return QStringLiteral("Permission denied opening %1: add your user to the 'dialout' group "
                              "(sudo usermod -aG dialout $USER), then log in again")
            .arg(portName);
#else
        return QStringLiteral("Permission denied opening %1 (the port is in use or access is not allowed)")
            .arg(portName);
#endif
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("Serial port %1 not found").arg(portName);
    default:
        return QStringLiteral("Cannot open serial port %1: %2").arg(portName, detail);
    }
}

bool SerialTransport::open()
{
    clearError();
    if (m_port.isOpen())
        return true;
    if (!m_port.open(QIODevice::ReadWrite)) {
        setError(openErrorText(m_name, m_port.error(), m_port.errorString()));
        m_port.clearError();
        return false;
    }
    if (!apply(m_settings)) {
        const QString why = m_port.errorString();
        m_port.close();
        setError(QStringLiteral("Cannot set line settings on %1: %2").arg(m_name, why));
        return false;
    }
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clear(); // stale bytes from before we opened belong to nobody
    return true;
}

bool SerialTransport::close()
{
    clearError();
    m_port.clearError();
    if (!m_port.isOpen())
        return true;
    m_port.close();
    if (m_port.error() != QSerialPort::NoError) {
        setError(m_port.errorString());
        m_port.clearError();
        return false;
    }
    return true;
}

bool SerialTransport::apply(const LineSettings &s)
{
    if (!m_port.isOpen())
        return true; // applied at the next open
    bool ok = m_port.setBaudRate(s.baud);
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'E': parity = QSerialPort::EvenParity; break;
    case 'O': parity = QSerialPort::OddParity; break;
    case 'M': parity = QSerialPort::MarkParity; break;
    case 'S': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    ok = m_port.setParity(parity) && ok;
    ok = m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) && ok;
    QSerialPort::StopBits stop = QSerialPort::OneStop;
    if (s.stopBits == 2)
        stop = QSerialPort::TwoStop;
    else if (s.stopBits == 1.5)
        stop = QSerialPort::OneAndHalfStop;
    ok = m_port.setStopBits(stop) && ok;
    return ok;
}

bool SerialTransport::setLineSettings(const QString &settings)
{
    LineSettings s;
    if (!LineSettings::parse(settings, s)) {
        setError(QStringLiteral("Invalid line settings \"%1\"").arg(settings));
        return false;
    }
    m_settings = s;
    if (!apply(s)) {
        setError(m_port.errorString());
        m_port.clearError();
        return false;
    }
    return true;
}

bool SerialTransport::write(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        setError(QStringLiteral("Serial port %1 is not open").arg(m_name));
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        setError(m_port.errorString());
        return false;
    }
    // Hand the bytes to the driver now: callers pace characters with pauses
    // that must fall between the bytes on the wire, not after a batch.
    m_port.flush();
    return true;
}

QByteArray SerialTransport::readAll()
{
    return m_port.readAll();
}

void SerialTransport::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input); // the driver's buffer as well as ours
    m_port.readAll();
}

} // namespace trovik
