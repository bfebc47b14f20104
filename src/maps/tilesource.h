#pragma once
#include "maps/tilegrid.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

namespace trovik {

// Where map tiles come from. The layer asks for the tiles its view needs
// (request()); each answer arrives later as a signal, never inside the call,
// so a slow source cannot hold up a frame.
class TileSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The credit the source asks to be shown with its tiles.
    virtual QString attribution() const = 0;
    virtual int minZoom() const { return 0; }
    virtual int maxZoom() const { return 19; }
    // Longitudes (x) and latitudes (y) in degrees the source has tiles for;
    // invalid: the whole world.
    virtual QRectF bounds() const { return {}; }

    // The tiles the view needs now, the most wanted first (keys within the
    // grid). Tiles asked for earlier and not listed again are no longer
    // wanted: what has not started yet is dropped.
    virtual void request(const QList<TileKey> &tiles) = 0;

signals:
    void tileReady(trovik::TileKey key, const QImage &image);
    // Could not be had this time; worth asking again later.
    void tileFailed(trovik::TileKey key);
    // The source has no such tile (a tile file that does not cover it).
    void tileAbsent(trovik::TileKey key);
    // Something the user should know, in one line.
    void problem(const QString &line);
};

} // namespace trovik

Q_DECLARE_METATYPE(trovik::TileKey)
