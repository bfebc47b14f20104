#include "maps/maplayer.h"

#include "track/trackplan.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trovik {

namespace {
// Decoded tiles kept in memory (a 256-pixel tile takes 256 kB).
constexpr int kTilesInMemory = 300;
// A view that would need more tiles than this draws none (zoomed far out of
// a tile file's zoom range).
constexpr int kMaxTilesPerFrame = 400;
// How many zoom levels up a coarser tile may stand in for a missing one.
constexpr int kStandInLevels = 6;
} // namespace

// Each insert into m_tiles costs 1, so the QCache keeps up to kTilesInMemory images and drops the
// least recently used first.
MapLayer::MapLayer(std::unique_ptr<TileSource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_tiles(kTilesInMemory)
{
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MapLayer::changed);
    connect(m_source.get(), &TileSource::tileReady, this, &MapLayer::arrived);
    connect(m_source.get(), &TileSource::tileFailed, this, &MapLayer::failed);
    // A tile the source cannot have is never asked for again, because draw skips keys in m_absent.
    connect(m_source.get(), &TileSource::tileAbsent, this, [this](TileKey key) {
        m_asked.remove(key);
        m_absent.insert(key);
        emit changed();
    });
    connect(m_source.get(), &TileSource::problem, this, &MapLayer::problem);
}

MapLayer::~MapLayer() = default;

