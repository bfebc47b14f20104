#include "cli/clidevice.h"
#include "cli/command.h"
#include "operations/maintenance.h"

#include <QCommandLineParser>

using namespace trovikctl;

namespace {

int runOn(const QStringList &args, const char *name, const QString &description, bool askable,
          const std::function<int(CliDevice &)> &body)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                           QStringLiteral("Answer the question with yes."));
    if (askable)
        parser.addOption(yes);
    parser.process(args);

    CliDevice device;
    device.prompts.assumeYes = askable && parser.isSet(yes);
    QString error;
    if (!device.connect(&error))
        return fail(QStringLiteral("trovikctl %1: ").arg(QLatin1String(name)) + error);
    device.prompts.messages.clear();
    device.prompts.errors.clear();
    const int rc = body(device);
    device.disconnect();
    return rc;
}

int runErase(const QStringList &args)
{
    return runOn(args, "erase", QStringLiteral("Erases the logger's recorded data."), true, [](CliDevice &d) {
        d.ctx.operation_ok = false;
        trovik::But_EraseData_Click(d.ctx);
        if (!d.prompts.errors.isEmpty())
            return fail(QStringLiteral("trovikctl erase: ") + oneLine(d.prompts.errors));
        if (d.prompts.messages.isEmpty())
            return fail(QStringLiteral("trovikctl erase: not erased."));
        out(oneLine(d.prompts.messages));
        return 0;
    });
}

int runClock(const QStringList &args)
{
    return runOn(args, "clock", QStringLiteral("Compares the logger's clock with the computer's (UTC)."), false,
                 [](CliDevice &d) {
        trovik::But_Check_Time_Click(d.ctx);
        if (d.prompts.messages.isEmpty())
            return fail(QStringLiteral("trovikctl clock: the logger did not report its clock."));
        for (const QString &line : d.prompts.messages.first().split(QStringLiteral("\r\n")))
            out(line);
        if (d.main.visible("Label_devicetime"))
            out(d.main.text("Label_devicetime"));
        return 0;
    });
}

int runTeach(const QStringList &args)
{
    return runOn(args, "teach", QStringLiteral("Starts the logger's GPS almanac acquisition (about 20 minutes outside)."),
                 true, [](CliDevice &d) {
        trovik::But_GPS_Click(d.ctx);
        if (d.prompts.messages.isEmpty())
            return fail(QStringLiteral("trovikctl teach: not started."));
        out(oneLine(d.prompts.messages));
        return 0;
    });
}

Registration regErase({"erase", "erase the recorded data (asks unless --yes)", &runErase});
Registration regClock({"clock", "compare the device clock with the computer clock", &runClock});
Registration regTeach({"teach", "start the GPS almanac acquisition", &runTeach});

} // namespace
