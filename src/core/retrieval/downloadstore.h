#pragma once
#include "retrieval/storedpages.h"

#include <QString>

namespace trovik {

// What the last downloads of one logger read, kept in the application folder
// as archive/<serial>/hw<hardware version>.pages, so that a later download can
// take the pages it already has from here. One file per serial number (saving
// for one hardware version removes the file of another), never more pages than
// the logger's memory. Replaced whole on every save: a process killed while
// saving leaves the old file or the new one. A file that does not check out
// (cut off, changed, another logger's) is never used.
class DownloadStore
{
public:
    DownloadStore(const QString &appFolder, int serial, const QString &hardware);

    enum class Loaded {
        Nothing,  // no store for this logger
        Pages,    // `pages` holds the stored pages
        Damaged,  // there is a file, but it does not check out (`why`)
    };
    Loaded load(StoredPages &pages, QString *why = nullptr) const;
    // False with the reason when the file could not be replaced.
    bool save(const StoredPages &pages, QString *error = nullptr) const;
    // After an erase: the logger holds nothing of what was stored.
    bool clear(QString *error = nullptr) const;

    QString path() const;
    QString folder() const;

    // The file's bytes for these pages; what load() reads back.
    QByteArray encode(const StoredPages &pages) const;
    Loaded decode(const QByteArray &bytes, StoredPages &pages, QString *why) const;

    // No logger has more pages than the four hex digits of "MEM" can count.
    static constexpr int kMaxPages = 0x10000;

private:
    QString m_appFolder;
    int m_serial;
    QByteArray m_hardware;
};

} // namespace trovik
