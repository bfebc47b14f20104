/*
 * Writes a GPX 1.1 track. writeHeader puts out the declaration, the metadata and the open trk with
 * its escaped name and trkseg, writeRecord adds one trkpt per fix, and writeFooter closes those
 * three elements, so the calls must come in that order. xmlText turns the outside text of the
 * track name into escaped UTF-8.
 */
#include "retrieval/gpxwriter.h"

#include <QFileInfo>

namespace trovik {

namespace {
// Encodes one code point in one to four UTF-8 bytes; e.g. U+00E9 gives 0xC0|(0xE9>>6)=0xC3, then
// 0x80|(0xE9&0x3F)=0xA9.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}
} // namespace

QByteArray GpxWriter::xmlText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        // A surrogate pair is joined into one code point before encoding, while an unpaired half
        // has no code point and becomes U+FFFD.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        switch (cp) {
        case '&': out.append("&amp;"); continue;
        case '<': out.append("&lt;"); continue;
        case '>': out.append("&gt;"); continue;
        case '"': out.append("&quot;"); continue;
        case '\'': out.append("&apos;"); continue;
        // As references these three keep the name element on one line of the file.
        case '\t': out.append("&#9;"); continue;
        case '\n': out.append("&#10;"); continue;
        case '\r': out.append("&#13;"); continue;
        default: break;
        }
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
            cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

QString GpxWriter::trackName(const QString &fileName)
{
    return QFileInfo(fileName).fileName();
}

void GpxWriter::writeHeader()
{
    auto line = [this](QByteArrayView text) {
        m_out.append(text);
        m_out.crlf();
    };
    line("<?xml version=\"1.0\"?>");
    line("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
         "creator=\"Trovik Control Center\" "
         "xmlns:xsi = \"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
         "http://www.topografix.com/GPX/1/1/gpx.xsd\">");
    line("<metadata>");
    line("<author><name>Trovik Control Center</name></author>");
    line("</metadata>");
    line("<trk>");
    m_out.appendLiteral("<name>");
    m_out.append(xmlText(trackName(m_context.fileName)));
    line("</name>");
    line("<trkseg>");
}

void GpxWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status)
        return;
    // A point with all its sub-elements fits in kMaxLineBytes, so it goes out through one cursor.
    LineCursor line(m_out, kMaxLineBytes);
    // The texts go out as the decoder formatted them, and the time comes from the record's own UTC
    // texts whatever the date options say.
    line << "<trkpt lat=\"" << r.latitude << "\" lon=\"" << r.longitude << "\">\r\n"
         << "  <ele>" << r.altitude << "</ele>\r\n"
         << "  <time>" << r.utcDate << 'T' << r.utcTime << "Z</time>\r\n"
         << "  <sat>" << r.satellites << "</sat>\r\n"
         << "  <hdop>" << r.hdop << "</hdop>\r\n";
    // In the short layout, PDOP is left out when byte 18 holds the speed.
    if (r.hasPdop())
        line << "  <pdop>" << r.pdop << "</pdop>\r\n";
    line << "</trkpt>\r\n";
}

void GpxWriter::writeFooter()
{
    m_out.appendLiteral("</trkseg>\r\n</trk>\r\n</gpx>\r\n");
}

} // namespace trovik
