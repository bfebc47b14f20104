/*
 * Turns decoded logger records into Movebank CSV lines. The constructor fixes the optional tag,
 * animal and outlier columns once, and writeHeader and writeRecord test the same conditions in the
 * same order, so every line has as many fields as the header. The header is meant to come before
 * any record. Records that cannot be written are only counted in m_leftOut, and event ids number
 * the written lines alone.
 */
#include "retrieval/movebankwriter.h"

#include "retrieval/geotext.h"

namespace trovik {

// Both identifiers are quoted once here and reused on every line; an empty one, such as a blank
// serial, drops its column from header and lines.
MovebankWriter::MovebankWriter(QIODevice *device, const ExportContext &context)
    : ExportWriter(device, context),
      m_tag(csvField(context.serial.trimmed().toUtf8())),
      m_individual(csvField(context.deviceNameText().toUtf8())),
      m_checked(context.checks.any()),
      m_checker(context.checks, DataChecker::Measure::VerdictOnly)
{
}

QByteArray MovebankWriter::csvField(QByteArrayView text)
{
    // Example: a"b holds a quote, so it comes out as "a""b" with the inner quote doubled; text
    // needing no quotes is returned unchanged.
    const bool quote = text.contains(',') || text.contains('"') || text.contains('\r')
                       || text.contains('\n')
                       || (!text.isEmpty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    for (char c : text) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
    return out;
}

bool MovebankWriter::hasSpeed() const
{
    // The long layout carries speed and temperature in every fix, a short layout only when the
    // context says so; the same test decides header and lines.
    return m_context.layout == RecordLayout::Long || m_context.speedLogged;
}

bool MovebankWriter::hasTemperature() const
{
    return m_context.layout == RecordLayout::Long || m_context.temperatureLogged;
}

void MovebankWriter::writeHeader()
{
    m_out.appendLiteral("event-id,visible,timestamp,location-long,location-lat,height-above-msl");
    if (hasSpeed())
        m_out.appendLiteral(",ground-speed");
    m_out.appendLiteral(",gps:satellite-count,gps:hdop");
    if (hasTemperature())
        m_out.appendLiteral(",external-temperature");
    m_out.appendLiteral(",sensor-type");
    if (!m_tag.isEmpty())
        m_out.appendLiteral(",tag-local-identifier");
    if (!m_individual.isEmpty())
        m_out.appendLiteral(",individual-local-identifier");
    if (m_checked)
        m_out.appendLiteral(",import-marked-outlier");
    m_out.crlf();
}

void MovebankWriter::writeRecord(const LogRecord &r, const ExportOptions &)
{
    if (r.status) {
        ++m_leftOut.status;
        return;
    }
    // A database refuses 31 April; the fix keeps no place without a time.
    if (!isRealMoment(r.utcDate.view(), r.utcTime.view())) {
        ++m_leftOut.untimed;
        return;
    }
    // Incremented only after both skips, so ids run 1, 2, 3 over written lines with no gaps for
    // left-out records.
    ++m_eventId;
    // The line's room grows by both identifiers, whose length has no fixed bound.
    LineCursor line(m_out, kMaxLineBytes + m_tag.size() + m_individual.size());
    const QByteArray id = QByteArray::number(m_eventId);
    line.bytes(id.constData(), id.size());
    line << ",true," << r.utcDate << ' ' << r.utcTime << ".000,";
    const QByteArrayView lon = geoNumber(r.longitude);
    const QByteArrayView lat = geoNumber(r.latitude);
    line.bytes(lon.data(), lon.size());
    line << ',';
    line.bytes(lat.data(), lat.size());
    line << ',' << r.altitude;
    if (hasSpeed()) {
        // Knots as the logger stores them, in metres per second.
        const int knots = r.layout == RecordLayout::Long ? r.raw[19] : r.raw[17];
        // 1 knot is 1852 m per 3600 s: 18 knots gives 9.260, trimmed to 9.26, and 0 knots gives
        // 0.000, trimmed to 0.
        QByteArray ms = QByteArray::number(knots * 1852.0 / 3600.0, 'f', 3);
        while (ms.endsWith('0'))
            ms.chop(1);
        if (ms.endsWith('.'))
            ms.chop(1);
        line << ',';
        line.bytes(ms.constData(), ms.size());
    }
    line << ',' << r.satellites << ',' << r.hdop;
    if (hasTemperature())
        line << ',' << r.temperature;
    line << ",gps";
    if (!m_tag.isEmpty()) {
        line << ',';
        line.bytes(m_tag.constData(), m_tag.size());
    }
    if (!m_individual.isEmpty()) {
        line << ',';
        line.bytes(m_individual.constData(), m_individual.size());
    }
    if (m_checked) {
        // The checker only gives a verdict; the fix's values are written unchanged either way.
        if (m_checker.check(r.values).flagged())
            line << ",TRUE";
        else
            line << ",FALSE";
    }
    line << "\r\n";
}

} // namespace trovik
