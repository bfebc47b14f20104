/*
 * Appends timestamped lines to logfile.txt in the given folder, opening and closing the file for
 * every line; the enabled callback, when set, is asked before each write.
 */
#include "files/eventlog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace trovik {

EventLog::EventLog(QString folder, std::function<bool()> enabled)
    : m_folder(std::move(folder)), m_enabled(std::move(enabled))
{
}

QString EventLog::filePath() const
{
    return m_folder + QStringLiteral("logfile.txt");
}

QString EventLog::timestamp()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // The short time format of most locales drops the seconds; a log wants them.
    if (!timeFormat.contains(QLatin1Char('s'))) {
        static const QRegularExpression minutes(QStringLiteral("(mm?)"));
        // The seconds go after the minutes field: "h:mm AP" becomes "h:mm:ss AP".
        timeFormat.replace(minutes, QStringLiteral("\\1:ss"));
    }
    // The time-zone letter "t" is dropped and the double space it leaves is closed up.
    timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(now.time(), timeFormat.trimmed());
}

void EventLog::write_log(const QString &text) const
{
    // An empty callback counts as logging switched on.
    if (m_enabled && !m_enabled())
        return;
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = timestamp() + QStringLiteral(": ") + text + QStringLiteral("\r\n");
    // The file is opened without the text flag, so the CR LF goes out as written on every
    // platform, in the local 8-bit encoding.
    file.write(line.toLocal8Bit());
    file.close();
}

} // namespace trovik
