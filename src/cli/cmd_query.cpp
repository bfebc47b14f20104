// trovikctl query: identification, battery, memory use and clock of a logger.
#include "cli/clilink.h"
#include "cli/command.h"
#include "cli/commandline.h"

#include "device/clockcomparison.h"
#include "device/devicequeries.h"
#include "link/devicelink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace trovik;

namespace {

// Opens the link chosen by --port or --demo and runs DeviceQueries over it. The identity query
// comes first, then the voltage, memory and clock queries, and the port is closed before anything
// is printed. The clock fields kept in q.rdtm go through ClockComparison to give a UTC time. That
// time is cut to the hour when the logger's software is below 3.1. Everything is then printed as a
// JSON object or as labelled lines.
int runQuery(const QStringList &args)
{
    trovikctl::CommandLine p(args, QStringLiteral(
        "Asks the logger on --port PATH (or the virtual logger with --demo) for its identity "
        "(DID), battery voltage (VCC), memory use (MEM) and clock (RDTM) and prints them."));
    p.addOption({QStringLiteral("json"), QStringLiteral("Machine-readable output.")});
    p.requirePort();
    if (const auto done = p.parse())
        return *done;
    QString error, name;
    auto link = trovikctl::openLink(&error, &name);
    // openLink fills error and name; when no link comes back, the run ends with that message.
    if (!link)
        return trovikctl::fail(error);
    DeviceQueries q(*link);
    // If there is no valid identity answer, the run stops before any other query is sent.
    if (!q.Device_ID())
        return trovikctl::fail(QStringLiteral("no valid answer from a logger on %1").arg(name));
    const QString voltage = q.read_voltage();
    const QString memory = q.read_mem();
    const QString seconds = q.read_datetime();
    // The port is closed after the last query, so every value below comes from strings and fields
    // that were already read.
    link->closePort();
    // The clock's fields as a moment in UTC, to the hour for software that
    // keeps no minutes (empty when the fields name no moment).
    ClockComparison clock;
    clock.device = q.rdtm;
    // hoursOnly shortens the ISO text to "yyyy-MM-ddTHH'Z'", so minutes and seconds are never
    // shown for such software.
    clock.hoursOnly = versionBelow(q.softwareText(), "3.1");
    // If the clock gave no answer, deviceTime is never built; an invalid time then leaves
    // deviceIso empty.
    const QDateTime deviceTime = seconds.isEmpty() ? QDateTime() : clock.deviceTime();
    const QString deviceIso = !deviceTime.isValid() ? QString()
                              : clock.hoursOnly    ? deviceTime.toString(QStringLiteral("yyyy-MM-ddTHH'Z'"))
                                                   : deviceTime.toString(Qt::ISODate);

    if (p.isSet(QStringLiteral("json"))) {
        // JSON keeps unanswered values as empty strings rather than "no answer", and gives the
        // camera model as a JSON value instead of yes/no.
        const QJsonObject o{
            {QStringLiteral("port"), name},
            {QStringLiteral("hardware"), q.hardwareText()},
            {QStringLiteral("software"), q.softwareText()},
            {QStringLiteral("camera"), q.cameraModel()},
            {QStringLiteral("memory_mb"), q.memoryMegabytes()},
            {QStringLiteral("voltage"), voltage},
            {QStringLiteral("memory_used_percent"), memory},
            {QStringLiteral("memory_used_pages"), q.mem_used},
            {QStringLiteral("memory_total_pages"), q.mem_total},
            {QStringLiteral("device_seconds"), seconds},
            {QStringLiteral("device_time"), deviceIso},
        };
        trovikctl::out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)).trimmed());
        return 0;
    }
    // Turns an empty answer into the text "no answer" for the plain output.
    auto na = [](const QString &s) { return s.isEmpty() ? QStringLiteral("no answer") : s; };
    trovikctl::out(QStringLiteral("Port:           ") + name);
    trovikctl::out(QStringLiteral("Hardware:       ") + q.hardwareText());
    trovikctl::out(QStringLiteral("Software:       ") + q.softwareText());
    trovikctl::out(QStringLiteral("Camera model:   ") + (q.cameraModel() ? QStringLiteral("yes") : QStringLiteral("no")));
    trovikctl::out(QStringLiteral("Memory size:    %1 MB").arg(q.memoryMegabytes()));
    // A unit or page counts are added only when the logger gave an answer.
    trovikctl::out(QStringLiteral("Voltage:        ") + (voltage.isEmpty() ? na(voltage) : voltage + QStringLiteral(" V")));
    trovikctl::out(QStringLiteral("Memory used:    ")
                   + (memory.isEmpty() ? na(memory)
                                       : QStringLiteral("%1 % (%2 of %3 pages)").arg(memory).arg(q.mem_used).arg(q.mem_total)));
    trovikctl::out(QStringLiteral("Device seconds: ") + na(seconds));
    // The clock line appears only when the seconds were answered; an empty deviceIso then means
    // those fields named no real moment.
    if (!seconds.isEmpty())
        trovikctl::out(QStringLiteral("Device clock:   ")
                       + (deviceIso.isEmpty() ? QStringLiteral("not a valid time") : deviceIso));
    return 0;
}

trovikctl::Registration reg({"query", "identity, battery, memory use and clock of the logger", &runQuery});

} // namespace
