#include "cli/clidevice.h"
#include "cli/command.h"
#include "operations/connectedlogger.h"
#include "cli/commandline.h"
#include "device/devicequeries.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace trovikctl;

static int runInfo(const QStringList &args)
{
    CommandLine parser(args, QStringLiteral("Connects to the logger as the window does and prints what it learns."));
    QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON object."));
    parser.addOption(json);
    parser.requirePort();
    if (const auto done = parser.parse())
        return *done;

    CliDevice device;
    QString error;
    if (!device.connect(&error))
        return fail(error);
    const trovik::ConnectedLogger logger = trovik::connectedLogger(device.main);
    // Compatibility problems are reported but the logger is still described.
    const QString warning = messageLines(device.prompts.errors);
    if (parser.isSet(json)) {
        QJsonObject o{{"hardware", logger.hardware},
                      {"software", logger.software},
                      {"serial", logger.serial.toInt()},
                      {"name", logger.name},
                      {"identified", device.ctx.logger.identity_ok},
                      {"camera", device.queries().cameraModel()},
                      {"memoryMB", device.queries().memoryMegabytes()},
                      {"status", logger.statusShown ? logger.status : QString()},
                      {"clockOutOfSync", logger.clockWarningShown},
                      {"supported", device.ctx.operation_ok}};
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else {
        out(QStringLiteral("Hardware: ") + logger.hardware);
        out(QStringLiteral("Software: ") + logger.software);
        out(QStringLiteral("Serial: ") + logger.serial);
        out(QStringLiteral("Name: ") + logger.name);
        if (logger.statusShown)
            out(QStringLiteral("Status: ") + logger.status.trimmed());
        if (logger.clockWarningShown)
            out(QStringLiteral("Clock: ") + logger.clockWarning);
    }
    device.disconnect();
    if (!device.ctx.operation_ok && !warning.isEmpty())
        return fail(warning);
    return 0;
}

static Registration reg({"info", "connect and print identity, versions, serial, name and status", &runInfo});
