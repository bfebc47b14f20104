#pragma once
#include "retrieval/exportwriter.h"

namespace trovik {

// The byte dump ("Compressed Binary Format"): each fix's data bytes as decimal
// numbers separated by one blank, nothing else. It can be decoded again later
// (trovikctl convert).
class BinWriter : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;
    void writeHeader() override {}
    void writeRecord(const LogRecord &record, const ExportOptions &options) override;
};

} // namespace trovik
