#pragma once
#include "retrieval/exportformats.h"
#include "retrieval/exportoptions.h"

#include <QString>

namespace trovik {

class Track;

// Writes every record of the track into `path` in the format its name's ending
// chooses (the format table; anything unknown is CSV), decoded with `options`.
// The file is replaced whole, and only when everything was written. False with
// a message that names the file.
bool exportTrack(const Track &track, const QString &path, const ExportOptions &options,
                 QString &error);

} // namespace trovik
