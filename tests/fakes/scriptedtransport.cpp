/*
 * A scripted fake serial link for tests. Each write() is recorded with its time and added to a
 * pending buffer, which is cut into CR LF lines. Each line is matched against the queued
 * expectations, and the matching reply is scheduled on single-shot timers, whole or in chunks.
 * arrive() later appends the reply to the input buffer and emits received(), and readAll() drains
 * that buffer. loseDevice() sets a flag that makes later arrivals, writes and opens fail.
 */
#include "fakes/scriptedtransport.h"

#include <QTimer>

namespace trovik::test {

ScriptedTransport::ScriptedTransport(QObject *parent) : Transport(parent)
{
    // The clock starts here, so each Write::atMs counts from construction.
    m_clock.start();
}

void ScriptedTransport::expect(const QByteArray &line, const QByteArray &reply, int delayMs, bool repeat)
{
    m_expect.append({line, reply, delayMs, repeat});
}

void ScriptedTransport::deliver(const QByteArray &bytes, int delayMs)
{
    if (m_chunk <= 0 || bytes.size() <= m_chunk) {
        // The reply goes whole when chunking is off or the bytes fit in one chunk. The lambda
        // holds its own copy of the bytes.
        QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, bytes] { arrive(bytes); });
        return;
    }
    // Worked example: 10 bytes, chunk 4, interval 5 and delay 20 give pieces of 4, 4 and 2 bytes
    // at 20, 25 and 30 ms.
    int at = delayMs;
    for (int i = 0; i < bytes.size(); i += m_chunk, at += m_chunkInterval) {
        const QByteArray piece = bytes.mid(i, m_chunk);
        QTimer::singleShot(at, Qt::PreciseTimer, this, [this, piece] { arrive(piece); });
    }
}

void ScriptedTransport::loseDevice(int delayMs)
{
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this] {
        m_gone = true;
        setError(QStringLiteral("device removed"));
        emit lost();
    });
}

void ScriptedTransport::arrive(const QByteArray &bytes)
{
    // Bytes that fall due after close() or after the device is lost are dropped, not kept for
    // later.
    if (!m_open || m_gone)
        return;
    m_in.append(bytes);
    emit received();
}

bool ScriptedTransport::open()
{
    // An error set by failOpen() applies to one open only and is cleared here. A lost device makes
    // every later open fail.
    if (!m_openError.isEmpty() || m_gone) {
        setError(m_gone ? QStringLiteral("device removed") : m_openError);
        m_openError.clear();
        return false;
    }
    m_open = true;
    return true;
}

bool ScriptedTransport::close()
{
    m_open = false;
    return true;
}

bool ScriptedTransport::setLineSettings(const QString &settings)
{
    m_settings = settings;
    m_settingsHistory.append(settings);
    return true;
}

bool ScriptedTransport::write(const QByteArray &bytes)
{
    if (!m_open || m_gone) {
        setError(QStringLiteral("not open"));
        return false;
    }
    m_writes.append({bytes, m_clock.elapsed()});
    m_pending.append(bytes);
    int end;
    // A line split across writes waits in m_pending: "AB" followed by "C\r\n" yields the one line
    // "ABC".
    while ((end = m_pending.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        m_lines.append(line);
        // The first matching expectation answers, and break limits each line to one reply. The
        // reply is always sent through a timer, never inside write().
        for (int i = 0; i < m_expect.size(); ++i) {
            if (m_expect[i].line != line)
                continue;
            // The expectation is copied before removeAt() so it survives its removal from the
            // list.
            const Expectation e = m_expect[i];
            if (!e.repeat)
                m_expect.removeAt(i);
            deliver(e.reply, e.delayMs);
            break;
        }
    }
    return true;
}

QByteArray ScriptedTransport::readAll()
{
    QByteArray out;
    // Swapping empties m_in, so each received byte is returned by exactly one readAll().
    out.swap(m_in);
    return out;
}

QByteArray ScriptedTransport::written() const
{
    QByteArray all;
    for (const Write &w : m_writes)
        all.append(w.bytes);
    return all;
}

} // namespace trovik::test
