#pragma once
#include "retrieval/downloadstore.h"
#include "settings/settingsimage.h"

#include <functional>
#include <optional>

namespace trovik {

// The page store of a logger: its serial number and hardware version as
// block A holds them after connecting.
DownloadStore loggerStore(const QString &appFolder, const SettingsImage::Block &blockA);
// After the logger confirmed an erase: what was stored of it is gone from the
// logger too, so the store goes (`log` gets a line when it cannot).
void clearLoggerStore(const QString &appFolder, const SettingsImage::Block &blockA,
                      const std::function<void(const QString &)> &log);

// What the store keeps after a run that went through `pagesRead` (`whole`:
// the run read all it was asked for and wrote its file): those pages, never
// more than the logger's memory holds. Nothing, to leave the store as it is,
// when a shorter run agrees with it or nothing is new.
std::optional<StoredPages> pagesToStore(const StoredPages &stored, const StoredPages &pagesRead, bool whole,
                                        int memoryPages);

} // namespace trovik
