/*
 * Turns the state and counts of a Read Data run into the texts shown in the progress window, the
 * end message and the event log. Each function only formats its arguments. The download engine's
 * event picks the status line, and the check settings decide whether any check lines appear.
 */
#include "operations/readdatastatus.h"

#include <cmath>

namespace trovik {

QString readDataErrorText()
{
    return QStringLiteral("Error Reading Data.\r\n\r\nTry again with different settings.");
}

QString readEndedEarlyText(bool fileWritten, qint64 datapoints, const QString &fileName)
{
    return fileWritten
               ? QStringLiteral("The read ended early: %1 datapoints were kept in %2.").arg(datapoints).arg(fileName)
               : QStringLiteral("The read ended early: no file was written.");
}

// Each engine event maps to a fixed line. Only PageStarted and Retry carry the page number, and
// Retry also carries the try count: page 7 on try 2 gives "Repeating read page 7 - try 2".
QString readDataStatusText(DownloadEngine::Event event, int page, int tries, bool readError)
{
    using E = DownloadEngine::Event;
    switch (event) {
    case E::RaisingSpeed: return QStringLiteral("Attempting to increase transfer speed");
    case E::SpeedRaised: return QStringLiteral("Speed increased successfully");
    case E::SpeedRaiseFailed: return QStringLiteral("Speed increase failed");
    case E::PageStarted: return QStringLiteral("Reading page ") + QString::number(page);
    case E::PageReplyRejected: return QStringLiteral("Page Read Error");
    case E::Retry: return QStringLiteral("Repeating read page %1 - try %2").arg(page).arg(tries);
    case E::MemoryChanged: return QStringLiteral("Memory changed since the last download: reading all pages");
    case E::PageDone: return readError ? QStringLiteral("Error reading data") : QString();
    }
    // Reached only for a value outside the listed events.
    return QString();
}

QString transferRateText(double bytesPerSecond)
{
    // The negated comparison sends NaN, zero and negative rates alike to "-".
    if (!(bytesPerSecond > 0))
        return QStringLiteral("-");
    if (bytesPerSecond < 1000)
        return QStringLiteral("%1 B/s").arg(std::lround(bytesPerSecond));
    // From 1000 B/s on, the unit is kB with one decimal: 11234 bytes per second shows as "11.2
    // kB/s".
    return QStringLiteral("%1 kB/s").arg(bytesPerSecond / 1000.0, 0, 'f', 1);
}

QString durationText(double seconds)
{
    if (seconds < 0 || !std::isfinite(seconds))
        return QStringLiteral("-");
    // Rounded to whole seconds first: 3723.4 s becomes 3723, which is 1 hour, 2 minutes and 3
    // seconds, so "1:02:03". Below an hour the minutes are not padded, so 65 s gives "1:05".
    const long s = std::lround(seconds);
    const auto two = [](long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s >= 3600)
        return QString::number(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 60) + QLatin1Char(':') + two(s % 60);
}

QString stoppedReadText()
{
    return QStringLiteral("The read was stopped before the end of the memory: later records are not in the file.");
}

QString stoppedReadLogLine(qint64 datapoints)
{
    return QStringLiteral("Read data to file stopped by the user: %1 datapoints read").arg(datapoints);
}

QStringList flaggedFixesLines(const DataCheckSettings &checks, const CheckCounts &counts)
{
    // With no check on, there are no lines at all, not even a zero count.
    if (!checks.any())
        return {};
    return QStringList{QStringLiteral("Flagged fixes (kept in the file): %1").arg(counts.flagged)}
           + counts.textLines(checks);
}

QString pagesSourceText(int fromLogger, int fromStore)
{
    // The total is the sum of both sources.
    return QStringLiteral("%1 of %2 pages read from the logger, %3 from this computer")
        .arg(fromLogger)
        .arg(fromLogger + fromStore)
        .arg(fromStore);
}

} // namespace trovik
