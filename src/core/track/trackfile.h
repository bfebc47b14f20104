#pragma once
#include "track/track.h"

#include <QByteArray>
#include <QString>

namespace trovik {

// Reads every file this program writes back into a Track: the byte dump, CSV,
// the text table (with its device events), GPX, KML, GeoJSON and Movebank CSV. The reader is
// chosen by what the file holds, the name's ending deciding only where the
// content would fit more than one. Values from the text formats become
// records of the logger's own layout again (long when the file carries
// speeds, else short, the speed then worked out from the positions), so the
// track window, its table and its exports treat them as a download.
class TrackFile
{
public:
    enum class Kind { None, ByteDump, Csv, Txt, Gpx, Kml, GeoJson, Movebank };

    // What the start of a file (its first few kilobytes) says it is.
    static Kind sniff(const QByteArray &head, const QString &fileName);
    static const char *kindName(Kind kind);

    // False with one line naming the file and what is wrong with it.
    static bool load(const QString &path, Track &out, QString &error);
    static bool parse(const QByteArray &bytes, const QString &fileName, Track &out, QString &error);
};

} // namespace trovik
