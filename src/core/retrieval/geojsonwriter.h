#pragma once
#include "retrieval/exportwriter.h"
#include "track/datachecks.h"

#include <QByteArray>
#include <QStringView>

namespace trovik {

// GeoJSON (RFC 7946), UTF-8: one FeatureCollection. Every fix is a Point
// feature ([longitude, latitude, altitude]) whose properties are its UTC time
// and values; the last feature is the track, a LineString of all fixes with
// the file and device name in its properties (its geometry is null when there
// are fewer than two fixes, as a LineString needs two). Status records are not
// written. The line's coordinates are gathered while the fixes are written and
// put out at the end. With the data checks on, a fix a check flagged carries
// the property "flag" naming the rules ("speed", "satellites,hdop").
class GeoJsonWriter : public ExportWriter
{
public:
    GeoJsonWriter(QIODevice *device, const ExportContext &context);
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
    void writeFooter() override;

    // The text as a JSON string, quotes included: '"' and '\' escaped, control
    // characters as \u escapes, everything else UTF-8 (a lone surrogate
    // becomes U+FFFD).
    static QByteArray jsonString(QStringView text);

private:
    QByteArray m_line; // "[lon,lat,alt]" of every fix, "," between them
    qint64 m_fixes = 0;
    bool m_checked;
    DataChecker m_checker;
};

} // namespace trovik
