#include "retrieval/txtwriter.h"

namespace trovik {

void TxtWriter::writeHeader()
{
    writeColumnLine(m_context.fieldSeparator);
}

void TxtWriter::writeRecord(const LogRecord &r, const ExportOptions &options)
{
    const char sep[2] = {m_context.fieldSeparator, ' '};
    auto field = [&](const FieldText &t) {
        m_out.append(sep, 2);
        m_out.append(t);
    };
    if (r.status) {
        if (!options.statusInfo)
            return;
        // The message stands in the column after the last value column.
        m_out.append(r.date);
        field(r.time);
        const int empty = r.layout == RecordLayout::Long ? 12 : 8;
        for (int i = 0; i < empty; ++i)
            m_out.append(sep, 2);
        m_out.append(r.message);
        m_out.crlf();
        return;
    }
    m_out.append(r.date);
    field(r.time);
    field(r.latitude);
    field(r.longitude);
    field(r.altitude);
    field(r.satellites);
    field(r.hdop);
    if (r.layout == RecordLayout::Long) {
        field(r.pdop);
        field(r.temperature);
        field(r.speed);
        field(r.ttf);
        field(r.snrAverage);
        field(r.snrMaximum);
    } else {
        field(r.byte18Text());
        field(r.byte19Text());
    }
    m_out.crlf();
}

} // namespace trovik
