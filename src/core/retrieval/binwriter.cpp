/*
 * Writes each non-status record's raw bytes as decimals separated by blanks, ending in CR LF. A
 * table built once holds the digits of every byte value.
 */
#include "retrieval/binwriter.h"

namespace trovik {

namespace {
struct DecimalTable {
    char text[256][4];
    quint8 size[256];
    DecimalTable()
    {
        for (int b = 0; b < 256; ++b) {
            const QByteArray t = QByteArray::number(b);
            std::memcpy(text[b], t.constData(), size_t(t.size()));
            size[b] = quint8(t.size());
        }
    }
};
const DecimalTable &decimals()
{
    static const DecimalTable table;
    return table;
}
} // namespace

void BinWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status)
        return;
    const DecimalTable &d = decimals();
    LineCursor line(m_out, kMaxLineBytes);
    for (int i = 0; i < r.rawSize; ++i) {
        if (i > 0)
            line << ' ';
        // Example: byte 7 copies a four-byte block but advances one; the following blank
        // overwrites the rest.
        line.block<4>(d.text[r.raw[i]], d.size[r.raw[i]]);
    }
    line << "\r\n";
}

} // namespace trovik
