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

// Lists the names in the order exportFormats() gives them. They are used in the help text and in
// the unknown-format message.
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
    // The order of the positionals matters: index 0 is read as INPUT and index 1 as OUTPUT, both
    // here and in outputs().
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
    // Adds the data-check options, whose defaults leave every rule on.
    p.addOptions(trovikctl::checkOptions(QStringLiteral("every rule on, as Setup starts")));
}

// OUTPUT, for the trace of a run (empty for a command line that does not parse).
QStringList outputs(const QStringList &args)
{
    // Uses an empty description and a quiet parse, so a bad command line prints nothing here and
    // yields no output file for the trace.
    trovikctl::CommandLine p(args, QString());
    describe(p);
    return p.parseQuietly() && p.positionals().size() > 1 ? QStringList{p.positional(1)} : QStringList();
}

// What one conversion reads and writes, as the command line gives it.
struct ConvertJob {
    QString input;
    QString output;
    const ExportFormatInfo *format = nullptr;
    int recordSize = 0; // 0: from the bytes per line
    ExportOptions options;
    bool temperatureLogged = false;
    bool speedLogged = false;
    QString name;
    QString serial;
    DataCheckSettings checks; // Setup's defaults: every rule on
};

// The command line as a job; an exit status when the command ends here.
std::optional<int> parseConvert(const QStringList &args, ConvertJob &job)
{
    trovikctl::CommandLine p(
        args, QStringLiteral("Decodes a byte dump (one record per line, 19 or 23 decimal byte values "
                             "separated by blanks, as the BIN export writes it) into an export file. "
                             "Erased records (all bytes 0 or 255) are skipped as in a download. OUTPUT is "
                             "replaced whole, and only when the whole input was read. Movebank CSV "
                             "leaves out status records and fixes with an impossible time and says "
                             "how many. The data checks flag fixes in Movebank CSV and GeoJSON and leave "
                             "every other format as it is.\n\n"
                             "Formats: %1.\n%2 --format chooses instead.")
                  .arg(trovikctl::exportFormatList(), trovikctl::exportFormatByEnding()));
    describe(p);
    if (const auto done = p.parse())
        return done;
    job.input = p.positional(0);
    job.output = p.positional(1);

    // OUTPUT's file name picks the format first; a given --format replaces that choice.
    job.format = &exportFormatForFileName(job.output);
    if (p.isSet(QStringLiteral("format"))) {
        job.format = exportFormatByName(p.value(QStringLiteral("format")));
        if (!job.format)
            return trovikctl::usageError(QStringLiteral("unknown format \"%1\" (use %2)")
                                            .arg(p.value(QStringLiteral("format")),
                                                 formatNames().join('|')));
    }
    if (p.isSet(QStringLiteral("layout"))) {
        const QString l = p.value(QStringLiteral("layout"));
        // Without --layout, recordSize stays 0, and the layout follows from the bytes per line of
        // the dump.
        if (l == QLatin1String("short"))
            job.recordSize = kShortRecordBytes;
        else if (l == QLatin1String("long"))
            job.recordSize = kLongRecordBytes;
        else
            return trovikctl::usageError(QStringLiteral("--layout is short or long"));
    }
    trovikctl::ExportOptionFlags flags;
    if (const auto done = trovikctl::readExportOptions(p, flags))
        return done;
    flags.applyTo(job.options, [](const QString &text) { return text.toDouble(); });
    trovikctl::CheckOptionFlags checkFlags;
    if (const auto done = trovikctl::readCheckOptions(p, checkFlags))
        return done;
    checkFlags.applyTo(job.checks);
    job.temperatureLogged = p.isSet(QStringLiteral("temperature-logged"));
    job.speedLogged = p.isSet(QStringLiteral("speed-logged"));
    job.name = p.value(QStringLiteral("name"));
    // The serial is trimmed before use; the device name is taken as given.
    job.serial = p.value(QStringLiteral("serial")).trimmed();
    return std::nullopt;
}

int convert(const ConvertJob &job)
{
    QFile in(job.input);
    if (!in.open(QIODevice::ReadOnly))
        return trovikctl::fail(QStringLiteral("cannot read %1: %2")
                                        .arg(job.input, in.errorString()));
    // The whole input is read into memory before parsing starts.
    const QByteArray text = in.readAll();
    in.close();

    // The whole input is checked before the output is touched.
    ByteDump dump;
    int badLine = 0;
    QString why;
    // On failure, badLine and why say which line of the input was refused and why.
    if (!ByteDump::parse(text, job.recordSize, dump, badLine, why))
        return trovikctl::fail(QStringLiteral("%1 line %2: %3; nothing written")
                                        .arg(job.input)
                                        .arg(badLine)
                                        .arg(why));

    ExportContext context;
    // Any record size other than the long one is decoded with the short layout.
    context.layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long
                                                         : RecordLayout::Short;
    context.temperatureLogged = job.temperatureLogged;
    context.speedLogged = job.speedLogged;
    context.fieldSeparator = job.options.fieldSeparator();
    // The name travels as the device's 8-bit characters.
    context.deviceNameGiven = job.name;
    context.fileName = QFileInfo(job.output).absoluteFilePath();
    context.serial = job.serial;
    context.checks = job.checks;

    // QSaveFile replaces OUTPUT only on commit(). A failure before that leaves an existing OUTPUT
    // as it was.
    QSaveFile out(job.output);
    if (!out.open(QIODevice::WriteOnly))
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(job.output, out.errorString()));
    // fixedOptions derives the exporter's options from the options given on the command line.
    RecordExporter exporter(job.format->format, &out, context, RecordExporter::fixedOptions(job.options));
    exporter.writeHeader();
    // isEmptyRecord keeps erased records away from the exporter, as a download does.
    for (int i = 0; i < dump.count(); ++i)
        if (!isEmptyRecord(dump.record(i), dump.recordSize))
            exporter.addRecord(dump.record(i));
    exporter.writeFooter();
    // The exporter's own error is checked first. cancelWriting() discards what was written, so
    // commit() never replaces OUTPUT.
    if (!exporter.flush()) {
        out.cancelWriting();
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(job.output, exporter.errorString()));
    }
    // commit() misses a write error that shows only in the final flush.
    if (!out.flush() || !out.commit())
        return trovikctl::fail(QStringLiteral("cannot write %1: %2")
                                        .arg(job.output, out.errorString()));
    // The output is noted for the trace only after a successful commit, so a failed run never
    // reports OUTPUT as written.
    trovikctl::noteOutputWritten(job.output);
    // Only Movebank CSV leaves records out, so only that format prints the note with the counts of
    // status and untimed records.
    if (job.format->format == ExportFormat::Movebank) {
        const ExportWriter::LeftOut left = exporter.writer().leftOut();
        trovikctl::out(trovikctl::leftOutNote(left.status, left.untimed));
    }
    return 0;
}

int runConvert(const QStringList &args)
{
    ConvertJob job;
    if (const auto done = parseConvert(args, job))
        return *done;
    // A parse that ends the command returns its status here; otherwise the job is converted.
    return convert(job);
}

// Registers the command with outputs(), so a traced run knows which argument names the file it
// writes.
trovikctl::Registration reg({"convert", "decode a byte dump into CSV, TXT, GPX, BIN, KML, GeoJSON or Movebank CSV",
                             &runConvert, &outputs});

} // namespace
