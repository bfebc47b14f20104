/*
 * Connects to the logger, prints its identity and status from the connection as plain lines or as
 * one compact JSON object, and disconnects. Once connected it always exits with 0.
 */
#include "cli/clilogger.h"
#include "cli/command.h"
#include "cli/commandline.h"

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

    CliLogger logger;
    QString error;
    if (!logger.connect(&error))
        return fail(error);
    const trovik::ConnectOutcome &c = logger.connection();
    const trovik::Identity &id = c.identity;
    const trovik::StatusShown &shown = logger.shown;
    // The JSON form also carries identified, camera, memory size and the write capability, which
    // the text form leaves out; status is an empty string when no status line is shown.
    if (parser.isSet(json)) {
        // "supported": this program can write the logger's settings.
        QJsonObject o{{"hardware", id.hardware.text()},
                      {"software", id.software.text()},
                      {"serial", id.serial},
                      {"name", id.name},
                      {"identified", id.identified},
                      {"camera", id.cameraModel()},
                      {"memoryMB", id.memoryMegabytes},
                      {"status", shown.line ? shown.lineText : QString()},
                      {"clockOutOfSync", shown.clockWarning},
                      {"supported", c.capabilities.writeSettings}};
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else {
        out(QStringLiteral("Hardware: ") + id.hardware.text());
        out(QStringLiteral("Software: ") + id.software.text());
        out(QStringLiteral("Serial: ") + QString::number(id.serial));
        out(QStringLiteral("Name: ") + id.name);
        // The text form trims the status line, while the JSON form keeps it as it came.
        if (shown.line)
            out(QStringLiteral("Status: ") + shown.lineText.trimmed());
        if (shown.clockWarning)
            out(QStringLiteral("Clock: ") + trovik::clockOutOfSyncText());
    }
    logger.disconnect();
    return 0;
}

// The static registration adds "info" to the command table at start.
static Registration reg({"info", "connect and print identity, versions, serial, name and status", &runInfo});
