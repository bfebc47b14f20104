#pragma once
// The virtual logger behind a cable that can be pulled: after a number of
// command lines, or at once. The loss is reported through the event loop.
#include "fakes/loopbackline.h"

#include <QTimer>

namespace trovik::test {

class PullableTransport : public LoopbackLine
{
public:
    using LoopbackLine::LoopbackLine;
    bool open() override { return !m_gone && m_inner.open(); }
    bool write(const QByteArray &bytes) override
    {
        if (m_gone)
            return false;
        const bool ok = m_inner.write(bytes);
        if (bytes.endsWith('\n') && pullAfter > 0 && --pullAfter == 0)
            pull();
        return ok;
    }
    QByteArray readAll() override { return m_gone ? QByteArray() : m_inner.readAll(); }
    void pull()
    {
        m_gone = true;
        setError(QStringLiteral("device removed"));
        QTimer::singleShot(0, this, [this] { emit lost(); });
    }
    int pullAfter = -1;

protected:
    bool answersArrive() const override { return !m_gone; }

private:
    bool m_gone = false;
};

} // namespace trovik::test
