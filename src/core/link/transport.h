#pragma once
#include "common/pace.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace trovik {

// The byte pipe beneath DeviceLink: a real serial port, the in-process virtual
// logger, or a scripted fake in tests. Bytes travel unchanged (0..255), line
// settings are text such as "9600,N,8,1" and may change while open.
class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Name shown to the user and used to open ("/dev/ttyUSB0", "COM3", ...).
    virtual QString portName() const = 0;

    // Opens at the current line settings. False leaves the port closed and
    // errorString() says why.
    virtual bool open() = 0;
    // Closes in any case; false when the close reported an error.
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;

    // Allowed while open; takes effect for the next byte sent and received.
    virtual bool setLineSettings(const QString &settings) = 0;
    virtual QString lineSettings() const = 0;

    // Writes the bytes in order, unchanged. False when the port refused them.
    virtual bool write(const QByteArray &bytes) = 0;
    // Everything received since the last call; removed from the transport.
    virtual QByteArray readAll() = 0;

    // Drops what has arrived but not been read yet: left-overs of an earlier
    // reply that must not pass for the next one.
    virtual void discardInput() { readAll(); }

    virtual QString errorString() const { return m_error; }
    void clearError() { m_error.clear(); }

    // Hands the transport and everything it runs on (ports, timers, the
    // transports it wraps) to `thread`, whose events it is served by from
    // then on. Called on the thread it lives on, while nothing is sent.
    virtual void moveAllToThread(QThread *thread) { moveToThread(thread); }

    // The pace of the link the transport serves (DeviceLink sets it when it
    // takes the transport and when its own changes). A real port has nothing
    // to do with it; a device modelled in-process (the demo's virtual logger)
    // runs its clock at it, so line times, answers and erase durations shrink
    // with the link's waits. A transport that wraps another hands it on.
    virtual void setPace(Pace pace) { (void)pace; }

signals:
    // At least one byte has arrived. Always delivered through the event loop.
    void received();
    // The device behind the port is gone (USB adapter unplugged, cable
    // pulled): nothing more will arrive and writes fail. errorString() says why.
    void lost();

protected:
    void setError(const QString &text) { m_error = text; }

private:
    QString m_error;
};

} // namespace trovik
