/*
 * Base of every export writer: it holds the buffered output sink and the export's fixed context,
 * and writes the column title line that CSV and TXT share.
 */
#include "retrieval/exportwriter.h"

#include <QByteArrayList>

namespace trovik {

ExportWriter::ExportWriter(QIODevice *device, const ExportContext &context)
    : m_out(device), m_context(context)
{
}

ExportWriter::~ExportWriter() = default;

void ExportWriter::writeColumnLine(char separator)
{
    QByteArrayList titles = {"Date", " Time", " Latitude", " Longitude", " Altitude",
                             " Satellites", " HDOP"};
    if (m_context.layout == RecordLayout::Long) {
        titles << " PDOP" << " Temperature [C]" << " Speed [km/h]" << " TTFF" << " SNR AVG"
               << " SNR MAX";
    } else {
        // Short layout: bytes 18 and 19 each give one column, titled by what the flags say they
        // hold; e.g. speedLogged gives " Speed [km/h]" where " PDOP" would stand.
        titles << (m_context.speedLogged ? " Speed [km/h]" : " PDOP")
               << (m_context.temperatureLogged ? " Temperature [C]" : " TTF [s]") << " Info";
    }
    m_out.append(titles.join(separator));
    m_out.crlf();
}

} // namespace trovik
