// trovikctl convert: decodes a byte dump (the BIN export) offline into any
// export format, with the options a download would take from Setup.
#include "cli/clitrace.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/leftoutnote.h"

#include "retrieval/bytedump.h"
#include "retrieval/exportformats.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

using namespace trovik;

namespace {

QStringList formatNames()
{
    QStringList names;
    for (const ExportFormatInfo &f : exportFormats())
        names << QLatin1String(f.name);
    return names;
}

// The arguments and options of the command line.
void describe(trovikctl::CommandLine &p)
{
    p.addPositional(QStringLiteral("INPUT"), QStringLiteral("Byte dump to read."));
    p.addPositional(QStringLiteral("OUTPUT"), QStringLiteral("Export file to write."));
    p.addOptions({
        {QStringLiteral("format"), QStringLiteral("Output format: %1.").arg(formatNames().join('|')),
         QStringLiteral("FORMAT")},
        {QStringLiteral("layout"),
         QStringLiteral("Record layout: short (19 bytes, software below 6.0) or long (23 bytes); "
                        "default from the bytes per line."),
         QStringLiteral("short|long")},
        {QStringLiteral("temperature-logged"),
         QStringLiteral("Short layout: byte 19 holds the temperature (not the time to fix).")},
        {QStringLiteral("speed-logged"),
         QStringLiteral("Short layout: byte 18 holds the speed (not PDOP).")},
        {QStringLiteral("date"), QStringLiteral("Date form: mdy (mm/dd/yyyy, default) or ymd."),
         QStringLiteral("mdy|ymd")},
        {QStringLiteral("separator"),
         QStringLiteral("TXT separator: comma (default) or semicolon."),
         QStringLiteral("comma|semicolon")},
        {QStringLiteral("positions-only"),
         QStringLiteral("TXT: leave out the status lines of device events.")},
        {QStringLiteral("temp-corr"), QStringLiteral("Temperature correction in degrees."),
         QStringLiteral("X")},
        {QStringLiteral("timezone"),
         QStringLiteral("Long layout: shift times by H whole hours (-12..12) in CSV and TXT."),
         QStringLiteral("H")},
        {QStringLiteral("name"),
         QStringLiteral("Device name for the CSV \"Name:\" line (Movebank: individual-local-identifier)."),
         QStringLiteral("DEVICE_NAME")},
        {QStringLiteral("serial"),
         QStringLiteral("Serial number of the logger (Movebank: tag-local-identifier)."),
         QStringLiteral("N")},
    });
}

// OUTPUT, for the trace of a run (empty for a command line that does not parse).
QStringList outputs(const QStringList &args)
{
    trovikctl::CommandLine p(args, QString());
    describe(p);
    return p.parseQuietly() && p.positionals().size() > 1 ? QStringList{p.positional(1)} : QStringList();
}

int runConvert(const QStringList &args)
{
    const QStringList formatNames = ::formatNames();
    trovikctl::CommandLine p(
        args, QStringLiteral("Decodes a byte dump (one record per line, 19 or 23 decimal byte values "
                             "separated by blanks, as the BIN export writes it) into an export file. "
                             "Erased records (all bytes 0 or 255) are skipped as in a download. OUTPUT is "
                             "replaced whole, and only when the whole input was read. Movebank CSV "
                             "leaves out status records and fixes with an impossible time and says "
                             "how many.\n\n"
                             "Formats: %1.\n%2 --format chooses instead.")
                  .arg(trovikctl::exportFormatList(), trovikctl::exportFormatByEnding()));
    describe(p);
    if (const auto done = p.parse())
        return *done;
    const QString input = p.positional(0);
    const QString output = p.positional(1);

    const ExportFormatInfo *format = &exportFormatForFileName(output);
    if (p.isSet(QStringLiteral("format"))) {
        format = exportFormatByName(p.value(QStringLiteral("format")));
        if (!format)
            return trovikctl::usageError(QStringLiteral("unknown format \"%1\" (use %2)")
                                            .arg(p.value(QStringLiteral("format")),
                                                 formatNames.join('|')));
    }

    int recordSize = 0;
    if (p.isSet(QStringLiteral("layout"))) {
        const QString l = p.value(QStringLiteral("layout"));
        if (l == QLatin1String("short"))
            recordSize = kShortRecordBytes;
        else if (l == QLatin1String("long"))
            recordSize = kLongRecordBytes;
        else
            return trovikctl::usageError(QStringLiteral("--layout is short or long"));
    }

    ExportOptions options;
    if (p.isSet(QStringLiteral("date"))) {
        const QString d = p.value(QStringLiteral("date"));
        if (d != QLatin1String("mdy") && d != QLatin1String("ymd"))
            return trovikctl::usageError(QStringLiteral("--date is mdy or ymd"));
        options.dateYmd = d == QLatin1String("ymd");
    }
    if (p.isSet(QStringLiteral("separator"))) {
        const QString s = p.value(QStringLiteral("separator"));
        if (s != QLatin1String("comma") && s != QLatin1String("semicolon"))
            return trovikctl::usageError(QStringLiteral("--separator is comma or semicolon"));
        options.semicolon = s == QLatin1String("semicolon");
    }
    options.statusInfo = !p.isSet(QStringLiteral("positions-only"));
    if (p.isSet(QStringLiteral("temp-corr"))) {
        bool ok = false;
        options.temperatureCorrection = p.value(QStringLiteral("temp-corr")).toDouble(&ok);
        if (!ok || !qIsFinite(options.temperatureCorrection))
            return trovikctl::usageError(QStringLiteral("--temp-corr needs a number"));
    }
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        options.timezoneHours = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || options.timezoneHours < -12 || options.timezoneHours > 12)
            return trovikctl::usageError(QStringLiteral("--timezone needs whole hours -12..12"));
        options.timezoneOn = true;
    }

    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        return trovikctl::fail(QStringLiteral("cannot read %1: %2")
                                        .arg(input, in.errorString()));
    const QByteArray text = in.readAll();
    in.close();

    // The whole input is checked before the output is touched.
    ByteDump dump;
    int badLine = 0;
    QString why;
    if (!ByteDump::parse(text, recordSize, dump, badLine, why))
        return trovikctl::fail(QStringLiteral("%1 line %2: %3; nothing written")
                                        .arg(input)
                                        .arg(badLine)
                                        .arg(why));

    ExportContext context;
    context.layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long
                                                         : RecordLayout::Short;
    context.temperatureLogged = p.isSet(QStringLiteral("temperature-logged"));
    context.speedLogged = p.isSet(QStringLiteral("speed-logged"));
    context.fieldSeparator = options.fieldSeparator();
    // The name travels as the device's 8-bit characters.
    context.deviceName = p.value(QStringLiteral("name")).toLatin1();
    context.fileName = QFileInfo(output).absoluteFilePath();
    context.serial = p.value(QStringLiteral("serial")).trimmed();

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(output, out.errorString()));
    RecordExporter exporter(format->format, &out, context, RecordExporter::fixedOptions(options));
    exporter.writeHeader();
    for (int i = 0; i < dump.count(); ++i)
        if (!isEmptyRecord(dump.record(i), dump.recordSize))
            exporter.addRecord(dump.record(i));
    exporter.writeFooter();
    if (!exporter.flush()) {
        out.cancelWriting();
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(output, exporter.errorString()));
    }
    // commit() misses a write error that shows only in the final flush.
    if (!out.flush() || !out.commit())
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(output, out.errorString()));
    trovikctl::noteOutputWritten(output);
    if (format->format == ExportFormat::Movebank) {
        const ExportWriter::LeftOut left = exporter.writer().leftOut();
        trovikctl::out(trovikctl::leftOutNote(left.status, left.untimed));
    }
    return 0;
}

trovikctl::Registration reg({"convert", "decode a byte dump into CSV, TXT, GPX, BIN, KML, GeoJSON or Movebank CSV",
                             &runConvert, &outputs});

} // namespace
