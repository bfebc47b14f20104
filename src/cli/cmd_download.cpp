// trovikctl download: Read Data without a window. Connects, downloads the
// logger's recorded memory into one export file as the "Read Data" button
// does, shows the progress on standard error and disconnects. Ctrl-C stops
// after the page being read; the file is completed with what was read.
#include "cli/clilogger.h"
#include "cli/cliprogress.h"
#include "cli/clitrace.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/downloadprogress.h"
#include "cli/leftoutnote.h"

#include "common/textnum.h"
#include "files/freefilename.h"
#include "retrieval/downloadplan.h"
#include "operations/controls/preferenceoptions.h"
#include "operations/readdata.h"
#include "operations/sessionreaddata.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <optional>

using namespace trovikctl;
using trovik::ReadDataProgress;

namespace {

// What the command line asks for; options not given are left to the
// preferences.
struct DownloadRequest {
    // True for --folder, where target is a folder and the file name is made up later with
    // freeFileName; false for --out, where target is the file itself.
    bool toFolder = false;
    QString target; // the file of --out, the folder of --folder
    // Only consulted with --folder; csv unless --format names another, and exportFormatByName
    // gives null for an unknown name, which parseDownload turns into a usage error.
    const trovik::ExportFormatInfo *format = &trovik::exportFormatInfo(trovik::ExportFormat::Csv);
    bool addSerial = false;
    bool addName = false;
    int speedIndex = -1; // index into the Setup speed list; -1: as set up
    // True only for --speed 9600, which has no place in the speed index list; readDataOptions
    // copies it over the preference whether or not --speed was given.
    bool keepSpeed = false;
    bool slowRead = false;
    bool usedMemoryOnly = false;
    bool newOnly = false;
    // Cleared only by --no-store, and replaces the preference outright rather than being combined
    // with it.
    bool store = true;
    // Filled by readExportOptions and readCheckOptions, then laid over the preference values in
    // readDataOptions.
    ExportOptionFlags exportFlags;
    CheckOptionFlags checkFlags;
};

// The options of the command line.
void describe(CommandLine &p, const QStringList &formatNames)
{
    // --out and --folder exclude each other; parseDownload checks that, not the parser.
    p.addOptions({
        {QStringLiteral("out"), QStringLiteral("The file to write."), QStringLiteral("FILE")},
        {QStringLiteral("folder"), QStringLiteral("Write into this folder under the proposed name."),
         QStringLiteral("DIR")},
        {QStringLiteral("format"),
         QStringLiteral("With --folder: %1 (default csv). With --out the file name's ending chooses.")
             .arg(formatNames.join(QLatin1Char('|'))),
         QStringLiteral("FORMAT")},
        {QStringLiteral("add-serial"), QStringLiteral("Put the serial number into the proposed name.")},
        {QStringLiteral("add-name"), QStringLiteral("Put the device name into the proposed name.")},
        {QStringLiteral("speed"),
         QStringLiteral("Line speed of the transfer: 9600 (no speed change), 38400, 57600 or 115200."),
         QStringLiteral("BAUD")},
        {QStringLiteral("no-page-read"), QStringLiteral("Request every record on its own (slow).")},
        {QStringLiteral("used-only"), QStringLiteral("Transfer only the used memory pages.")},
        {QStringLiteral("new-only"),
         QStringLiteral("Read only the pages that are new since the last download of this logger; "
                        "all pages when its memory changed since.")},
        {QStringLiteral("no-store"), QStringLiteral("Keep no copy of the pages read on this computer.")},
        {QStringLiteral("date"), QStringLiteral("Date form: mdy (mm/dd/yyyy) or ymd."), QStringLiteral("mdy|ymd")},
        {QStringLiteral("separator"), QStringLiteral("TXT separator: comma or semicolon."),
         QStringLiteral("comma|semicolon")},
        {QStringLiteral("positions-only"), QStringLiteral("TXT: leave out the status lines of device events.")},
        {QStringLiteral("temp-corr"), QStringLiteral("Temperature correction in degrees."), QStringLiteral("X")},
        {QStringLiteral("timezone"),
         QStringLiteral("Long layout: shift times by H whole hours (-12..12) in CSV and TXT."),
         QStringLiteral("H")},
    });
    // The check options come from the shared helper; the text says what they default to here.
    p.addOptions(checkOptions(QStringLiteral("as Setup sets them (every rule on unless changed)")));
}
// Reads and checks the command line; everything is checked before the
// logger is touched. An exit status when the command ends here.
std::optional<int> parseDownload(const QStringList &args, DownloadRequest &r)
{
    // The names from the export format table feed both the help text and the unknown format
    // message.
    QStringList formatNames;
    for (const trovik::ExportFormatInfo &f : trovik::exportFormats())
        formatNames << QLatin1String(f.name);

    CommandLine p(args, QStringLiteral(
        "Downloads the logger's recorded data into one export file, as Read Data does. The file "
        "is either --out FILE or a file in --folder DIR named like the window proposes (serial, "
        "device name, UTC date) with the --format ending. Options not given come from the "
        "preferences (setup.cfg in the application folder). An existing --out FILE is replaced only "
        "when the download ends; in --folder DIR an existing file is never replaced: the next free "
        "name is taken (4711_261214-2.csv). Ctrl-C stops after the current page, completes the file and "
        "exits with status 130. Every download keeps the pages it read in the application "
        "folder (archive/<serial>/); with --new-only a logger read before is asked only for "
        "page 0, the last page kept and the pages behind it, and the file is the same as a "
        "full download's.\n\nFormats: %1.\n%2")
                          .arg(exportFormatList(), exportFormatByEnding()));
    describe(p, formatNames);
    p.requirePort();
    // A value means the parser already ended the command with that status.
    if (const auto done = p.parse())
        return *done;

    const bool toFolder = p.isSet(QStringLiteral("folder"));
    // Equal flags mean both or neither were given, and both cases are rejected.
    if (toFolder == p.isSet(QStringLiteral("out")))
        return usageError(QStringLiteral("give either --out FILE or --folder DIR"));
    r.toFolder = toFolder;
    if (p.isSet(QStringLiteral("format"))) {
        // With --out the file name's ending chooses the format, so --format there is a usage
        // error.
        if (!toFolder)
            return usageError(QStringLiteral("--format goes with --folder; with --out the name's ending decides"));
        r.format = trovik::exportFormatByName(p.value(QStringLiteral("format")));
        if (!r.format)
            return usageError(QStringLiteral("unknown format \"%1\" (use %2)")
                                  .arg(p.value(QStringLiteral("format")), formatNames.join(QLatin1Char('|'))));
    }
    r.target = toFolder ? p.value(QStringLiteral("folder")) : p.value(QStringLiteral("out"));
    // For --out the file's own folder is checked; absolutePath makes a bare name such as data.csv
    // check the current folder.
    const QString folder = toFolder ? r.target : QFileInfo(r.target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("no such folder: %1").arg(QDir::toNativeSeparators(folder)));
    // An --out naming an existing folder is refused before connecting.
    if (!toFolder && QFileInfo(r.target).isDir())
        return fail(QStringLiteral("%1 is a folder; --out names a file").arg(r.target));

    // 38400, 57600 and 115200 map to indexes 0, 1 and 2; 9600 gives index -1 with keepSpeed set;
    // any other value, such as 19200, leaves index -1 without keepSpeed and is refused.
    if (p.isSet(QStringLiteral("speed"))) {
        const QString s = p.value(QStringLiteral("speed"));
        const QStringList speeds{QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
        r.speedIndex = int(speeds.indexOf(s));
        r.keepSpeed = s == QLatin1String("9600");
        if (r.speedIndex < 0 && !r.keepSpeed)
            return usageError(QStringLiteral("--speed is 9600, 38400, 57600 or 115200"));
    }
    // The optional status is passed on as it is, so the caller ends with it.
    if (const auto done = readExportOptions(p, r.exportFlags))
        return done;
    if (const auto done = readCheckOptions(p, r.checkFlags))
        return done;
    r.addSerial = p.isSet(QStringLiteral("add-serial"));
    r.addName = p.isSet(QStringLiteral("add-name"));
    r.slowRead = p.isSet(QStringLiteral("no-page-read"));
    r.usedMemoryOnly = p.isSet(QStringLiteral("used-only"));
    r.newOnly = p.isSet(QStringLiteral("new-only"));
    // The stored flag is the inverse of --no-store, so storing is the default.
    r.store = !p.isSet(QStringLiteral("no-store"));
    // No status: the request is complete and the download goes on.
    return std::nullopt;
}

// The run's options: the preferences as they stand for the connected logger,
// with what the command line sets over them. A slow read asked for here is
// not questioned.
trovik::ReadDataOptions readDataOptions(const DownloadRequest &r, const trovik::Preferences &preferences,
                                        const trovik::Identity &identity)
{
    // The base options depend on the connected logger's identity, which is why this runs only
    // after connecting.
    trovik::ReadDataOptions o = trovik::readDataOptionsFor(preferences, identity);
    // These flags are ORed in, so the command line can switch them on but never off.
    o.addSerial = o.addSerial || r.addSerial;
    o.addName = o.addName || r.addName;
    // The Setup speed stays unless --speed chose one of the indexed speeds.
    if (r.speedIndex >= 0)
        o.speedIndex = r.speedIndex;
    o.keepSpeed = r.keepSpeed;
    // offerFastRead is cleared together with slowRead, so no fast read is offered in its place.
    if (r.slowRead) {
        o.slowRead = true;
        o.offerFastRead = false;
    }
    o.usedMemoryOnly = o.usedMemoryOnly || r.usedMemoryOnly;
    o.newOnly = o.newOnly || r.newOnly;
    o.store = r.store;

    // The export options also start from the preferences, with the command line's export flags
    // applied over them.
    trovik::ExportOptions e = trovik::exportOptionsFrom(preferences);
    // The temperature as the Setup window reads its text.
    r.exportFlags.applyTo(e, &trovik::leadingNumber);
    // The run's separator changes only when the semicolon flag was given; otherwise it keeps what
    // readDataOptionsFor set.
    if (r.exportFlags.semicolon)
        o.separator = e.fieldSeparator();
    o.exportOptions = trovik::RecordExporter::fixedOptions(e);
    // The check flags change the checks readDataOptionsFor already filled from the preferences.
    r.checkFlags.applyTo(o.checks);
    return o;
}

// What the run left, on standard output and in the exit status.
int report(const trovik::SessionReadDataEnd &end, bool interrupted, const QString &lostLines)
{
    const trovik::ReadDataResult &r = end.result;
    const QString file = QDir::toNativeSeparators(r.fileName);
    // A file that was not written is reported first, even when the run also failed; a non-empty
    // fileError is added after a colon, as in "cannot write x.csv: disk full".
    if (!r.fileWritten)
        return fail(QStringLiteral("File error occured: cannot write %1%2")
                              .arg(file, r.fileError.isEmpty() ? QString() : QStringLiteral(": ") + r.fileError));
    noteOutputWritten(r.fileName);
    out(QStringLiteral("%1 datapoints written to %2").arg(r.datapoint_count).arg(file));
    if (r.stopped)
        out(trovik::stoppedReadText());
    // The format follows the written file's name, so with --out the ending chosen there decides
    // which notes follow.
    const trovik::ExportFormat format = trovik::exportFormatForFileName(r.fileName).format;
    if (format == trovik::ExportFormat::Movebank)
        out(trovikctl::leftOutNote(r.leftOutStatus, r.leftOutUntimed));
    // The counts where the file shows the flags; the other formats are as they always were.
    if (format == trovik::ExportFormat::Movebank || format == trovik::ExportFormat::GeoJson)
        for (const QString &line : trovik::flaggedFixesLines(r.checks, r.checkCounts))
            out(line);
    // A memory change is reported instead of the page source line; that line appears only when
    // some pages came from the store.
    if (r.memoryChanged)
        out(QStringLiteral("Memory changed since the last download: reading all pages"));
    else if (r.pagesFromStore > 0)
        out(trovik::pagesSourceText(r.pagesFromLogger, r.pagesFromStore));
    // A failed run still fails here, after the written file and its counts have been printed.
    if (!end.ok) {
        // A logger that went away says so beside the download's own message.
        return fail(QStringLiteral("Error Reading Data.") + (lostLines.isEmpty() ? QString() : QLatin1Char('\n') + lostLines));
    }
    // Ctrl-C gives ExitInterrupted even when the download completed, which the help text gives as
    // status 130.
    return interrupted ? ExitInterrupted : ExitOk;
}

int runDownload(const QStringList &args)
{
    // Everything on the command line is checked before the logger is connected.
    DownloadRequest request;
    if (const auto done = parseDownload(args, request))
        return *done;

    CliLogger logger;
    QString error;
    if (!logger.connect(&error))
        return fail(error);
    const trovik::ConnectOutcome &connection = logger.connection();

    trovik::SessionReadData run;
    run.appFolder = logger.appFolder();
    // The options need the identity, so they are built from the connection.
    run.options = readDataOptions(request, logger.preferences(), connection.identity);
    // The page reading decision may put a question to the terminal; false means the answer is not
    // assumed yes.
    run.pageReads = trovik::readsPages(run.options, connection.capabilities,
                                       [](const trovik::Notice &question) { return askOnTerminal(question, false); });
    // --out names the file to replace; a name made up here never replaces one.
    const QString prefix = trovik::downloadFilePrefix(connection.image.image_a, run.options.addSerial,
                                                      run.options.addName, QDateTime::currentDateTimeUtc().date());
    // In a folder freeFileName picks the next unused name with the format's ending, so
    // "4711_261214.csv" becomes "4711_261214-2.csv" when taken.
    run.fileName = request.toFolder ? trovik::freeFileName(QDir(request.target).absolutePath() + QLatin1Char('/'),
                                                           prefix, QLatin1Char('.') + request.format->extension())
                                    : request.target;

    // The printer is told whether standard error is a terminal.
    ProgressPrinter printer(CliProgress::streamIsTerminal(stderr));
    // Both callbacks capture locals by reference; they stay valid because loop.exec returns only
    // after the run has ended.
    run.progress = [&printer](const ReadDataProgress &progress) { printer.show(progress); };
    run.log = [&logger](const QString &line) { logger.log(line); };
    bool interrupted = false;
    trovik::SessionReadDataEnd end;
    {
        // The exchanges run on the session's thread; this one serves Ctrl-C
        // and prints the progress meanwhile.
        QEventLoop loop;
        // A Ctrl-C marks the run as interrupted and asks the session to stop; the run then ends
        // through the normal end callback.
        InterruptWatch watch([&] {
            interrupted = true;
            logger.session().stop();
            printer.note(QStringLiteral("Stopping after this page (Ctrl-C again to abort)."));
        });
        // The end callback copies the outcome out before quitting the loop, because end is read
        // after the loop's scope closes.
        run.start(logger.session(), connection, &loop, [&](const trovik::SessionReadDataEnd &e) {
            end = e;
            loop.quit();
        });
        // Blocks here, serving Ctrl-C and progress, until the end callback quits the loop.
        loop.exec();
    }
    // The progress line on standard error is finished before report writes to standard output.
    printer.finish();
    // The port-lost lines are taken while the logger is still connected.
    const QString lostLines = logger.portLostLines(end.lostOutcome);
    logger.disconnect();
    // The lost-port lines are only passed on when the run failed.
    return report(end, interrupted, end.ok ? QString() : lostLines);
}

// The static registration makes "download" known to the command table when the program starts.
Registration reg({"download", "read the recorded data into a CSV, TXT, GPX, BIN, KML, GeoJSON or Movebank CSV file", &runDownload});

} // namespace
