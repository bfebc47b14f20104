#include "cli/clidevice.h"
#include "cli/command.h"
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
    const trovik::ControlModel &m = device.main;
    const bool status = m.visible("Label_memvolt");
    const bool clockWarning = m.visible("Label_devicetime");
    // Compatibility problems are reported but the logger is still described.
    const QString warning = oneLine(device.prompts.errors);
    if (parser.isSet(json)) {
        QJsonObject o{{"hardware", m.text("Text_HW")},
                      {"software", m.text("Text_SW")},
                      {"serial", m.text("Text_Ser").toInt()},
                      {"name", m.text("Text_DevName")},
                      {"identified", device.ctx.identity_ok},
                      {"camera", device.queries().cameraModel()},
                      {"memoryMB", device.queries().memoryMegabytes()},
                      {"status", status ? m.text("Label_memvolt") : QString()},
                      {"clockOutOfSync", clockWarning},
                      {"supported", device.ctx.operation_ok}};
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else {
        out(QStringLiteral("Hardware: ") + m.text("Text_HW"));
        out(QStringLiteral("Software: ") + m.text("Text_SW"));
        out(QStringLiteral("Serial: ") + m.text("Text_Ser"));
        out(QStringLiteral("Name: ") + m.text("Text_DevName"));
        if (status)
            out(QStringLiteral("Status: ") + m.text("Label_memvolt").trimmed());
        if (clockWarning)
            out(QStringLiteral("Clock: ") + m.text("Label_devicetime"));
    }
    device.disconnect();
    if (!device.ctx.operation_ok && !warning.isEmpty())
        return fail(warning);
    return 0;
}

static Registration reg({"info", "connect and print identity, versions, serial, name and status", &runInfo});
