#include "retrieval/kmlwriter.h"

#include "retrieval/geotext.h"
#include "retrieval/gpxwriter.h"

namespace trovik {

namespace {
// One placemark line at most: every field text full, with its markup.
constexpr qsizetype kMaxPlacemarkBytes = 2048;

// One value as extended data; a field the record does not carry is left out.
template <qsizetype M, int N>
void data(LineCursor &line, const char (&name)[M], const InlineText<N> &value)
{
    if (value.isEmpty())
        return;
    line << "<Data name=\"" << name << "\"><value>";
    const QByteArrayView v = geoNumber(value);
    line.bytes(v.data(), v.size());
    line << "</value></Data>";
}
} // namespace

void KmlWriter::writeHeader()
{
    m_out.appendLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
                        "<Document>\r\n<name>");
    m_out.append(GpxWriter::xmlText(GpxWriter::trackName(m_context.fileName)));
    m_out.appendLiteral("</name>\r\n");
    const QString device = m_context.deviceNameText();
    if (!device.isEmpty()) {
        m_out.appendLiteral("<description>Trovik logger ");
        m_out.append(GpxWriter::xmlText(device));
        m_out.appendLiteral("</description>\r\n");
    }
    m_out.appendLiteral(
        "<Style id=\"track\"><LineStyle><color>ff0000ff</color><width>3</width></LineStyle></Style>\r\n"
        "<Style id=\"fix\"><IconStyle><scale>0.5</scale></IconStyle>"
        "<LabelStyle><scale>0</scale></LabelStyle></Style>\r\n"
        "<Folder>\r\n<name>Positions</name>\r\n<visibility>0</visibility>\r\n");
}

void KmlWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status)
        return;
    ++m_fixes;
    const QByteArrayView lon = geoNumber(r.longitude);
    const QByteArrayView lat = geoNumber(r.latitude);
    {
        LineCursor line(m_out, kMaxPlacemarkBytes);
        line << "<Placemark><name>";
        const QByteArray number = QByteArray::number(m_fixes);
        line.bytes(number.data(), number.size());
        line << "</name><visibility>0</visibility>";
        if (isRealMoment(r.utcDate.view(), r.utcTime.view()))
            line << "<TimeStamp><when>" << r.utcDate << 'T' << r.utcTime << "Z</when></TimeStamp>";
        line << "<styleUrl>#fix</styleUrl><ExtendedData>";
        data(line, "altitude_m", r.altitude);
        data(line, "satellites", r.satellites);
        data(line, "hdop", r.hdop);
        data(line, "pdop", r.pdop);
        data(line, "temperature_c", r.temperature);
        data(line, "speed_kmh", r.speed);
        data(line, "ttf_s", r.ttf);
        data(line, "snr_avg", r.snrAverage);
        data(line, "snr_max", r.snrMaximum);
        line << "</ExtendedData><Point><coordinates>";
        line.bytes(lon.data(), lon.size());
        line << ',';
        line.bytes(lat.data(), lat.size());
        line << ',' << r.altitude << "</coordinates></Point></Placemark>\r\n";
    }
    m_line.append(lon.data(), lon.size());
    m_line.append(',');
    m_line.append(lat.data(), lat.size());
    m_line.append(',');
    m_line.append(r.altitude.view());
    m_line.append("\r\n", 2);
}

void KmlWriter::writeFooter()
{
    m_out.appendLiteral("</Folder>\r\n");
    // A LineString needs two positions; one fix alone is only its placemark.
    if (m_fixes >= 2) {
        m_out.appendLiteral("<Placemark>\r\n<name>Track</name>\r\n<styleUrl>#track</styleUrl>\r\n"
                            "<LineString>\r\n<tessellate>1</tessellate>\r\n<coordinates>\r\n");
        m_out.append(m_line);
        m_out.appendLiteral("</coordinates>\r\n</LineString>\r\n</Placemark>\r\n");
    }
    m_line = QByteArray();
    m_out.appendLiteral("</Document>\r\n</kml>\r\n");
}

} // namespace trovik