void MapLayer::arrived(TileKey key, const QImage &image)
{
    m_asked.remove(key);
    m_failures.remove(key);
    // QCache owns the new image; premultiplied ARGB is the format QPainter draws fastest.
    m_tiles.insert(key, new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    emit changed();
}

void MapLayer::failed(TileKey key)
{
    m_asked.remove(key);
    Failure &f = m_failures[key];
    ++f.count;
    // The pause is kFirstRetryMs doubled for each earlier failure, capped at kMaxRetryMs: 1000,
    // 2000, 4000 ms and so on, while the tenth failure would get 512000 ms and is cut to 300000.
    // Capping the shift at 20 keeps it from overflowing.
    const qint64 pause = std::min<qint64>(qint64(kFirstRetryMs) << std::min(f.count - 1, 20), kMaxRetryMs);
    f.retryAt = m_clock.elapsed() + pause;
    qint64 next = f.retryAt;
    // One timer serves all failures: it is set for the earliest retryAt of any failing tile, or 0
    // ms when one is already due.
    for (const Failure &o : std::as_const(m_failures))
        next = std::min(next, o.retryAt);
    m_retry.start(int(std::max<qint64>(0, next - m_clock.elapsed())));
}

const QImage *MapLayer::standIn(TileKey key, QRectF &part) const
{
    // The ancestor d levels up holds this tile in a 2^d by 2^d block of its picture. Example: key
    // 10/5/3 with d = 1 and a 256-pixel image gives ancestor 9/2/1 and part (128, 128, 128, 128),
    // its lower right quarter.
    for (int d = 1; d <= kStandInLevels && key.z - d >= 0; ++d) {
        const TileKey up{key.z - d, key.x >> d, key.y >> d};
        if (const QImage *img = m_tiles.object(up)) {
            const double w = double(img->width()) / (1 << d), h = double(img->height()) / (1 << d);
            part = QRectF((key.x - (up.x << d)) * w, (key.y - (up.y << d)) * h, w, h);
            return img;
        }
    }
    return nullptr;
}

void MapLayer::draw(QPainter &p, const TrackProjection &plan, const PlanView &view)
{
    m_needed = m_missing = m_waiting = m_failing = 0;
    const QSizeF size = view.viewport;
    if (plan.size() == 0 || size.isEmpty())
        return;
    const QPointF nw = plan.unproject(view.toPlan(QPointF(0, 0)).x(), view.toPlan(QPointF(0, 0)).y());
    const QPointF se = plan.unproject(view.toPlan(QPointF(size.width(), size.height())).x(),
                                      view.toPlan(QPointF(size.width(), size.height())).y());
    const double lonW = nw.x(), lonE = se.x(), latN = nw.y(), latS = se.y();
    // The negated tests also reject corners that came back as NaN.
    if (!(lonE > lonW) || !(latN > latS))
        return;
    const int z = std::clamp(tilegrid::zoomFor(size.width() / (lonE - lonW)), m_source->minZoom(),
                             m_source->maxZoom());
    const int n = 1 << z;
    // x is not clamped, so a view across the 180th meridian keeps columns outside 0..n-1; each key
    // goes through tilegrid::wrapped for lookup, while the raw x places the drawing. y is clamped
    // to the grid.
    const int x0 = int(std::floor(tilegrid::tileX(lonW, z))), x1 = int(std::floor(tilegrid::tileX(lonE, z)));
    const int y0 = std::clamp(int(std::floor(tilegrid::tileY(latN, z))), 0, n - 1);
    const int y1 = std::clamp(int(std::floor(tilegrid::tileY(latS, z))), 0, n - 1);
    // Multiplied in 64 bits: a 20 by 20 view (400 tiles) is drawn, a 21 by 20 view is not.
    if (qint64(x1 - x0 + 1) * (y1 - y0 + 1) > kMaxTilesPerFrame)
        return;
    // Nearest the middle first: those are asked for first.
    const double cx = (tilegrid::tileX(lonW, z) + tilegrid::tileX(lonE, z)) / 2;
    const double cy = (tilegrid::tileY(latN, z) + tilegrid::tileY(latS, z)) / 2;
    std::vector<TileKey> keys;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            keys.push_back({z, x, y});
    std::sort(keys.begin(), keys.end(), [cx, cy](const TileKey &a, const TileKey &b) {
        return std::hypot(a.x + 0.5 - cx, a.y + 0.5 - cy) < std::hypot(b.x + 0.5 - cx, b.y + 0.5 - cy);
    });
    // The plan is linear in longitude and in latitude; taken from its own
    // inverse, so that longitudes past the 180th meridian need no wrapping.
    const QPointF origin = plan.unproject(0, 0);
    const QPointF unit = plan.unproject(1, 1);
    const auto planX = [&](double lon) { return (lon - origin.x()) / (unit.x() - origin.x()); };
    const auto planY = [&](double lat) { return (lat - origin.y()) / (unit.y() - origin.y()); };
    // Tiles far taller than wide on the plan are drawn in strips.
    const int strips = z < 5 ? 32 : z < 10 ? 8 : 1;
    const qint64 now = m_clock.elapsed();
    QList<TileKey> want;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TileKey &raw : keys) {
        const TileKey key = tilegrid::wrapped(raw);
        if (!tilegrid::touches(key, m_source->bounds()))
            continue;
        ++m_needed;
        QRectF part;
        const QImage *img = m_tiles.object(key);
        if (img) {
            part = QRectF(img->rect());
        } else {
            ++m_missing;
            if (!m_absent.contains(key)) {
                ++m_waiting;
                const auto f = m_failures.constFind(key);
                m_failing += f != m_failures.cend();
                // A failing tile is asked for again only once its retryAt has passed; a missing
                // tile without a failure goes into want on each frame it is missing.
                if (f == m_failures.cend() || f->retryAt <= now) {
                    want.append(key);
                    m_asked.insert(key);
                }
            }
            img = standIn(key, part);
            if (!img)
                continue;
        }
        const double left = view.toPixel(planX(tilegrid::lonOf(raw.x, z)), 0).x();
        const double right = view.toPixel(planX(tilegrid::lonOf(raw.x + 1, z)), 0).x();
        for (int i = 0; i < strips; ++i) {
            const double ta = raw.y + double(i) / strips, tb = raw.y + double(i + 1) / strips;
            const double top = view.toPixel(0, planY(tilegrid::latOf(ta, z))).y();
            const double bottom = view.toPixel(0, planY(tilegrid::latOf(tb, z))).y();
            if (bottom < 0 || top > size.height())
                continue;
            // Each strip takes an equal slice of the picture's rows and places it between the plan
            // latitudes of the matching fraction of the tile row, so the stretch within a strip is
            // linear.
            const QRectF source(part.x(), part.y() + part.height() * i / strips, part.width(), part.height() / strips);
            p.drawImage(QRectF(QPointF(left, top), QPointF(right, bottom)), *img, source);
        }
    }
    p.restore();
    // The wrapped copies of a view across the 180th meridian name a tile twice.
    want.erase(std::unique(want.begin(), want.end()), want.end());
    m_source->request(want);
}

void MapLayer::drawAttribution(QPainter &p, const QSizeF &size) const
{
    const QString text = m_source->attribution();
    if (text.isEmpty())
        return;
    p.save();
    QFont f = QGuiApplication::font();
    f.setPixelSize(11);
    p.setFont(f);
    const QFontMetricsF fm(f);
    // The box is the text's width plus 8 pixels and its height plus 2, flush with the bottom right
    // corner on mostly opaque white.
    const QSizeF box(fm.horizontalAdvance(text) + 8, fm.height() + 2);
    const QRectF r(QPointF(size.width() - box.width(), size.height() - box.height()), box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRect(r);
    p.setPen(QColor(40, 40, 40));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

} // namespace trovik
