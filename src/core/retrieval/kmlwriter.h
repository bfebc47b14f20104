#pragma once
#include "retrieval/exportwriter.h"

#include <QByteArray>

namespace trovik {

// KML 2.2 for Google Earth and GIS tools, UTF-8. A document named after the
// output file holds a folder "Positions" with one placemark per fix (its UTC
// time as a time stamp, its values as extended data; hidden at first, so the
// track line is what one sees) and, after it, the placemark "Track" with the
// fixes as one LineString (longitude, latitude, altitude). Status records are
// not written. The line's coordinates are gathered while the fixes are
// written and put out at the end (about 30 bytes per fix). The head, which
// holds the only texts from outside (the file's and the logger's names), is
// written by Qt's XML writer; a placemark holds only numbers and times this
// program formats, so its bytes are put together directly, which keeps a
// large export fast.
class KmlWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
    void writeFooter() override;

private:
    QByteArray m_line; // "lon,lat,alt" of every fix, CR LF after each
    qint64 m_fixes = 0;
};

} // namespace trovik
