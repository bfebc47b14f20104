#pragma once
#include "retrieval/exportwriter.h"

namespace trovik {

// "CSV for Data Viewer": a name block, then one line of values per fix joined
// by ", ". Status records are never written; the short layout leaves out byte 19.
class CsvWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    void writeHeader() override;
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
};

} // namespace trovik
