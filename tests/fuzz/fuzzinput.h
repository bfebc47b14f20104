#pragma once
// Shared by the fuzz targets: libFuzzer's entry points and a view of the input
// that ends exactly where the input ends, so reading past it is caught.
#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace trovik::fuzz {

inline QByteArray view(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Reads fixed-size values off the front of the input; zeros once it is used up.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    quint8 byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    bool flag() { return byte() & 1; }
    // The rest of the input.
    QByteArray rest() const { return view(m_data + m_pos, m_size - m_pos); }
    const uint8_t *restData() const { return m_data + m_pos; }
    size_t restSize() const { return m_size - m_pos; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Some Qt classes want an application object; one for the whole run.
inline void ensureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

} // namespace trovik::fuzz
