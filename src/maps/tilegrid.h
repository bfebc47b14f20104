#pragma once
#include <QHashFunctions>
#include <QRectF>

namespace trovik {

// One tile of the Web-Mercator grid: zoom z has 2^z by 2^z tiles, x east from
// 180° W, y south from 85.05° N (the "XYZ" numbering tile servers use).
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey &o) const { return z == o.z && x == o.x && y == o.y; }
    bool operator!=(const TileKey &o) const { return !(*this == o); }
};
inline size_t qHash(const TileKey &k, size_t seed = 0) { return qHashMulti(seed, k.z, k.x, k.y); }

namespace tilegrid {

constexpr int kTilePixels = 256;
constexpr int kMaxZoom = 22;
// The latitude where the square grid ends.
constexpr double kMaxLatitude = 85.0511287798066;

// Tile coordinates with their fraction (x may run past the grid's edge: a
// longitude past 180 counts on).
double tileX(double lon, int z);
double tileY(double lat, int z);
double lonOf(double tileX, int z);
double latOf(double tileY, int z);

// The zoom whose tiles show about kTilePixels wide for a view that has
// `pixelsPerDegree` pixels for a degree of longitude; 0..kMaxZoom.
int zoomFor(double pixelsPerDegree);

// The key a tile server knows for a column that ran past the grid's edge.
TileKey wrapped(TileKey key);

// Whether the tile touches a box of longitudes (x) and latitudes (y) in
// degrees; an invalid box holds everything.
bool touches(const TileKey &key, const QRectF &lonLatBox);

} // namespace tilegrid
} // namespace trovik
