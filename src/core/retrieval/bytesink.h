#pragma once
#include "retrieval/logrecord.h"

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <memory>

class QIODevice;

namespace trovik {

// Collects output bytes and hands them to the device in large blocks: one
// device write per record would cost more than formatting it. The first failed
// write sticks; later bytes are dropped and the error is kept for the caller.
class ByteSink
{
public:
    explicit ByteSink(QIODevice *device, int capacity = 1 << 16);
    ~ByteSink();
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void append(char c)
    {
        if (m_used == m_capacity)
            spill();
        m_buffer[m_used++] = c;
    }
    void append(const char *data, qsizetype n)
    {
        if (m_used + n > m_capacity) {
            spill();
            if (n > m_capacity) {
                writeThrough(data, n);
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, data, size_t(n));
        m_used += n;
    }
    void append(QByteArrayView v) { append(v.data(), v.size()); }
    template <int N>
    void append(const InlineText<N> &t) { append(t.chars, t.size); }
    template <qsizetype N>
    void appendLiteral(const char (&s)[N]) { append(s, N - 1); }
    void crlf() { append("\r\n", 2); }

    // Everything collected so far to the device; false once a write failed.
    bool flush();
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    void spill();
    void writeThrough(const char *data, qsizetype n);

    QIODevice *m_device;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity;
    qsizetype m_used = 0;
    QString m_error;
};

} // namespace trovik
