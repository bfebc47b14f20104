#pragma once
#include "link/transport.h"

#include <memory>

namespace trovik {

class TraceRecorder;

// A transport that passes everything through to another one and writes what
// crosses it into a trace: the bytes each way, the line speed, open, close,
// speed changes and errors. The link above it does not know it is there.
class TracingTransport : public Transport
{
    Q_OBJECT
public:
    TracingTransport(std::unique_ptr<Transport> inner, std::shared_ptr<TraceRecorder> recorder,
                     QObject *parent = nullptr);
    ~TracingTransport() override;

    Transport &inner() const { return *m_inner; }
    TraceRecorder &recorder() const { return *m_recorder; }

    QString portName() const override { return m_inner->portName(); }
    bool open() override;
    bool close() override;
    bool isOpen() const override { return m_inner->isOpen(); }
    bool setLineSettings(const QString &settings) override;
    QString lineSettings() const override { return m_inner->lineSettings(); }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;
    void moveAllToThread(QThread *thread) override;
    void setPace(Pace pace) override { m_inner->setPace(pace); }

private:
    // The speed is kept at hand: every chunk of a download carries it.
    int baud() const;
    void noteSpeed();
    void onLost();

    std::unique_ptr<Transport> m_inner;
    std::shared_ptr<TraceRecorder> m_recorder;
    bool m_lost = false;
    int m_baud = 0;
};

} // namespace trovik
