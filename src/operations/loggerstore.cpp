/*
 * Locates a logger's page store from block A and decides what a finished download leaves in that
 * store.
 */
#include "operations/loggerstore.h"

#include "retrieval/downloadplan.h"

namespace trovik {

DownloadStore loggerStore(const QString &appFolder, const SettingsImage::Block &a)
{
    // The store is keyed by the serial and "a[1].a[2]"; for example, 3 and 1 give "3.1".
    return DownloadStore(appFolder, blockSerial(a), QString::number(a[1]) + QLatin1Char('.') + QString::number(a[2]));
}

void clearLoggerStore(const QString &appFolder, const SettingsImage::Block &a,
                      const std::function<void(const QString &)> &log)
{
    QString error;
    if (!loggerStore(appFolder, a).clear(&error))
        log(QStringLiteral("Stored pages of logger %1 could not be removed: %2").arg(blockSerial(a)).arg(error));
}

std::optional<StoredPages> pagesToStore(const StoredPages &stored, const StoredPages &pagesRead, bool whole,
                                        int memoryPages)
{
    // A partial run that read fewer pages than are stored, and agrees with them, leaves the store
    // alone, so a short read cannot shrink a longer history.
    if (!whole && stored.pageCount() > pagesRead.pageCount() && stored.agreesWith(pagesRead))
        return std::nullopt;
    StoredPages next = pagesRead.trimmed();
    // With memoryPages 100 and 120 pages read, the data is cut to 100 × pageBytes. A value of 0
    // means no limit.
    if (memoryPages > 0 && next.pageCount() > memoryPages)
        next.data.truncate(qsizetype(memoryPages) * next.pageBytes());
    // Identical data means there is nothing to write.
    if (next.data == stored.data)
        return std::nullopt;
    return next;
}

} // namespace trovik
