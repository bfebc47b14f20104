/*
 * Buffers appended bytes and passes them to the device in blocks through spill(). writeThrough()
 * also takes oversized appends directly. A short or failed write sets m_error, and every later
 * write is skipped.
 */
#include "retrieval/bytesink.h"

#include <QIODevice>

namespace trovik {

ByteSink::ByteSink(QIODevice *device, int capacity)
    : m_device(device), m_buffer(new char[size_t(capacity)]), m_capacity(capacity)
{
}

ByteSink::~ByteSink() = default;

void ByteSink::spill()
{
    if (m_used > 0)
        writeThrough(m_buffer.get(), m_used);
    // The count is reset even after an error, so the buffer keeps taking bytes that are then
    // dropped.
    m_used = 0;
}

void ByteSink::writeThrough(const char *data, qsizetype n)
{
    if (hasError())
        return;
    if (!m_device) {
        m_error = QStringLiteral("no output device");
        return;
    }
    if (m_device->write(data, n) != n) {
        m_error = m_device->errorString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("write failed");
    }
}

bool ByteSink::flush()
{
    spill();
    return !hasError();
}

} // namespace trovik
