#pragma once
#include "retrieval/exportwriter.h"

#include <QByteArray>
#include <QStringView>

namespace trovik {

// A GPX 1.1 track: one track segment, one point per fix with its UTC time.
// The file is UTF-8, as its declaration (which names no encoding) says.
class GpxWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
    void writeFooter() override;

    // The text as XML character data in UTF-8: markup characters escaped, tab,
    // line feed and carriage return as character references, and characters
    // XML cannot hold at all (other control characters, lone surrogates,
    // U+FFFE, U+FFFF) as U+FFFD.
    static QByteArray xmlText(QStringView text);
    // The track name: the output file's name without its folder.
    static QString trackName(const QString &fileName);
};

} // namespace trovik
