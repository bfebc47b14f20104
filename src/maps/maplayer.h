#pragma once
#include "maps/tilesource.h"

#include <QCache>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

class QPainter;

namespace trovik {

class TrackProjection;
struct PlanView;

// The map under a track's plan: the tiles of one source at the zoom that fits
// the view, stretched onto the plan's own projection (both keep longitudes
// and latitudes apart, so a tile is a rectangle there too; tall tiles are
// drawn in strips so that their latitudes land where the plan has them).
// Drawing never waits: tiles not at hand are asked for and drawn once they
// arrive (changed()); meanwhile a coarser tile at hand stands in. A tile that
// failed is asked for again after a pause that doubles each time.
class MapLayer : public QObject
{
    Q_OBJECT
public:
    explicit MapLayer(std::unique_ptr<TileSource> source, QObject *parent = nullptr);
    ~MapLayer() override;

    TileSource *source() const { return m_source.get(); }
    QString attribution() const { return m_source->attribution(); }

    // Draws the tiles under the view and asks for those missing.
    void draw(QPainter &p, const TrackProjection &plan, const PlanView &view);
    // The attribution in the bottom right corner of `size`.
    void drawAttribution(QPainter &p, const QSizeF &size) const;

    // Tiles the last frame needed and of those not drawn yet.
    int neededCount() const { return m_needed; }
    int missingCount() const { return m_missing; }
    // Tiles the last frame needed that the source can still deliver (not
    // absent); none left means the frame is as complete as it can be.
    int waitingCount() const { return m_waiting; }
    // Of those, tiles the source failed to give so far (asked for again later).
    int failingCount() const { return m_failing; }

    // The first pause after a failure; doubles to kMaxRetryMs.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kMaxRetryMs = 5 * 60 * 1000;

signals:
    void changed();
    void problem(const QString &line);

private:
    void arrived(TileKey key, const QImage &image);
    void failed(TileKey key);
    const QImage *standIn(TileKey key, QRectF &part) const;

    struct Failure {
        int count = 0;
        qint64 retryAt = 0; // m_clock ms
    };
    std::unique_ptr<TileSource> m_source;
    QCache<TileKey, QImage> m_tiles;
    QSet<TileKey> m_asked;
    QSet<TileKey> m_absent;
    QHash<TileKey, Failure> m_failures;
    QElapsedTimer m_clock;
    QTimer m_retry;
    int m_needed = 0;
    int m_missing = 0;
    int m_waiting = 0;
    int m_failing = 0;
};

} // namespace trovik
