// trovikctl settings: settings files from the defaults or a logger, onto a
// logger, and in words.
#include "cli/clilogger.h"
#include "cli/clitrace.h"
#include "cli/command.h"
#include "cli/commandline.h"
#include "operations/fleetsettings.h"
#include "operations/readsettings.h"
#include "operations/settingsfiles.h"
#include "operations/settingsfileview.h"
#include "settings/settingsfile.h"
#include "settings/settingsrules.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace trovikctl;
using trovik::SettingsFile;

namespace {

// Handles settings files through four sub-actions that runAction picks by the first argument.
// "defaults" writes the settings of a fresh start. "read" connects, reads the logger's settings,
// normalises them and writes them as a file. "write" first checks the file against a fresh start
// without any logger. It then connects, reads the current settings, lays the file over them and
// writes the result as Write Settings does. "show" prints a file in words. writeSettingsFile is
// the shared output step, and connectAndRead is the shared connect-and-read step used by read and
// write.
const char *const kName = "settings";

// A settings file to FILE, or standard output for "-" or no name.
int writeSettingsFile(const QByteArray &bytes, const QString &path)
{
    // An empty path or "-" sends the bytes to standard output; a byte count shorter than the data
    // counts as a failed write.
    if (path.isEmpty() || path == QLatin1String("-")) {
        return std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == size_t(bytes.size())
                   ? 0
                   : fail(QStringLiteral("cannot write to standard output."));
    }
    QString error;
    if (!SettingsFile::write(path, bytes, &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    // This is noted only after a file was actually written, never for standard output.
    noteOutputWritten(path);
    return 0;
}

int runDefaults(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Writes the settings of a fresh start (no logger attached) as a settings file."));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("The settings file to write (- for standard output)."),
                                    QStringLiteral("FILE"));
    p.addOption(outOpt);
    if (const auto done = p.parse())
        return *done;
    // Unlike read, defaults has no standard-output default, so --out must be given, even if only
    // as "-".
    if (!p.isSet(outOpt))
        return usageError(QStringLiteral("give the file to write with --out FILE (or --out - for standard output)."));
    return writeSettingsFile(trovik::freshSettingsFile(), p.value(outOpt));
}

// Connects as the window does and reads the settings as Read Settings does:
// `values` as decoded. False with the lines to print when they were not read.
bool connectAndRead(CliLogger &logger, trovik::LoggerSettings *values, QString *error)
{
    // On failure, connect has already filled error with the lines to print.
    if (!logger.connect(error))
        return false;
    // Software this program does not support: its settings are not read.
    if (!logger.connection().capabilities.writeSettings) {
        *error = messageLines(logger.warnings() + logger.messages());
        return false;
    }
    const trovik::ReadSettingsOutcome r = logger.session().readSettings();
    // The read status is applied to the shown state before success is checked, so it is recorded
    // even when the read fails.
    logger.shown.apply(r.status);
    if (!r.ok()) {
        logger.log(QStringLiteral("Read settings failed"));
        // A logger that went away ends the connect: its message follows.
        const QString lost = logger.portLostLines();
        *error = QStringLiteral("Error while transfering") + (lost.isEmpty() ? QString() : QLatin1Char('\n') + lost);
        return false;
    }
    // Both raw setting blocks are logged as digits before the decoded values are handed out.
    logger.log(QStringLiteral("Reading settings A: ") + trovik::blockDigits(r.image.image_a));
    logger.log(QStringLiteral("Reading settings B: ") + trovik::blockDigits(r.image.image_b));
    *values = r.values;
    return true;
}

int runRead(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Connects to the logger (--port or --demo), reads its settings and writes "
                                       "them as a settings file."));
    const QCommandLineOption outOpt(QStringLiteral("out"),
                                    QStringLiteral("The settings file to write (default: - for standard output)."),
                                    QStringLiteral("FILE"));
    p.addOption(outOpt);
    p.requirePort();
    if (const auto done = p.parse())
        return *done;

    CliLogger logger;
    QString error;
    trovik::LoggerSettings values;
    if (!connectAndRead(logger, &values, &error))
        return fail(error);
    // As the window shows them: its field rules have run on each value.
    trovik::normalise(values);
    // The file text is built entry by entry from the normalised values through
    // SettingsFile::valueText.
    const QByteArray bytes =
        SettingsFile::text([&values](const SettingsFile::Entry &e) { return SettingsFile::valueText(values, e); });
    const int rc = writeSettingsFile(bytes, p.value(outOpt));
    // The logger is disconnected after the output step, whether or not writing succeeded, and the
    // output's status becomes the exit status.
    logger.disconnect();
    return rc;
}

