#pragma once
#include <QString>

#include <memory>

namespace trovik {

class TileSource;

// The map behind the track, as the window's map list and trovikctl's --map
// name it.
struct MapChoice {
    enum class Kind { None, OpenStreetMap, Address, File };
    Kind kind = Kind::None;
    QString address; // Kind::Address: the tile address template
    QString file;    // Kind::File: the MBTiles file

    // The words setup.cfg keeps for a kind ("none", "osm", "address", "file").
    static QString kindWord(Kind kind);
    static Kind kindOf(const QString &word);
    // trovikctl's --map SOURCE: "osm", an http(s) address template or a tile file.
    static MapChoice fromArgument(const QString &source);
};

// OpenStreetMap's standard tiles, as its tile usage policy asks them to be used.
inline constexpr const char *kOsmTemplate = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr const char *kOsmAttribution = "© OpenStreetMap contributors";

// Where the tile servers' tiles are kept: "tile-cache/" in the application folder.
QString tileCacheFolder(const QString &appFolder);

// The source for a choice; null for "No map" and, with one line in `error`,
// for a source that cannot be used.
std::unique_ptr<TileSource> openTileSource(const MapChoice &choice, const QString &appFolder, QString &error);

} // namespace trovik
