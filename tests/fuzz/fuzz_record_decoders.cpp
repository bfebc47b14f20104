// Both record decoders with every option, each record written by every export format.
#include "fuzzinput.h"
#include "retrieval/exportformats.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>

#include <cmath>

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Reader in(data, size);
    // One byte sets the switches: bits 0 to 3 the export options, bit 4 the long layout, bits 5
    // and 6 whether temperature and speed are logged for the short layout.
    const quint8 bits = in.byte();
    ExportOptions options;
    options.semicolon = bits & 0x01;
    options.statusInfo = bits & 0x02;
    options.dateYmd = bits & 0x04;
    options.timezoneOn = bits & 0x08;
    const bool longLayout = bits & 0x10;
    const bool temperature = bits & 0x20;
    const bool speed = bits & 0x40;
    // A byte modulo 25 gives 0 to 24, so the hours span -12 to +12; for example 30 gives 5, which
    // gives -7. Once the input runs out, the byte reads 0 and the hours become -12.
    options.timezoneHours = int(in.byte() % 25) - 12;
    // Any correction the Setup text can hold, huge ones included.
    static const double corrections[] = {0, 0.5, -3.25, 1e9, -1e300, 1e308, 123456789.125};
    options.temperatureCorrection = corrections[in.byte() % (sizeof corrections / sizeof *corrections)];

    const int n = longLayout ? kLongRecordBytes : kShortRecordBytes;
    // Inputs too short for one record stop here, so each decoder always gets n readable bytes.
    if (in.restSize() < size_t(n))
        return 0;
    LogRecord record;
    if (longLayout)
        decode_long_record(in.restData(), options, record);
    else
        decode_short_record(in.restData(), temperature, speed, options, record);

    ExportContext context;
    context.layout = longLayout ? RecordLayout::Long : RecordLayout::Short;
    context.temperatureLogged = temperature;
    context.speedLogged = speed;
    context.fieldSeparator = options.fieldSeparator();
    // The device name takes up to 20 bytes from the same bytes as the records.
    context.deviceName = in.rest().left(20);
    context.fileName = QStringLiteral("fuzz.out");
    for (const ExportFormatInfo &format : exportFormats()) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        RecordExporter exporter(format.format, &buffer, context, RecordExporter::fixedOptions(options));
        exporter.writeHeader();
        // Only whole records are exported, each starting from offset 0 again; with 2n + 3 bytes
        // left, records start at 0 and n, and the last 3 bytes are never read.
        for (size_t at = 0; at + size_t(n) <= in.restSize(); at += size_t(n))
            exporter.addRecord(in.restData() + at);
        exporter.writeFooter();
        exporter.flush();
    }
    return 0;
}
