// trovikctl download: Read Data without a window. Connects, downloads the
// logger's recorded memory into one export file as the "Read Data" button
// does, shows the progress on standard error and disconnects. Ctrl-C stops
// after the page being read; the file is completed with what was read.
#include "cli/clidevice.h"
#include "cli/clitrace.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "cli/leftoutnote.h"

#include "common/controlmodel.h"
#include "files/preferences.h"
#include "operations/readdata.h"
#include "retrieval/exportformats.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

using namespace trovikctl;
using trovik::ReadDataProgress;

namespace {

bool stderrIsTerminal()
{
#if defined(Q_OS_UNIX)
    return isatty(fileno(stderr));
#elif defined(Q_OS_WIN)
    return _isatty(_fileno(stderr));
#else
    return false;
#endif
}

// Progress on standard error: one line redrawn in place on a terminal, else
// a plain line at most once a second.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(bool terminal) : m_terminal(terminal), m_err(stderr) { m_clock.start(); }

    void show(const ReadDataProgress &p)
    {
        if (!m_terminal) {
            if (m_printed && m_clock.elapsed() < 1000)
                return;
            m_clock.restart();
            m_printed = true;
            m_err << text(p, false) << '\n' << Qt::flush;
            return;
        }
        const QString line = text(p, true);
        m_err << '\r' << line;
        if (line.size() < m_width)
            m_err << QString(m_width - line.size(), QLatin1Char(' '));
        m_err << Qt::flush;
        m_width = int(line.size());
        m_open = true;
    }
    void finish()
    {
        if (m_open)
            m_err << '\n' << Qt::flush;
        m_open = false;
    }
    void note(const QString &line)
    {
        finish();
        m_err << line << '\n' << Qt::flush;
    }

private:
    static QString text(const ReadDataProgress &p, bool bar)
    {
        if (p.page < 0)
            return p.status;
        QString s;
        if (bar) {
            const int width = 24;
            const int filled = p.pagesExpected > 0 ? std::min(width, width * p.pagesDone / p.pagesExpected) : 0;
            s = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'))
                + QStringLiteral("] ");
        }
        s += QStringLiteral("page %1 of about %2, %3 datapoints, %4, %5 left")
                 .arg(p.page + 1)
                 .arg(p.pagesExpected)
                 .arg(p.datapoints)
                 .arg(trovik::transferRateText(p.bytesPerSecond()), trovik::durationText(p.secondsLeft()));
        if (!p.status.startsWith(QLatin1String("Reading page")))
            s += QStringLiteral(" (") + p.status + QLatin1Char(')');
        return s;
    }

    bool m_terminal;
    QTextStream m_err;
    QElapsedTimer m_clock;
    bool m_printed = false;
    bool m_open = false;
    int m_width = 0;
};

// Ctrl-C asks the running download to stop; a second one ends the program.
class InterruptWatch
{
public:
    explicit InterruptWatch(std::function<void()> onInterrupt)
    {
        s_callback = std::move(onInterrupt);
#if defined(Q_OS_UNIX)
        if (::pipe(s_pipe) == 0) {
            m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
                char c;
                while (::read(s_pipe[0], &c, 1) < 0 && errno == EINTR) {
                }
                if (s_callback)
                    s_callback();
            });
            struct sigaction sa {};
            sa.sa_handler = &onSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESETHAND | SA_RESTART;
            sigaction(SIGINT, &sa, nullptr);
        }
#elif defined(Q_OS_WIN)
        SetConsoleCtrlHandler(&onConsole, TRUE);
#endif
    }
    ~InterruptWatch()
    {
#if defined(Q_OS_UNIX)
        std::signal(SIGINT, SIG_DFL);
        m_notifier.reset();
        if (s_pipe[0] >= 0) {
            ::close(s_pipe[0]);
            ::close(s_pipe[1]);
        }
        s_pipe[0] = s_pipe[1] = -1;
#elif defined(Q_OS_WIN)
        SetConsoleCtrlHandler(&onConsole, FALSE);
#endif
        s_callback = nullptr;
    }

