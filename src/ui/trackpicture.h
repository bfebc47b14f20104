#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace trovik {

class MapLayer;
class Track;
class TrackPlanView;

// The plan of Track View as a picture: the same widget draws it, so the
// picture and the window agree.
QImage planPicture(TrackPlanView &plan);

// A track's whole plan in a picture of `size`, over `map` where given. The
// map's tiles are waited for (the event loop runs meanwhile) until every tile
// the picture needs is there, the source has none for it, or `timeoutMs`
// has passed; `missingTiles` then counts those not drawn.
QImage trackPicture(const Track &track, QSize size, MapLayer *map, int timeoutMs, int *missingTiles = nullptr);

// Writes a PNG whole (QSaveFile): false with one line in `error`.
bool savePng(const QImage &image, const QString &path, QString &error);

} // namespace trovik
