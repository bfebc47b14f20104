// The byte-dump reader, and the records it yields converted as "trovikctl convert" does.
#include "fuzzinput.h"
#include "retrieval/bytedump.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Reader in(data, size);
    static const int sizes[] = {0, kShortRecordBytes, kLongRecordBytes};
    // The first input byte picks the expected record size: for example, byte 4 gives 4 % 3 = 1,
    // which means short records.
    const int expected = sizes[in.byte() % 3];
    ByteDump dump;
    int errorLine = 0;
    QString error;
    // Random input that fails to parse is an ordinary outcome, not a finding.
    if (!ByteDump::parse(in.rest(), expected, dump, errorLine, error))
        return 0;
    // A parsed dump with any record size other than 0, short or long traps, so the fuzzer reports
    // it.
    if (dump.recordSize != 0 && dump.recordSize != kShortRecordBytes && dump.recordSize != kLongRecordBytes)
        __builtin_trap();
    // A record size of 0 leaves nothing to export.
    if (dump.recordSize == 0)
        return 0;
    ExportContext context;
    context.layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The CSV goes to an in-memory buffer that is then discarded. Only the run through the
    // exporter matters.
    RecordExporter exporter(ExportFormat::Csv, &buffer, context, RecordExporter::fixedOptions(ExportOptions()));
    exporter.writeHeader();
    for (int i = 0; i < dump.count(); ++i)
        exporter.addRecord(dump.record(i));
    exporter.writeFooter();
    exporter.flush();
    return 0;
}
