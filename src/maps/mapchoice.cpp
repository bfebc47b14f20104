/*
 * Converts between map choices and the words setup.cfg and the command line use for them, and
 * opens the tile source for a choice. One table of kind words serves both directions of the
 * conversion.
 */
#include "maps/mapchoice.h"

#include "maps/mbtilessource.h"
#include "maps/onlinetilesource.h"

#include <QUrl>

namespace trovik {

namespace {
struct KindWord {
    MapChoice::Kind kind;
    const char *word;
};
const KindWord kKindWords[] = {
    {MapChoice::Kind::None, "none"},
    {MapChoice::Kind::OpenStreetMap, "osm"},
    {MapChoice::Kind::Address, "address"},
    {MapChoice::Kind::File, "file"},
};
} // namespace

// A kind missing from the table falls back to "none".
QString MapChoice::kindWord(Kind kind)
{
    for (const KindWord &k : kKindWords)
        if (k.kind == kind)
            return QLatin1String(k.word);
    return QStringLiteral("none");
}

MapChoice::Kind MapChoice::kindOf(const QString &word)
{
    // Matching trims the word and ignores case, so " OSM " gives OpenStreetMap; an unknown word
    // gives None.
    for (const KindWord &k : kKindWords)
        if (word.trimmed().compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0)
            return k.kind;
    return Kind::None;
}

MapChoice MapChoice::fromArgument(const QString &source)
{
    MapChoice c;
    if (source.compare(QLatin1String("osm"), Qt::CaseInsensitive) == 0) {
        c.kind = Kind::OpenStreetMap;
    } else if (source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
               || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        c.kind = Kind::Address;
        c.address = source;
    } else {
        c.kind = Kind::File;
        c.file = source;
    }
    return c;
}

QString tileCacheFolder(const QString &appFolder)
{
    return appFolder + QStringLiteral("tile-cache/");
}

std::unique_ptr<TileSource> openTileSource(const MapChoice &choice, const QString &appFolder, QString &error)
{
    // Cleared first, so error is non-empty only when this call failed.
    error.clear();
    switch (choice.kind) {
    case MapChoice::Kind::None:
        return nullptr;
    case MapChoice::Kind::File:
        return MbTilesSource::open(choice.file, error);
    case MapChoice::Kind::OpenStreetMap:
        return std::make_unique<OnlineTileSource>(QLatin1String(kOsmTemplate), QString::fromUtf8(kOsmAttribution), 19,
                                                  tileCacheFolder(appFolder));
    case MapChoice::Kind::Address: {
        error = OnlineTileSource::templateProblem(choice.address);
        if (!error.isEmpty())
            return nullptr;
        const QString host = QUrl(QString(choice.address).replace(QLatin1String("{s}"), QLatin1String("a"))).host();
        return std::make_unique<OnlineTileSource>(choice.address, QStringLiteral("Map tiles: %1").arg(host), 19,
                                                  tileCacheFolder(appFolder));
    }
    }
    return nullptr;
}

} // namespace trovik
