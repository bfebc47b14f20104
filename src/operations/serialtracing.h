#pragma once
#include "serialtrace.h"
#include "settings/settingsimage.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace trovik {

class TraceRecorder;
class Transport;

// Records the serial exchange for support. The window keeps a new file per
// connection in the traces folder (oldest removed beyond 20 files or 50 MB);
// the command line puts all of one command into the file it names. Either way
// the transport is wrapped beneath the link, which goes on as before.
class SerialTracing
{
public:
    static constexpr int kMaxFiles = 20;
    static constexpr qint64 kMaxBytes = 50LL * 1024 * 1024;

    explicit SerialTracing(QString program);
    ~SerialTracing();

    // A new file per connection in `folder`.
    void recordInFolder(const QString &folder);
    // Every connection of this run into `path`, the port and the command line
    // in its header.
    bool recordToFile(const QString &path, const QString &port, const QString &command, QString *error,
                      const QList<QPair<QString, QString>> &extraHeader = {});
    void stop();
    bool active() const { return m_mode != Mode::Off; }

    // The transport for a connection, recording when active (null stays null).
    std::unique_ptr<Transport> wrap(std::unique_ptr<Transport> transport);

    // The logger has said who it is: its identity goes into the header and a
    // file of the folder is named after its serial number.
    void identified(const SettingsImage &image);
    // A line about the run (what it did, how it ended) into the current trace.
    void note(SerialTrace::Kind kind, const QString &text);
    // The file now written; empty before the first connection.
    QString currentPath() const;

    static QString folderFor(const QString &appFolder) { return appFolder + QStringLiteral("traces/"); }
    // "<UTC date-time>_<who>.trace", `who` reduced to characters every file
    // system takes.
    static QString fileNameFor(const QDateTime &utc, const QString &who);
    // Removes the oldest traces of the folder beyond the limits; `keep` stays.
    static void rotate(const QString &folder, const QString &keep, int maxFiles = kMaxFiles,
                       qint64 maxBytes = kMaxBytes);
    static QString identityText(const SettingsImage &image);

private:
    enum class Mode { Off, Folder, File };
    Mode m_mode = Mode::Off;
    QString m_program;
    QString m_folder;
    std::shared_ptr<TraceRecorder> m_recorder;
};

} // namespace trovik
