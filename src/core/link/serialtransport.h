#pragma once
#include "link/linesettings.h"
#include "link/transport.h"

#include <QSerialPort>

namespace trovik {

// The real serial port (Qt Serial Port). Receive events are raised for every
// arrival; reads hand over everything at once, one byte per character.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    explicit SerialTransport(const QString &portName, QObject *parent = nullptr);
    ~SerialTransport() override;

    QString portName() const override { return m_name; }
    bool open() override;
    bool close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    bool setLineSettings(const QString &settings) override;
    QString lineSettings() const override { return m_settings.toString(); }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;

    // The user-facing reason for a failed open; names the fix where there is one.
    static QString openErrorText(const QString &portName, QSerialPort::SerialPortError error,
                                 const QString &detail);

private:
    bool apply(const LineSettings &s);
    void onError(QSerialPort::SerialPortError error);

    QString m_name;
    QSerialPort m_port;
    LineSettings m_settings;
};

} // namespace trovik
