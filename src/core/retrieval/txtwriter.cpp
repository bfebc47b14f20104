/*
 * Writes the text table: the column line as the header, then one CRLF-ended line per record,
 * written through a LineCursor on the output.
 */
#include "retrieval/txtwriter.h"

namespace trovik {

void TxtWriter::writeHeader()
{
    writeColumnLine(m_context.fieldSeparator);
}

void TxtWriter::writeRecord(const LogRecord &r, const ExportOptions &options)
{
    if (r.status && !options.statusInfo)
        return;
    const char sep = m_context.fieldSeparator;
    LineCursor line(m_out, kMaxLineBytes);
    line << r.date << sep << ' ' << r.time;
    if (r.status) {
        // The message stands in the column after the last value column.
        const int empty = r.layout == RecordLayout::Long ? 12 : 8;
        for (int i = 0; i < empty; ++i)
            line << sep << ' ';
        line << r.message << "\r\n";
        return;
    }
    line << sep << ' ' << r.latitude << sep << ' ' << r.longitude << sep << ' ' << r.altitude
         << sep << ' ' << r.satellites << sep << ' ' << r.hdop;
    // Short records carry two raw byte texts where the long layout has six more values.
    if (r.layout == RecordLayout::Long)
        line << sep << ' ' << r.pdop << sep << ' ' << r.temperature << sep << ' ' << r.speed
             << sep << ' ' << r.ttf << sep << ' ' << r.snrAverage << sep << ' ' << r.snrMaximum;
    else
        line << sep << ' ' << r.byte18Text() << sep << ' ' << r.byte19Text();
    line << "\r\n";
}

} // namespace trovik
