/*
 * Builds the texts the windows and the command line show for connecting, status, the clock check,
 * almanac acquisition and a lost port. Most functions return a fixed Notice. connectNotices()
 * turns a ConnectOutcome into the ordered list of notices to show. StatusShown carries what is
 * shown from one status read to the next.
 */
#include "operations/sessiontexts.h"

#include "common/textnum.h"

namespace trovik {

using Icon = Prompts::Icon;

Notice noPortNotice()
{
    return {QStringLiteral("Error, no COM ports present?"), QString(), Icon::None};
}

Notice portNotOpenedNotice(const QString &portError)
{
    // The system's error text is added after a blank line only when there is one, so an empty
    // `portError` leaves just the fixed sentence.
    QString text = QStringLiteral("Error, no COM ports present") + QStringLiteral(" or settings incorrect");
    if (!portError.isEmpty())
        text += QStringLiteral("\r\n\r\n") + portError;
    return {text, QString(), Icon::None};
}

Notice deviceInfoUnreadableNotice()
{
    return {QStringLiteral("Could not read device information. Disconnect and try again."), QStringLiteral("Error"),
            Icon::Error};
}

Notice failedToConnectNotice()
{
    return {QStringLiteral("Failed to connect"), QStringLiteral("Error"), Icon::Error};
}

Notice repairFailedNotice()
{
    return {QStringLiteral("Unbrick command not successfull."), QString(), Icon::None};
}

Notice unsupportedSoftwareNotice(const QString &updateUrl)
{
    return {QStringLiteral("Device version not supported by this Control Center.\r\n\r\n"
                           "Check for updates at ") + updateUrl +
                QStringLiteral("\r\n\r\nOption Write Settings disabled, other functionality not guaranteed."),
            QStringLiteral("Software Compatibility Issue"), Icon::Error};
}

QList<Notice> connectNotices(const ConnectOutcome &o, const QString &updateUrl)
{
    using K = ConnectOutcome::Kind;
    // Each failed kind returns here. NoPort shows only its own notice and Busy shows none. The
    // other failed kinds list their reason first and failedToConnectNotice() last.
    switch (o.kind) {
    case K::NoPort: return {noPortNotice()};
    case K::PortNotOpened: return {portNotOpenedNotice(o.portError), failedToConnectNotice()};
    case K::NoAnswer: return {failedToConnectNotice()};
    case K::SettingsUnreadable:
    case K::SettingsUntrusted: return {deviceInfoUnreadableNotice(), failedToConnectNotice()};
    case K::Busy: return {};
    case K::Connected: break;
    }
    // A connected outcome shows only warnings, and can show none, one or both. The repair notice
    // comes before the software notice.
    QList<Notice> notices;
    // The repair notice needs both flags: a repair that was never sent gives no notice.
    if (o.repairSent && !o.repairAnswered)
        notices << repairFailedNotice();
    if (!o.capabilities.writeSettings)
        notices << unsupportedSoftwareNotice(updateUrl);
    return notices;
}

QString statusLineText(const DeviceQueries::Status &status)
{
    if (!status.asked)
        return QString();
    // A negative megabyte count drops the size part, so with memory "12" the line ends in "12% "
    // with its trailing space.
    const QString size = status.memoryMB >= 0
        ? QStringLiteral("(") + QString::number(status.memoryMB) + QStringLiteral("MB)")
        : QString();
    return QStringLiteral("Voltage ") + status.voltage + QStringLiteral("V / Memory used ") + status.memory
           + QStringLiteral("% ") + size;
}

QString clockOutOfSyncText()
{
    return QStringLiteral("Device clock out of sync!");
}

void StatusShown::apply(const DeviceQueries::Status &status)
{
    // A read that asked nothing leaves the line, its text and the clock warning as they were.
    if (!status.asked)
        return;
    line = true;
    lineText = statusLineText(status);
    // Without a clock reading the earlier warning stays. apply() never sets `line` back to false.
    if (status.clockRead)
        clockWarning = status.clockOutOfSync;
}

QString clockCheckText(const ClockReading &r, bool fullClock)
{
    const UtcClockFields &u = r.computer;
    const RdtmFields &d = r.device;
    QString device;
    QString computer;
    // The short form has no seconds or minutes. The computer's side leads with its slot16 field
    // ("t"), and its year goes out 15 higher (2015 - 2000) than the field holds. The full form
    // prints both years as held.
    if (!fullClock) {
        computer = signedNumber(u.slot16) + "t, " + signedNumber(u.hour) + "h, " + signedNumber(u.day) + "d, "
                   + signedNumber(u.month) + "m, " + signedNumber(u.year + 2015 - 2000) + "a";
        device = signedNumber(d.hours) + "h, " + signedNumber(d.day) + "d, " + signedNumber(d.month) + "m, "
                 + signedNumber(d.years) + "a";
    } else {
        device = signedNumber(d.seconds) + "s, " + signedNumber(d.minutes) + "m, " + signedNumber(d.hours) + "h, "
                 + signedNumber(d.day) + "d, " + signedNumber(d.month) + "m, " + signedNumber(d.years) + "a";
        computer = signedNumber(u.second) + "s, " + signedNumber(u.minute) + "m, " + signedNumber(u.hour) + "h, "
                   + signedNumber(u.day) + "d, " + signedNumber(u.month) + "m, " + signedNumber(u.year) + "a";
    }
    // The device comes first, and each value list follows its colon with no space.
    return QStringLiteral("Device time:") + device + QStringLiteral("\r\nComputer time:") + computer;
}

Notice almanacQuestion()
{
    return {QStringLiteral("Are you sure you want to start GPS Almanach Acquisition?\r\n"
                           "The device will start GPS signal acquisition and will not respond for the next 20 "
                           "minutes.\r\n\r\n"
                           "Please take the device outside after you start this function."),
            QStringLiteral("GPS Activation"), Icon::Question};
}

Notice almanacStartedNotice()
{
    return {QStringLiteral("GPS aqcuisition enabled, please disconnect device."), QString(), Icon::None};
}

Notice portLostNotice(const QString &reason, const QString &outcome, const QString &again)
{
    // The parts are joined by blank lines. An empty reason or outcome is left out, but `again` is
    // always appended, even when empty.
    QString text = QStringLiteral("The logger was disconnected: its serial port went away.");
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n\r\n") + reason;
    if (!outcome.isEmpty())
        text += QStringLiteral("\r\n\r\n") + outcome;
    text += QStringLiteral("\r\n\r\n") + again;
    return {text, QStringLiteral("Error"), Icon::Error};
}

} // namespace trovik
