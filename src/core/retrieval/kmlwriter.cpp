#include "retrieval/kmlwriter.h"

#include "retrieval/geotext.h"
#include "retrieval/gpxwriter.h"

#include <QXmlStreamWriter>

namespace trovik {

namespace {
// Text as XML can carry it: a character XML does not allow (a control
// character other than tab, line feed and carriage return, a lone surrogate,
// U+FFFE, U+FFFF) becomes U+FFFD, as in the GPX file.
QString xmlCharacters(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            out[i] = QChar(0xFFFD);
    }
    return out;
}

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
    // The head carries the only texts from outside (the file's and the
    // logger's names); Qt's XML writer writes and escapes it. The document,
    // its folder and the placemarks stay open for what follows.
    QByteArray head;
    QXmlStreamWriter xml(&head);
    const auto lineEnd = [&xml] { xml.writeCharacters(QStringLiteral("\r\n")); };
    xml.writeStartDocument();
    lineEnd();
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    lineEnd();
    xml.writeStartElement(QStringLiteral("Document"));
    lineEnd();
    xml.writeTextElement(QStringLiteral("name"), xmlCharacters(GpxWriter::trackName(m_context.fileName)));
    lineEnd();
    const QString device = m_context.deviceNameText();
    if (!device.isEmpty()) {
        xml.writeTextElement(QStringLiteral("description"), QStringLiteral("Trovik logger ") + xmlCharacters(device));
        lineEnd();
    }
    const auto style = [&](const QString &id, const auto &body) {
        xml.writeStartElement(QStringLiteral("Style"));
        xml.writeAttribute(QStringLiteral("id"), id);
        body();
        xml.writeEndElement();
        lineEnd();
    };
    const auto scaled = [&](const QString &element, const QString &scale) {
        xml.writeStartElement(element);
        xml.writeTextElement(QStringLiteral("scale"), scale);
        xml.writeEndElement();
    };
    style(QStringLiteral("track"), [&] {
        xml.writeStartElement(QStringLiteral("LineStyle"));
        xml.writeTextElement(QStringLiteral("color"), QStringLiteral("ff0000ff"));
        xml.writeTextElement(QStringLiteral("width"), QStringLiteral("3"));
        xml.writeEndElement();
    });
    style(QStringLiteral("fix"), [&] {
        scaled(QStringLiteral("IconStyle"), QStringLiteral("0.5"));
        scaled(QStringLiteral("LabelStyle"), QStringLiteral("0"));
    });
    xml.writeStartElement(QStringLiteral("Folder"));
    lineEnd();
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Positions"));
    lineEnd();
    xml.writeTextElement(QStringLiteral("visibility"), QStringLiteral("0"));
    lineEnd();
    m_out.append(head);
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
