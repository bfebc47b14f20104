#pragma once
#include "retrieval/exportwriter.h"

namespace trovik {

// "Text Table with additional data": the column line, one line per fix with
// every value, and a line per device event when status info is wanted. Values
// are joined by the run's separator and one blank.
class TxtWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
};

} // namespace trovik
