/*
 * Writes one GeoJSON FeatureCollection. writeHeader opens the features array, writeRecord adds one
 * Point feature per fix and gathers the same position into m_line, and writeFooter closes the
 * array with a track feature built from m_line and the file and device names. The calls must come
 * in that order: each feature's leading comma depends on m_fixes, and only the footer closes what
 * the header opened. Numbers pass through geoNumber, and property values must also pass the JSON
 * number test.
 */
#include "retrieval/geojsonwriter.h"

#include "retrieval/geotext.h"
#include "retrieval/gpxwriter.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace trovik {

namespace {
// Room for one Point feature with every field text full and all its property names.
constexpr qsizetype kMaxFeatureBytes = 2048;

// One numeric property; a field the record does not carry is left out, and a
// text that is no JSON number (an absurd temperature correction) is null.
template <qsizetype M, int N>
void property(LineCursor &line, const char (&name)[M], const InlineText<N> &value)
{
    if (value.isEmpty())
        return;
    line << ",\"" << name << "\":";
    const QByteArrayView v = geoNumber(value);
    if (isJsonNumber(v))
        line.bytes(v.data(), v.size());
    else
        line << "null";
}
} // namespace

GeoJsonWriter::GeoJsonWriter(QIODevice *device, const ExportContext &context)
    : ExportWriter(device, context), m_checked(context.checks.any()), m_checker(context.checks, DataChecker::Measure::VerdictOnly)
{
}

QByteArray GeoJsonWriter::jsonString(QStringView text)
{
    // Qt's JSON writer does the quoting and escaping; only the brackets of the
    // one-element array it writes are dropped. A lone surrogate (no character
    // at all, which Qt would write as a bare \ud800 escape) becomes U+FFFD.
    QString clean = text.toString();
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A valid pair is kept by stepping past its low half (an emoji stays two units), while an
        // unpaired high or low half becomes U+FFFD.
        if (clean[i].isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate())
            ++i;
        else if (clean[i].isSurrogate())
            clean[i] = QChar::ReplacementCharacter;
    }
    const QByteArray array = QJsonDocument(QJsonArray{clean}).toJson(QJsonDocument::Compact);
    // The compact output of a one-string array is ["text"], so dropping its first and last byte
    // leaves the quoted, escaped string.
    return array.mid(1, array.size() - 2);
}

void GeoJsonWriter::writeHeader()
{
    m_out.appendLiteral("{\"type\":\"FeatureCollection\",\"features\":[");
}

void GeoJsonWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status)
        return;
    const QByteArrayView lon = geoNumber(r.longitude);
    const QByteArrayView lat = geoNumber(r.latitude);
    const QByteArrayView alt = geoNumber(r.altitude);
    {
        LineCursor line(m_out, kMaxFeatureBytes);
        // Every feature but the first is preceded by a comma, which goes before the CR LF so that
        // each feature starts its own line.
        if (m_fixes > 0)
            line << ',';
        line << "\r\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        line.bytes(lon.data(), lon.size());
        line << ',';
        line.bytes(lat.data(), lat.size());
        line << ',';
        line.bytes(alt.data(), alt.size());
        // A time no reader accepts (31 April, hour 25) is written as null rather than left out, so
        // every feature has the key.
        if (isRealMoment(r.utcDate.view(), r.utcTime.view()))
            line << "]},\"properties\":{\"time\":\"" << r.utcDate << 'T' << r.utcTime << "Z\"";
        else
            line << "]},\"properties\":{\"time\":null";
        property(line, "altitude_m", r.altitude);
        property(line, "satellites", r.satellites);
        property(line, "hdop", r.hdop);
        property(line, "pdop", r.pdop);
        property(line, "temperature_c", r.temperature);
        property(line, "speed_kmh", r.speed);
        property(line, "ttf_s", r.ttf);
        property(line, "snr_avg", r.snrAverage);
        property(line, "snr_max", r.snrMaximum);
        // The checker judges the record's numeric values rather than the texts; only a flagged fix
        // gets the property.
        if (m_checked) {
            const FixFlags flags = m_checker.check(r.values);
            if (flags.flagged()) {
                const QByteArray names = flags.names();
                line << ",\"flag\":\"";
                line.bytes(names.constData(), names.size());
                line << '"';
            }
        }
        line << "}}";
    }
    // The track line gets exactly the coordinate texts the Point got, with a comma before every
    // position after the first.
    ++m_fixes;
    if (m_fixes > 1)
        m_line.append(',');
    m_line.append('[');
    m_line.append(lon.data(), lon.size());
    m_line.append(',');
    m_line.append(lat.data(), lat.size());
    m_line.append(',');
    m_line.append(alt.data(), alt.size());
    m_line.append(']');
}

void GeoJsonWriter::writeFooter()
{
    // With no Point written, the track feature is the array's only element and needs no comma.
    if (m_fixes > 0)
        m_out.append(',');
    m_out.appendLiteral("\r\n{\"type\":\"Feature\",\"geometry\":");
    // A LineString needs two positions.
    if (m_fixes >= 2) {
        m_out.appendLiteral("{\"type\":\"LineString\",\"coordinates\":[");
        m_out.append(m_line);
        m_out.appendLiteral("]}");
    } else {
        m_out.appendLiteral("null");
    }
    // Frees the gathered coordinates.
    m_line = QByteArray();
    m_out.appendLiteral(",\"properties\":{\"name\":");
    m_out.append(jsonString(GpxWriter::trackName(m_context.fileName)));
    m_out.appendLiteral(",\"device\":");
    m_out.append(jsonString(m_context.deviceNameText()));
    m_out.appendLiteral(",\"creator\":\"Trovik Control Center\",\"positions\":");
    // Counts fixes only, since status records return before m_fixes is raised.
    m_out.append(QByteArray::number(m_fixes));
    m_out.appendLiteral("}}\r\n]}\r\n");
}

} // namespace trovik
