/*
 * Converts between degrees and fractional Web-Mercator tile coordinates, picks a zoom for a view's
 * scale, wraps columns and tests a tile against a box.
 */
#include "maps/tilegrid.h"

#include <algorithm>
#include <cmath>

namespace trovik::tilegrid {

double tileX(double lon, int z)
{
    return (lon + 180.0) / 360.0 * std::ldexp(1.0, z);
}

double tileY(double lat, int z)
{
    // The clamp keeps tan() finite near the poles; latitude 0 gives n / 2, the grid's middle row.
    const double phi = std::clamp(lat, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
    // At the grid's edges rounding could leave it by a hair.
    const double n = std::ldexp(1.0, z);
    return std::clamp((1.0 - std::asinh(std::tan(phi)) / M_PI) / 2.0 * n, 0.0, n);
}

double lonOf(double x, int z)
{
    return x / std::ldexp(1.0, z) * 360.0 - 180.0;
}

double latOf(double y, int z)
{
    return std::atan(std::sinh(M_PI * (1.0 - 2.0 * y / std::ldexp(1.0, z)))) * 180.0 / M_PI;
}

int zoomFor(double pixelsPerDegree)
{
    // Zero, negative and NaN scales give zoom 0.
    if (!(pixelsPerDegree > 0))
        return 0;
    const double z = std::log2(pixelsPerDegree * 360.0 / kTilePixels);
    return std::clamp(int(std::lround(z)), 0, kMaxZoom);
}

TileKey wrapped(TileKey key)
{
    const int n = 1 << key.z;
    // Example: z 2 and x -1 give ((-1 % 4) + 4) % 4 = 3.
    key.x = ((key.x % n) + n) % n;
    return key;
}

bool touches(const TileKey &key, const QRectF &box)
{
    if (!box.isValid())
        return true;
    const double west = lonOf(key.x, key.z), east = lonOf(key.x + 1, key.z);
    const double north = latOf(key.y, key.z), south = latOf(key.y + 1, key.z);
    return east > box.left() && west < box.right() && north > box.top() && south < box.bottom();
}

} // namespace trovik::tilegrid
