#include "retrieval/csvwriter.h"

namespace trovik {

void CsvWriter::writeHeader()
{
    // The device name's characters in the file's code page (UTF-8 on Unix), like
    // every other text the program writes.
    m_out.appendLiteral("Name:");
    m_out.append(m_context.deviceNameText().toLocal8Bit());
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
    auto field = [this](const FieldText &t) {
        m_out.append(", ", 2);
        m_out.append(t);
    };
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
    }
    m_out.crlf();
}

} // namespace trovik
