#pragma once
#include <QString>

#include <functional>

namespace trovik {

// logfile.txt in the application folder: one line per event, appended, never
// truncated. Every failure is ignored; the calling operation goes on.
class EventLog
{
public:
    EventLog(QString folder, std::function<bool()> enabled);

    void write_log(const QString &text) const;
    QString filePath() const;

    // Local date and time in the user's short formats, always with seconds.
    static QString timestamp();

private:
    QString m_folder;
    std::function<bool()> m_enabled;
};

} // namespace trovik