int runWrite(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Connects to the logger (--port or --demo), loads FILE over the settings read "
                                       "from it and writes them as \"Write Settings\" does: plausibility checks, "
                                       "clock, erase, byte writes, read-back compare. Exit status 0 only when the "
                                       "logger holds the settings; otherwise the window's message is the one line "
                                       "on standard error."));
    const QCommandLineOption keep(QStringLiteral("keep-specifics"),
                                  QStringLiteral("Keep the logger's own voltage thresholds (the name is never in a file)."));
    p.addOption(keep);
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("The settings file (*.cfg) to write."));
    p.requirePort();
    if (const auto done = p.parse())
        return *done;
    const QString path = p.positional(0);
    {
        // What the file holds, before the logger is touched.
        const trovik::FreshLoad probe = trovik::loadOverFreshStart(path);
        if (!probe.opened)
            return fail(QStringLiteral("cannot open %1: %2").arg(path, probe.openError));
        // applied of 0 means no line of the file set any setting.
        if (probe.result.applied == 0)
            return fail(path + QStringLiteral(": ") + trovik::noSettingsText());
        // What the file gives number fields that is no number or more than
        // the field holds, one line each; Write Settings then refuses what
        // holds no number, before the logger is touched.
        for (const QString &line : probe.numberLines)
            QTextStream(stderr) << errorLine(path + QStringLiteral(": ") + line) << "\n";
        // A value with no number in it ends the run here; values that are only too large were
        // printed above and do not stop it.
        if (!probe.noNumber.isEmpty())
            return fail(probe.noNumber);
    }

    CliLogger logger;
    QString error;
    trovik::LoggerSettings read;
    if (!connectAndRead(logger, &read, &error))
        return fail(error);
    // The file is read again, and its bytes are laid over the settings just read from the logger,
    // together with that logger's identity.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const trovik::FleetSettings settings =
        trovik::settingsFromFileOver(file.readAll(), read, logger.connection().identity, p.isSet(keep));
    // A refused overlay gives one message line built from the problem.
    if (!settings.ok())
        return fail(messageLines({settings.problem}));

    // As Write Settings in the window: one message for the outcome, the
    // port's loss beside it.
    trovik::WriteSettingsRequest request;
    request.values = settings.values;
    request.keepDeviceSpecifics = false;
    QStringList errors;
    QStringList messages;
    // Errors and messages are collected separately and printed together below.
    const trovik::WriteSettingsOutcome w = logger.writeSettings(request, true, &errors, &messages);
    // Loss of the port is checked after the write, and it makes the run fail even when the write
    // outcome itself reports success.
    const bool lost = logger.session().portLost();
    if (lost)
        errors << trovik::portLostNotice(logger.session().lostReason(), QString(), againAfterPortLostText()).text;
    // Errors come before messages in the one text, which goes to standard error on failure and to
    // standard output on success.
    const QString said = messageLines(errors + messages);
    logger.disconnect();
    if (!w.ok() || lost)
        return fail(said);
    out(said);
    return 0;
}

// --- show ---------------------------------------------------------------------------

int runShow(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Shows a settings file in words, as loading it into the settings of a fresh "
                                       "start gives them: each field's caption and value, the voltage thresholds in "
                                       "volts, the weekly scheduler as a grid, and the lines that loading would "
                                       "skip."));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("The settings file (*.cfg) to show."));
    if (const auto done = p.parse())
        return *done;
    const QString path = p.positional(0);
    // Unlike the probe in write, this load passes true, and its words are what gets printed.
    const trovik::FreshLoad load = trovik::loadOverFreshStart(path, true);
    if (!load.opened)
        return fail(QStringLiteral("cannot open %1: %2").arg(path, load.openError));
    if (load.result.applied == 0)
        return fail(path + QStringLiteral(": ") + trovik::noSettingsText());
    // The words are printed exactly as given by the load, with no added newline.
    QTextStream(stdout) << load.words;
    return 0;
}

// --- dispatch ---------------------------------------------------------------------------

int runSettings(const QStringList &args)
{
    // runAction hands the remaining arguments to the entry whose name matches; each entry holds
    // its name, usage, summary and handler.
    return runAction(args, QStringLiteral("Settings files (*.cfg, 229 key=value lines) and the logger's settings."),
                     {{"defaults", "defaults --out FILE", "the settings of a fresh start as a settings file", &runDefaults},
                      {"read", "read [--out FILE]", "the logger's settings as a settings file (default: standard output)",
                       &runRead},
                      {"write", "write FILE [--keep-specifics]", "load FILE over the logger's settings and write them to it",
                       &runWrite},
                      {"show", "show FILE", "the file in words, with the lines loading would skip", &runShow}});
}

// A namespace-scope object whose constructor runs during static initialisation with the command
// name, its summary and its handler.
Registration reg({kName, "settings files: defaults, read from and write to a logger, show", &runSettings});

} // namespace
