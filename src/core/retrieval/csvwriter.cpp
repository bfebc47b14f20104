#include "retrieval/csvwriter.h"

namespace trovik {

void CsvWriter::writeHeader()
{
    // Export files are UTF-8 on every system, so a name beyond ASCII reads
    // back as it was.
    m_out.appendLiteral("Name:");
    m_out.append(m_context.deviceNameText().toUtf8());
    m_out.crlf();
    for (int i = 0; i < 4; ++i)
        m_out.crlf();
    m_out.appendLiteral("--------");
    m_out.crlf();
    writeColumnLine(',');
}

void CsvWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status)
        return;
    LineCursor line(m_out, kMaxLineBytes);
    line << r.date << ", " << r.time << ", " << r.latitude << ", " << r.longitude << ", "
         << r.altitude << ", " << r.satellites << ", " << r.hdop;
    if (r.layout == RecordLayout::Long)
        line << ", " << r.pdop << ", " << r.temperature << ", " << r.speed << ", " << r.ttf << ", "
             << r.snrAverage << ", " << r.snrMaximum;
    else
        line << ", " << r.byte18Text();
    line << "\r\n";
}

} // namespace trovik
