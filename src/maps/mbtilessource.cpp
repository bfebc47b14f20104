/*
 * Reads raster tiles from an MBTiles file, a SQLite database opened read-only through Qt SQL. open
 * checks the file and takes the zoom range, bounds and attribution from the metadata or from the
 * tiles. request then replaces a queue that readSome drains in slices of kSliceMs on the event
 * loop, emitting tileReady or tileAbsent for each tile and problem at most once per source.
 */
#include "maps/mbtilessource.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>
#include <memory>

namespace trovik {

namespace {
// Reading stops after this long and goes on at the next turn of the event loop.
constexpr int kSliceMs = 25;

// Turns an HTML attribution into one line: tags are removed, two entities are decoded and
// whitespace is collapsed, so "<a href=x>&copy; Foo &amp; Bar</a>" becomes "© Foo & Bar".
QString plainText(QString html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.remove(tags);
    html.replace(QLatin1String("&copy;"), QStringLiteral("©")).replace(QLatin1String("&amp;"), QStringLiteral("&"));
    return html.simplified();
}
} // namespace

MbTilesSource::~MbTilesSource()
{
    {
        // This handle has to go out of scope before removeDatabase, which otherwise warns that the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::unique_ptr<MbTilesSource> MbTilesSource::open(const QString &path, QString &error)
{
    const QString name = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        error = QStringLiteral("Cannot read the tile file %1: %2.")
                    .arg(name, info.exists() ? QStringLiteral("not a readable file") : QStringLiteral("no such file"));
        return nullptr;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        error = QStringLiteral("Cannot read tile files: Qt's SQLite driver is missing (package libqt6sql6-sqlite).");
        return nullptr;
    }
    static std::atomic<int> counter{0};
    std::unique_ptr<MbTilesSource> s(new MbTilesSource);
    s->m_path = path;
    // Qt SQL connection names are shared across the whole process; the counter gives each source
    // its own.
    s->m_connection = QStringLiteral("trovik-mbtiles-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s->m_connection);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(path);
    const auto wrong = [&](const QString &why) {
        error = QStringLiteral("%1 is no usable tile file (MBTiles): %2.").arg(name, why);
        return nullptr;
    };
    if (!db.open())
        return wrong(db.lastError().text());
    // SQLite reads the file at the first query: a file of another kind fails here.
    QSqlQuery q(db);
    // Fetching one row both shows that the file is SQLite with a tiles table and rejects a file
    // that holds no tiles.
    if (!q.exec(QStringLiteral("SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles LIMIT 1")))
        return wrong(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    if (!q.next())
        return wrong(QStringLiteral("it holds no tiles"));
    // The metadata table is optional in practice; what it lacks is read from the tiles.
    bool haveMin = false, haveMax = false;
    if (q.exec(QStringLiteral("SELECT name, value FROM metadata"))) {
        while (q.next()) {
            // Metadata names are trimmed and compared in lower case; names not handled below are
            // ignored.
            const QString key = q.value(0).toString().trimmed().toLower();
            const QString value = q.value(1).toString();
            bool ok = false;
            if (key == QLatin1String("attribution")) {
                s->m_attribution = plainText(value);
            } else if (key == QLatin1String("format")) {
                if (value.trimmed().compare(QLatin1String("pbf"), Qt::CaseInsensitive) == 0)
                    return wrong(QStringLiteral("it holds vector tiles (pbf), not pictures"));
            } else if (key == QLatin1String("minzoom")) {
                const int z = value.trimmed().toInt(&ok);
                // A zoom outside 0..kMaxZoom is ignored and left to the fallback below, which
                // reads the tiles themselves.
                if (ok && z >= 0 && z <= tilegrid::kMaxZoom) {
                    s->m_minZoom = z;
                    haveMin = true;
                }
            } else if (key == QLatin1String("maxzoom")) {
                const int z = value.trimmed().toInt(&ok);
                if (ok && z >= 0 && z <= tilegrid::kMaxZoom) {
                    s->m_maxZoom = z;
                    haveMax = true;
                }
            } else if (key == QLatin1String("bounds")) {
                const QStringList parts = value.split(QLatin1Char(','));
                double v[4];
                bool all = parts.size() == 4;
                for (int i = 0; all && i < 4; ++i)
                    v[i] = parts[i].trimmed().toDouble(&all);
                // west, south, east, north
                if (all && v[0] < v[2] && v[1] < v[3])
                    s->m_bounds = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
            }
        }
    }
    if (!haveMin || !haveMax) {
        // Only the ends the metadata lacked are taken from the tiles, clamped to the grid's zoom
        // range.
        if (!q.exec(QStringLiteral("SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles")) || !q.next())
            return wrong(q.lastError().text());
        if (!haveMin)
            s->m_minZoom = std::clamp(q.value(0).toInt(), 0, tilegrid::kMaxZoom);
        if (!haveMax)
            s->m_maxZoom = std::clamp(q.value(1).toInt(), 0, tilegrid::kMaxZoom);
    }
    // For example, metadata with minzoom 12 and maxzoom 8 ends here with "its zoom range 12 to 8
    // is empty".
    if (s->m_minZoom > s->m_maxZoom)
        return wrong(QStringLiteral("its zoom range %1 to %2 is empty").arg(s->m_minZoom).arg(s->m_maxZoom));
    if (s->m_attribution.isEmpty())
        s->m_attribution = QStringLiteral("Map: %1").arg(name);
    return s;
}

void MbTilesSource::request(const QList<TileKey> &tiles)
{
    // The new list replaces the queue, so tiles from an earlier frame that are not read yet are
    // dropped; m_scheduled keeps at most one readSome pending from here.
    m_queue = tiles;
    if (!m_scheduled && !m_queue.isEmpty()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &MbTilesSource::readSome);
    }
}

void MbTilesSource::readSome()
{
    // Cleared first, so a request made while this slice runs schedules another turn.
    m_scheduled = false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"));
    QElapsedTimer clock;
    clock.start();
    // Stops after about kSliceMs so the event loop keeps running; the tile in hand is always
    // finished.
    while (!m_queue.isEmpty() && clock.elapsed() < kSliceMs) {
        const TileKey key = m_queue.takeFirst();
        if (key.z < m_minZoom || key.z > m_maxZoom) {
            emit tileAbsent(key);
            continue;
        }
        // The file counts rows from the south (TMS), the grid from the north.
        q.bindValue(0, key.z);
        q.bindValue(1, key.x);
        // Example: at zoom 2, grid row 0 is file row 3.
        q.bindValue(2, (1 << key.z) - 1 - key.y);
        if (!q.exec()) {
            // Only the first read or decode error is reported; every failing tile still counts as
            // absent, so the layer does not ask for it again.
            if (!m_complained)
                emit problem(QStringLiteral("The tile file %1 is damaged: %2.")
                                 .arg(QFileInfo(m_path).fileName(), q.lastError().text()));
            m_complained = true;
            emit tileAbsent(key);
            continue;
        }
        if (!q.next()) {
            emit tileAbsent(key);
            continue;
        }
        QImage image;
        if (!image.loadFromData(q.value(0).toByteArray())) {
            if (!m_complained)
                emit problem(QStringLiteral("The tile file %1 is damaged: tile %2/%3/%4 is no picture.")
                                 .arg(QFileInfo(m_path).fileName())
                                 .arg(key.z)
                                 .arg(key.x)
                                 .arg(key.y));
            m_complained = true;
            emit tileAbsent(key);
            continue;
        }
        emit tileReady(key, image);
    }
    q.finish();
    // Tiles left in the queue are read at the next turn of the event loop.
    if (!m_queue.isEmpty()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &MbTilesSource::readSome);
    }
}

} // namespace trovik
