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

    // Room for n bytes (n at most the capacity) written straight into the
    // buffer; commit() takes the end of what was written.
    char *reserve(qsizetype n)
    {
        if (m_used + n > m_capacity)
            spill();
        return m_buffer.get() + m_used;
    }
    void commit(const char *end) { m_used = end - m_buffer.get(); }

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

// Writes one line of bounded length straight into the sink: field texts are
// copied in whole fixed-size blocks (their unused tail is overwritten by what
// follows), which keeps a million lines cheap.
class LineCursor
{
public:
    LineCursor(ByteSink &sink, qsizetype maxBytes) : m_sink(sink), m_at(sink.reserve(maxBytes)) {}
    ~LineCursor() { m_sink.commit(m_at); }
    LineCursor(const LineCursor &) = delete;
    LineCursor &operator=(const LineCursor &) = delete;

    LineCursor &operator<<(char c)
    {
        *m_at++ = c;
        return *this;
    }
    template <int N>
    LineCursor &operator<<(const InlineText<N> &t)
    {
        std::memcpy(m_at, t.chars, sizeof t.chars);
        m_at += t.size;
        return *this;
    }
    template <qsizetype N>
    LineCursor &operator<<(const char (&s)[N])
    {
        std::memcpy(m_at, s, N - 1);
        m_at += N - 1;
        return *this;
    }
    // n bytes of s, copied as a whole block of N (s must hold N bytes).
    template <int N>
    void block(const char *s, int n)
    {
        std::memcpy(m_at, s, N);
        m_at += n;
    }
    void bytes(const char *s, qsizetype n)
    {
        std::memcpy(m_at, s, size_t(n));
        m_at += n;
    }

private:
    ByteSink &m_sink;
    char *m_at;
};

} // namespace trovik
