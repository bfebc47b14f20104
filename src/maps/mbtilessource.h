#pragma once
#include "maps/tilesource.h"

#include <QSqlDatabase>

namespace trovik {

// A tile file (MBTiles: SQLite with a `tiles` table in TMS row order and a
// `metadata` table). Read-only; the tiles asked for are read a few at a time
// from the event loop, so drawing the track never waits for them.
class MbTilesSource : public TileSource
{
    Q_OBJECT
public:
    ~MbTilesSource() override;

    // Null with one line saying what is wrong with the file.
    static std::unique_ptr<MbTilesSource> open(const QString &path, QString &error);

    QString attribution() const override { return m_attribution; }
    int minZoom() const override { return m_minZoom; }
    int maxZoom() const override { return m_maxZoom; }
    QRectF bounds() const override { return m_bounds; }
    void request(const QList<TileKey> &tiles) override;

private:
    MbTilesSource() = default;
    void readSome();

    QString m_path;
    QString m_connection;
    QString m_attribution;
    int m_minZoom = 0;
    int m_maxZoom = 19;
    QRectF m_bounds;
    QList<TileKey> m_queue;
    bool m_scheduled = false;
    bool m_complained = false;
};

} // namespace trovik
