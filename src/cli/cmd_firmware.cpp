// trovikctl firmware: loads a firmware image into the logger through its
// bootloader, running the same update as the window's "Updater" button.
#include "cli/clilogger.h"
#include "cli/cliprogress.h"
#include "cli/command.h"
#include "cli/commandline.h"

#include "firmware/firmwareimage.h"
#include "operations/firmwareupdate.h"

using namespace trovikctl;
using trovik::FirmwareUpdate;

namespace {

// The image is opened and its size checked before connecting, so a bad file never reaches the
// logger.
int runFirmware(const QStringList &args)
{
    CommandLine p(args, QStringLiteral(
        "Loads a firmware image (raw bytes, normally 16384) into the logger through its bootloader. "
        "The logger's flash is erased first: an interrupted update leaves it unusable until updated again. "
        "Progress goes to standard error."));
    p.addPositional(QStringLiteral("IMAGE"), QStringLiteral("Firmware image file (*.bin)."));
    // With --yes the erase question is left unset in the events below.
    QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                           QStringLiteral("Do not ask before erasing and updating the device."));
    // The default "0" means a checksum mismatch ends the update without repeating.
    QCommandLineOption repeat(QStringLiteral("repeat"),
                              QStringLiteral("On a checksum mismatch, repeat the update up to N times (default 0)."),
                              QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption anySize(QStringLiteral("any-size"),
                               QStringLiteral("Load IMAGE even when it is not %1 bytes long (the logger's memory is "
                                              "erased all the same).")
                                   .arg(FirmwareUpdate::kImageBytes));
    p.addOption(yes);
    p.addOption(repeat);
    p.addOption(anySize);
    p.requirePort();
    if (const auto done = p.parse())
        return *done;
    const QString image = p.positional(0);
    bool ok = false;
    // Non-numbers such as "abc" fail toInt and negatives such as "-1" fail the range check, both
    // as usage errors.
    const int repeats = p.value(repeat).toInt(&ok);
    if (!ok || repeats < 0)
        return usageError(QStringLiteral("--repeat needs a whole number of 0 or more."));
    // Said before connecting rather than after.
    trovik::FirmwareImage file;
    if (!file.open(image))
        return fail(FirmwareUpdate::fileErrorText(image, file.errorString()));
    // A file of another length, for example 8192 bytes, is refused unless --any-size is set.
    if (file.size() != FirmwareUpdate::kImageBytes && !p.isSet(anySize))
        return fail(QStringLiteral("%1 holds %2 bytes, a firmware image holds %3; nothing was sent "
                                   "(--any-size loads it anyway).")
                        .arg(image)
                        .arg(file.size())
                        .arg(FirmwareUpdate::kImageBytes));
    // The bytes are read and the file closed before the logger is touched.
    const QByteArray imageBytes = file.readAll();
    file.close();

    CliLogger logger;
    QString error;
    if (!logger.connect(&error))
        return fail(error);
    // The window offers the updater only where the logger's software allows it.
    const trovik::ConnectOutcome &connection = logger.connection();
    // Without the capability the connection is closed before failing, naming the logger's software
    // version.
    if (!connection.capabilities.firmwareUpdate) {
        logger.disconnect();
        return fail(QStringLiteral("the logger's software %1 cannot be updated with this program.")
                        .arg(connection.found.software));
    }

    // The erase question is asked unless --yes, "Repeat Update" is answered
    // Yes as often as --repeat allows.
    const bool assumeYes = p.isSet(yes);
    int repeatsLeft = repeats;
    CliProgress progress;
    trovik::FirmwareEvents events;
    // A count of 0 starts a new pass, so the previous pass's progress line is finished rather than
    // overwritten.
    events.progress = [&progress](int count, int checksum) {
        if (count > 0)
            progress.update(FirmwareUpdate::progressText(count, checksum));
        else
            progress.finish(); // a repeated pass: the last one's final state stays on its own line
    };
    // Without --yes the erase question goes to the terminal with no assumed answer.
    if (!assumeYes)
        events.confirmErase = [] { return askOnTerminal(FirmwareUpdate::eraseQuestion(), false); };
    // The post-decrement allows exactly N repeats: with --repeat 2 the calls answer true, true,
    // then false.
    events.repeatAfterMismatch = [&repeatsLeft](const trovik::FirmwareResult &) { return repeatsLeft-- > 0; };
    trovik::FirmwareRequest request;
    request.image = imageBytes;
    // The pause between bytes is derived from the transmit latency text in the preferences.
    request.bytePauseMs = FirmwareUpdate::bytePauseMs(logger.preferences().txLatencyText());
    // The update runs to its end inside this call and returns its outcome.
    const trovik::FirmwareOutcome outcome = logger.session().updateFirmware(request, events);
    progress.finish();

    const QString status = FirmwareUpdate::statusText(outcome.run);
    // A logger that went away says so beside the updater's own status.
    QStringList errors;
    // The warnings and port-lost lines are gathered before disconnecting, and empty ones are left
    // out.
    for (const QString &lines : {messageLines(logger.warnings()), logger.portLostLines()})
        if (!lines.isEmpty())
            errors << lines;
    logger.disconnect();
    if (outcome.ok()) {
        out(status);
        return 0;
    }
    // The updater's status comes first, then the warnings and port lines beneath it.
    errors.prepend(status);
    return fail(errors.join(QLatin1Char('\n')));
}

Registration reg({"firmware", "load a firmware image through the bootloader (asks unless --yes)", &runFirmware});

} // namespace
