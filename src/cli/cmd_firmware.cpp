// trovikctl firmware: loads a firmware image into the logger through its
// bootloader, running the same update as the window's "Updater" button.
#include "cli/clidevice.h"
#include "cli/cliprogress.h"
#include "cli/command.h"
#include "operations/connectedlogger.h"
#include "cli/commandline.h"

#include "firmware/firmwareimage.h"
#include "operations/firmwareupdate.h"

#include <QFileInfo>

using namespace trovikctl;
using trovik::FirmwareUpdate;

namespace {

int runFirmware(const QStringList &args)
{
    CommandLine p(args, QStringLiteral(
        "Loads a firmware image (raw bytes, normally 16384) into the logger through its bootloader. "
        "The logger's flash is erased first: an interrupted update leaves it unusable until updated again. "
        "Progress goes to standard error."));
    p.addPositional(QStringLiteral("IMAGE"), QStringLiteral("Firmware image file (*.bin)."));
    QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                           QStringLiteral("Do not ask before erasing and updating the device."));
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
    const int repeats = p.value(repeat).toInt(&ok);
    if (!ok || repeats < 0)
        return usageError(QStringLiteral("--repeat needs a whole number of 0 or more."));
    {
        // Say so before connecting rather than after.
        trovik::FirmwareImage check;
        if (!check.open(image))
            return fail(FirmwareUpdate::fileErrorText(image, check.errorString()));
        if (check.size() != FirmwareUpdate::kImageBytes && !p.isSet(anySize))
            return fail(QStringLiteral("%1 holds %2 bytes, a firmware image holds %3; nothing was sent "
                                       "(--any-size loads it anyway).")
                            .arg(image)
                            .arg(check.size())
                            .arg(FirmwareUpdate::kImageBytes));
    }

    CliDevice device;
    device.prompts.assumeYes = p.isSet(yes);
    QString error;
    if (!device.connect(&error))
        return fail(error);
    // The window offers the updater only where the logger's software allows it.
    const trovik::ConnectedLogger logger = trovik::connectedLogger(device.main);
    if (!logger.canUpdateFirmware) {
        const QString sw = logger.software;
        device.disconnect();
        return fail(QStringLiteral("the logger's software %1 cannot be updated with this program.").arg(sw));
    }

    // The image comes from the command line, the erase question is asked
    // unless --yes, "Repeat Update" is answered Yes as often as --repeat allows.
    FirmwareUpdate::Request request;
    request.imagePath = QFileInfo(image).absoluteFilePath();
    request.repeats = repeats;
    request.anySize = p.isSet(anySize);
    request.eraseConfirmed = p.isSet(yes);
    FirmwareUpdate update;
    CliProgress progress;
    QObject::connect(&update, &FirmwareUpdate::progressChanged, [&](int count, int checksum) {
        if (count > 0)
            progress.update(FirmwareUpdate::progressText(count, checksum));
        else
            progress.finish(); // a repeated pass: the last one's final state stays on its own line
    });
    update.run(device.ctx, request);
    progress.finish();

    const FirmwareUpdate::Outcome outcome = update.outcome();
    const QString status = update.model().text(QStringLiteral("Label1"));
    device.disconnect();
    if (outcome == FirmwareUpdate::Outcome::Completed) {
        out(status);
        return 0;
    }
    // A logger that went away says so beside the updater's own status.
    const QString errors = messageLines(device.prompts.errors);
    return fail(status + (errors.isEmpty() ? QString() : QLatin1Char('\n') + errors));
}

Registration reg({"firmware", "load a firmware image through the bootloader (asks unless --yes)", &runFirmware});

} // namespace
