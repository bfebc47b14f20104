#pragma once
#include "retrieval/exportformats.h"
#include "retrieval/exportoptions.h"
#include "track/datachecks.h"

#include <QString>

namespace trovik {

class Track;

// Writes every record of the track into `path` in the format its name's ending
// chooses (the format table; anything unknown is CSV), decoded with `options`.
// The file is replaced whole, and only when everything was written. False with
// a message that names the file.
// `checks` mark the fixes of Movebank CSV and GeoJSON (off: today's files).
bool exportTrack(const Track &track, const QString &path, const ExportOptions &options,
                 QString &error, const DataCheckSettings &checks = DataCheckSettings::none());

} // namespace trovik
