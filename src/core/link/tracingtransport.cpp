/*
 * Wraps another Transport and reports what passes through it to a shared TraceRecorder. Successful
 * writes are recorded as Tx, every readAll() as Rx, discarded input as Drop, and open, close,
 * speed changes, losses and failures as events. The received signal is passed on directly, while
 * lost goes through onLost() so the error is recorded first. The baud stamped on each entry is
 * cached and refreshed after every call that can change the line settings. Errors are copied from
 * the inner transport, so callers see the same errorString().
 */
#include "link/tracingtransport.h"

#include "link/linesettings.h"
#include "link/tracerecorder.h"

namespace trovik {

using Kind = SerialTrace::Kind;

TracingTransport::TracingTransport(std::unique_ptr<Transport> inner, std::shared_ptr<TraceRecorder> recorder,
                                   QObject *parent)
    : Transport(parent), m_inner(std::move(inner)), m_recorder(std::move(recorder))
{
    connect(m_inner.get(), &Transport::received, this, &Transport::received);
    connect(m_inner.get(), &Transport::lost, this, &TracingTransport::onLost);
    // Until the first open() the cache holds the inner transport's current speed. It holds 0 if
    // that settings text does not parse.
    noteSpeed();
}

TracingTransport::~TracingTransport()
{
    // Closing through the wrapper records the Close event. The recorder is shared, so it is only
    // flushed here, not closed.
    if (m_inner->isOpen())
        close();
    m_recorder->flush();
}

int TracingTransport::baud() const
{
    return m_baud;
}

void TracingTransport::noteSpeed()
{
    LineSettings s;
    // Example: "9600,N,8,1" parses to 9600. A text that does not parse gives 0, not the previous
    // speed.
    m_baud = LineSettings::parse(m_inner->lineSettings(), s) ? s.baud : 0;
}

void TracingTransport::onLost()
{
    setError(m_inner->errorString());
    m_recorder->event(Kind::Error, baud(), errorString());
    m_lost = true; // the close that follows is the link tidying up, not news
    emit lost();
}

bool TracingTransport::open()
{
    clearError();
    m_lost = false;
    const bool ok = m_inner->open();
    noteSpeed();
    if (ok) {
        m_recorder->event(Kind::Open, baud(), m_inner->lineSettings());
    } else {
        setError(m_inner->errorString());
        m_recorder->event(Kind::OpenFailed, baud(), errorString());
    }
    return ok;
}

bool TracingTransport::close()
{
    clearError();
    const bool wasOpen = m_inner->isOpen();
    const bool ok = m_inner->close();
    if (!ok)
        setError(m_inner->errorString());
    // The close is logged when the port was open or the close failed, but not after a loss.
    // errorString() is empty unless the close failed, since it was cleared above.
    if ((wasOpen || !ok) && !m_lost)
        m_recorder->event(Kind::Close, baud(), errorString());
    return ok;
}

bool TracingTransport::setLineSettings(const QString &settings)
{
    const QString before = m_inner->lineSettings();
    const bool ok = m_inner->setLineSettings(settings);
    // This runs whatever the outcome, so the cache follows what the inner transport reports now.
    noteSpeed();
    if (!ok) {
        setError(m_inner->errorString());
        m_recorder->event(Kind::Error, baud(), QStringLiteral("Line settings %1 refused: %2").arg(settings, errorString()));
    } else if (m_inner->isOpen() && m_inner->lineSettings() != before) {
        m_recorder->event(Kind::Speed, baud(), m_inner->lineSettings());
    }
    return ok;
}

bool TracingTransport::write(const QByteArray &bytes)
{
    const bool ok = m_inner->write(bytes);
    if (ok) {
        m_recorder->bytes(Kind::Tx, baud(), bytes);
    } else {
        setError(m_inner->errorString());
        m_recorder->event(Kind::Error, baud(), QStringLiteral("Write of %1 bytes failed: %2").arg(bytes.size()).arg(errorString()));
    }
    return ok;
}

QByteArray TracingTransport::readAll()
{
    const QByteArray got = m_inner->readAll();
    // This is called with empty results too. bytes() ignores empty data, so empty reads leave no
    // lines.
    m_recorder->bytes(Kind::Rx, baud(), got);
    return got;
}

void TracingTransport::discardInput()
{
    // What is thrown away was still sent by the logger: read it first so the
    // trace shows it.
    const QByteArray dropped = m_inner->isOpen() ? m_inner->readAll() : QByteArray();
    // The inner discard runs after this read, so it drops only what arrived in between.
    m_recorder->bytes(Kind::Drop, baud(), dropped);
    m_inner->discardInput();
}

void TracingTransport::moveAllToThread(QThread *thread)
{
    moveToThread(thread);
    m_inner->moveAllToThread(thread);
    // The recorder is written as bytes cross; its flush timer goes with it.
    m_recorder->moveToThread(thread);
}

} // namespace trovik
