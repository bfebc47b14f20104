#pragma once
// The virtual logger behind a line a test breaks on purpose: every call goes
// through to the logger's own loopback transport unless the test's transport
// does something else.
#include "demo/loopbacktransport.h"
#include "link/transport.h"

#include <memory>

namespace trovik::test {

class LoopbackLine : public Transport
{
public:
    explicit LoopbackLine(std::shared_ptr<emu::VirtualLogger> logger) : m_inner(std::move(logger))
    {
        m_inner.setParent(this); // goes with this one to another thread
        connect(&m_inner, &Transport::received, this, [this] {
            if (answersArrive())
                emit received();
        });
    }
    QString portName() const override { return m_inner.portName(); }
    bool open() override { return m_inner.open(); }
    bool close() override { return m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    bool setLineSettings(const QString &s) override { return m_inner.setLineSettings(s); }
    QString lineSettings() const override { return m_inner.lineSettings(); }
    void setPace(Pace pace) override { m_inner.setPace(pace); }
    bool write(const QByteArray &bytes) override { return m_inner.write(bytes); }
    QByteArray readAll() override { return m_inner.readAll(); }

protected:
    // Whether the logger's answers are told of as they arrive.
    virtual bool answersArrive() const { return true; }

    LoopbackTransport m_inner;
};

} // namespace trovik::test
