#pragma once
#include "retrieval/exportcontext.h"
#include "retrieval/exportformats.h"
#include "retrieval/exportoptions.h"
#include "retrieval/exportwriter.h"
#include "retrieval/logrecord.h"

#include <functional>
#include <memory>

class QIODevice;

namespace trovik {


// Decode-and-write for one export: the head, then each record decoded with the
// options of that moment and handed to the format's writer, then the tail.
// A download streams the records of the logger through it; the command line's
// convert feeds it a byte dump.
class RecordExporter
{
public:
    using OptionsSource = std::function<ExportOptions()>;

    RecordExporter(ExportFormat format, QIODevice *device, const ExportContext &context,
                   OptionsSource options);
    RecordExporter(std::unique_ptr<ExportWriter> writer, OptionsSource options);
    ~RecordExporter();

    // Options that never change (controls/preferenceoptions.h has the ones
    // read from the Setup dialog's live values).
    static OptionsSource fixedOptions(const ExportOptions &options);

    void writeHeader();
    // One record of the context's layout (19 or 23 data bytes, byte 1 first).
    void addRecord(const quint8 *bytes);
    void writeFooter();
    // All bytes to the device; false when it refused some.
    bool flush();

    bool hasError() const;
    QString errorString() const;
    const LogRecord &lastRecord() const { return m_record; }
    qint64 recordCount() const { return m_count; }
    ExportWriter &writer() { return *m_writer; }

private:
    std::unique_ptr<ExportWriter> m_writer;
    OptionsSource m_options;
    LogRecord m_record;
    qint64 m_count = 0;
};

} // namespace trovik