private:
#if defined(Q_OS_UNIX)
    static void onSignal(int)
    {
        const char c = 1;
        const ssize_t written = ::write(s_pipe[1], &c, 1);
        (void)written;
    }
    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
#elif defined(Q_OS_WIN)
    static BOOL WINAPI onConsole(DWORD type)
    {
        if (type != CTRL_C_EVENT || s_handled)
            return FALSE;
        s_handled = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { if (s_callback) s_callback(); },
                                  Qt::QueuedConnection);
        return TRUE;
    }
    static inline bool s_handled = false;
#endif
    static inline std::function<void()> s_callback;
};

int runDownload(const QStringList &args)
{
    QStringList formatNames;
    for (const trovik::ExportFormatInfo &f : trovik::exportFormats())
        formatNames << QLatin1String(f.name);

    CommandLine p(args, QStringLiteral(
        "Downloads the logger's recorded data into one export file, as Read Data does. The file "
        "is either --out FILE or a file in --folder DIR named like the window proposes (serial, "
        "device name, UTC date) with the --format ending. Options not given come from the "
        "preferences (setup.cfg in the application folder). An existing file is replaced only "
        "when the download ends. Ctrl-C stops after the current page, completes the file and "
        "exits with status 130. Every download keeps the pages it read in the application "
        "folder (archive/<serial>/); with --new-only a logger read before is asked only for "
        "page 0, the last page kept and the pages behind it, and the file is the same as a "
        "full download's.\n\nFormats: %1.\n%2")
                          .arg(exportFormatList(), exportFormatByEnding()));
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
    p.requirePort();
    if (const auto done = p.parse())
        return *done;

    // Everything is checked before the logger is touched.
    const bool toFolder = p.isSet(QStringLiteral("folder"));
    if (toFolder == p.isSet(QStringLiteral("out")))
        return usageError(QStringLiteral("give either --out FILE or --folder DIR"));
    const trovik::ExportFormatInfo *format = &trovik::exportFormatInfo(trovik::ExportFormat::Csv);
    if (p.isSet(QStringLiteral("format"))) {
        if (!toFolder)
            return usageError(QStringLiteral("--format goes with --folder; with --out the name's ending decides"));
        format = trovik::exportFormatByName(p.value(QStringLiteral("format")));
        if (!format)
            return usageError(QStringLiteral("unknown format \"%1\" (use %2)")
                                  .arg(p.value(QStringLiteral("format")), formatNames.join(QLatin1Char('|'))));
    }
    const QString target = toFolder ? p.value(QStringLiteral("folder")) : p.value(QStringLiteral("out"));
    const QString folder = toFolder ? target : QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("no such folder: %1").arg(QDir::toNativeSeparators(folder)));
    if (!toFolder && QFileInfo(target).isDir())
        return fail(QStringLiteral("%1 is a folder; --out names a file").arg(target));

    int speedIndex = -1;
    bool keepSpeed = false;
    if (p.isSet(QStringLiteral("speed"))) {
        const QString s = p.value(QStringLiteral("speed"));
        const QStringList speeds{QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
        speedIndex = int(speeds.indexOf(s));
        keepSpeed = s == QLatin1String("9600");
        if (speedIndex < 0 && !keepSpeed)
            return usageError(QStringLiteral("--speed is 9600, 38400, 57600 or 115200"));
    }
    int dateForm = -1;
    if (p.isSet(QStringLiteral("date"))) {
        const QString d = p.value(QStringLiteral("date"));
        if (d != QLatin1String("mdy") && d != QLatin1String("ymd"))
            return usageError(QStringLiteral("--date is mdy or ymd"));
        dateForm = d == QLatin1String("ymd") ? 1 : 0;
    }
    int separator = -1;
    if (p.isSet(QStringLiteral("separator"))) {
        const QString s = p.value(QStringLiteral("separator"));
        if (s != QLatin1String("comma") && s != QLatin1String("semicolon"))
            return usageError(QStringLiteral("--separator is comma or semicolon"));
        separator = s == QLatin1String("semicolon") ? 1 : 0;
    }
    if (p.isSet(QStringLiteral("temp-corr"))) {
        bool ok = false;
        const double v = p.value(QStringLiteral("temp-corr")).toDouble(&ok);
        if (!ok || !qIsFinite(v))
            return usageError(QStringLiteral("--temp-corr needs a number"));
    }
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        const int h = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || h < -12 || h > 12)
            return usageError(QStringLiteral("--timezone needs whole hours -12..12"));
    }

    CliDevice device;
    QString error;
    if (!device.connect(&error))
        return fail(error);
    device.prompts.messages.clear();
    device.prompts.errors.clear();

    // The options go into this session's preferences after connecting: the
    // connect adapts the page-read and used-memory options to the software.
    trovik::ReadDataRequest request;
    request.addSerial = p.isSet(QStringLiteral("add-serial"));
    request.addName = p.isSet(QStringLiteral("add-name"));
    request.speedIndex = speedIndex;
    request.keepSpeed = keepSpeed;
    request.slowRead = p.isSet(QStringLiteral("no-page-read"));
    request.usedMemoryOnly = p.isSet(QStringLiteral("used-only"));
    request.newOnly = p.isSet(QStringLiteral("new-only"));
    request.store = !p.isSet(QStringLiteral("no-store"));
    request.dateForm = dateForm;
    request.separator = separator;
    request.positionsOnly = p.isSet(QStringLiteral("positions-only"));
    if (p.isSet(QStringLiteral("temp-corr")))
        request.temperatureCorrection = p.value(QStringLiteral("temp-corr"));
    if (p.isSet(QStringLiteral("timezone"))) {
        request.timezoneSet = true;
        request.timezoneHours = p.value(QStringLiteral("timezone")).toInt();
    }
    trovik::applyReadDataRequest(device.ctx, request);

    const QString extension = format->extension();
    device.prompts.saveAnswer = [&](const trovik::Prompts::FileRequest &request) {
        trovik::Prompts::FileChoice choice;
        choice.path = toFolder ? QDir(target).filePath(request.initialName + QLatin1Char('.') + extension) : target;
        return choice;
    };

    ProgressPrinter printer(stderrIsTerminal());
    device.shell.onReadDataProgress = [&printer](const ReadDataProgress &progress) { printer.show(progress); };
    bool interrupted = false;
    {
        InterruptWatch watch([&] {
            interrupted = true;
            trovik::set_stop(device.ctx);
            printer.note(QStringLiteral("Stopping after this page (Ctrl-C again to abort)."));
        });
        trovik::But_ReadData_Click(device.ctx);
    }
    printer.finish();
    device.shell.onReadDataProgress = nullptr;
    const bool ok = device.ctx.operation_ok; // disconnecting sets it again
    device.disconnect();

    const trovik::ReadDataResult &r = device.ctx.readData;
    const QString file = QDir::toNativeSeparators(r.fileName);
    if (!r.fileWritten)
        return fail(QStringLiteral("File error occured: cannot write %1%2")
                              .arg(file, r.fileError.isEmpty() ? QString() : QStringLiteral(": ") + r.fileError));
    noteOutputWritten(r.fileName);
    out(QStringLiteral("%1 datapoints written to %2").arg(r.datapoint_count).arg(file));
    if (trovik::exportFormatForFileName(r.fileName).format == trovik::ExportFormat::Movebank)
        out(trovikctl::leftOutNote(r.leftOutStatus, r.leftOutUntimed));
    if (r.memoryChanged)
        out(QStringLiteral("Memory changed since the last download: reading all pages"));
    else if (r.pagesFromStore > 0)
        out(trovik::pagesSourceText(r.pagesFromLogger, r.pagesFromStore));
    if (!ok) {
        // A logger that went away says so beside the download's own message.
        const QString errors = oneLine(device.prompts.errors);
        return fail(QStringLiteral("Error Reading Data.") + (errors.isEmpty() ? QString() : QLatin1Char(' ') + errors));
    }
    return interrupted ? ExitInterrupted : ExitOk;
}

Registration reg({"download", "read the recorded data into a CSV, TXT, GPX, BIN, KML or GeoJSON file", &runDownload});

} // namespace
