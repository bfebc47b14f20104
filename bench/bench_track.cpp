// Opening a downloaded track of 1,000,000 records in "Track View": read the
// byte dump, build the track, lay out the window and draw its first frame
// offscreen. Then redraws of the plan at several zoom levels. Prints wall and
// processor time and the peak memory of the process (VmHWM).
// Target on the development machine: first frame within 1.5 s, at most 400 MB.
// Then the same with a map: from a tile file and from a warm tile cache, the
// time from opening the dump to the first frame with every map tile drawn.
// Target: within 2 s.
#include "operations/prompts.h"
#include "maps/maplayer.h"
#include "maps/onlinetilesource.h"
#include "retrieval/bytedump.h"
#include "track/track.h"
#include "ui/trackplanview.h"
#include "ui/trackview.h"

#include "benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <random>

using namespace trovik;

namespace {

constexpr int kRecords = 1000000;


// Peak resident memory of the process so far, in MB (Linux).
double peakMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// A long trip around the Alps, one fix every 10 s (long records), a battery
// reading every 97 records, "no position" now and then; written line by line,
// so making the file costs little memory.
bool writeDump(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 rng(3);
    std::normal_distribution<double> gauss(0, 1);
    double lat = 47.3769, lon = 8.5417, heading = 0.5, knots = 8, alt = 500;
    QByteArray chunk;
    for (int i = 0; i < kRecords; ++i) {
        const qint64 s = qint64(i) * 10;
        const qint64 day = s / 86400;
        quint8 r[kLongRecordBytes] = {};
        // 2024, month and day run on (the day stays in 1..28 for the bench).
        r[0] = quint8(0x90 | (1 + day / 28 % 12));
        r[1] = quint8(1 + day % 28);
        r[2] = quint8(s / 3600 % 24);
        r[3] = quint8(s / 60 % 60);
        r[4] = quint8(s % 60);
        if (i % 97 == 0 || i % 1009 == 0) {
            r[5] = 200;
            r[6] = 201;
            r[7] = 202;
            r[8] = i % 97 == 0 ? 'B' : 'N';
            r[9] = i % 97 == 0 ? 'V' : 'P';
            r[10] = quint8(180 + i % 40);
        } else {
            heading += gauss(rng) * 0.15;
            knots = std::clamp(knots + gauss(rng), 0.0, 60.0);
            const double km = knots * 1.852 * 10 / 3600;
            lat = std::clamp(lat + km * std::cos(heading) / 111.32, 44.0, 50.0);
            lon = std::clamp(lon + km * std::sin(heading) / (111.32 * std::cos(lat * M_PI / 180)), 4.0, 16.0);
            alt = std::clamp(alt + gauss(rng) * 4, 200.0, 3000.0);
            auto angle = [&r](int at, double v) {
                const int deg = int(v);
                const long frac = std::lround((v - deg) * 600000.0);
                r[at] = quint8(deg + frac / 600000);
                r[at + 1] = quint8(frac % 600000 / 10000);
                r[at + 2] = quint8(frac / 100 % 100);
                r[at + 3] = quint8(frac % 100);
            };
            angle(5, lat);
            angle(9, lon);
            const int a = int(alt / 2) + 32768;
            r[13] = quint8(a >> 8);
            r[14] = quint8(a);
            r[15] = quint8(8 + i % 20);
            r[16] = quint8((5 + i % 8) << 2);
            r[17] = quint8(15 + i % 20);
            r[18] = quint8(148 + i % 10);
            r[19] = quint8(std::lround(knots));
            r[20] = quint8(2 + i % 30);
            r[21] = quint8(30 + i % 10);
            r[22] = quint8(40 + i % 8);
        }
        for (int b = 0; b < kLongRecordBytes; ++b) {
            if (b)
                chunk += ' ';
            chunk += QByteArray::number(r[b]);
        }
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return f.error() == QFile::NoError;
}

// The dump read into a track, timed from before the reading.
struct Opening {
    explicit Opening(const QString &dump)
    {
        wall.start();
        cpu0 = bench::cpuSeconds();
        ok = Track::load(dump, false, false, track, error);
    }
    QElapsedTimer wall;
    double cpu0 = 0;
    Track track;
    QString error;
    bool ok = false;
};

// A map tile as a tile server sends one: a PNG of some 20 kB with roads,
// fields and text, so that decoding costs what it costs with real tiles.
QByteArray mapTile(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(236, 232, 222));
    QPainter p(&image);
    std::mt19937 rng(uint(z * 1000003 + x * 1009 + y));
    std::uniform_int_distribution<int> pos(0, 255);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor(200 + pos(rng) % 40, 220, 190 + pos(rng) % 40));
        p.setPen(Qt::NoPen);
        p.drawRect(pos(rng), pos(rng), 20 + pos(rng) / 3, 20 + pos(rng) / 3);
    }
    for (int i = 0; i < 25; ++i) {
        p.setPen(QPen(QColor(255, 255, 255), 1 + pos(rng) % 5));
        p.drawLine(pos(rng), pos(rng), pos(rng), pos(rng));
    }
    p.setPen(Qt::darkGray);
    p.drawText(20, 128, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The tiles of zooms 4..9 over the bench's region: the track's and the
// view's margins around it.
template <typename Each>
void forEachTile(Each each)
{
    for (int z = 4; z <= 9; ++z) {
        const int x0 = int(tilegrid::tileX(-6, z)), x1 = int(tilegrid::tileX(26, z));
        const int y0 = int(tilegrid::tileY(55, z)), y1 = int(tilegrid::tileY(39, z));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                each(z, x, y);
    }
}

bool writeTileFile(const QString &path)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("CREATE TABLE metadata (name text, value text)"))
             && q.exec(QStringLiteral("INSERT INTO metadata VALUES ('minzoom', '4'), ('maxzoom', '9'), "
                                      "('attribution', 'Bench tiles')"))
             && q.exec(QStringLiteral("CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                                      "tile_row integer, tile_data blob)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"));
        forEachTile([&](int z, int x, int y) {
            q.addBindValue(z);
            q.addBindValue(x);
            q.addBindValue((1 << z) - 1 - y);
            q.addBindValue(mapTile(z, x, y));
            ok = ok && q.exec();
        });
        ok = db.commit() && ok;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// Fills the tile cache of `appFolder` as a session with the server before would have.
void warmCache(const QString &appFolder, const QString &address)
{
    OnlineTileSource source(address, QString(), 19, tileCacheFolder(appFolder));
    forEachTile([&](int z, int x, int y) {
        QNetworkCacheMetaData meta;
        meta.setUrl(source.urlOf({z, x, y}));
        meta.setSaveToDisk(true);
        meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(7));
        if (QIODevice *out = source.cache()->prepare(meta)) {
            out->write(mapTile(z, x, y));
            source.cache()->insert(out);
        }
    });
}

// From opening the dump to the first frame with every tile of the map drawn.
void timeWithMap(QTextStream &out, const QString &dump, const QString &appFolder, const MapChoice &choice,
                 const char *what)
{
    bench::ScriptedPrompts prompts;
    Opening opening(dump);
    if (!opening.ok) {
        out << opening.error << Qt::endl;
        return;
    }
    const QElapsedTimer &wall = opening.wall;
    const double cpu0 = opening.cpu0;
    Track &track = opening.track;
    TrackView view(prompts, {}, appFolder);
    view.setMapPreferences(nullptr, appFolder);
    view.resize(1180, 720);
    if (!view.useMap(choice)) {
        out << "  " << what << ": map not usable" << Qt::endl;
        return;
    }
    view.setTrack(std::move(track));
    view.grab();
    const qint64 trackFrame = wall.elapsed();
    MapLayer *map = view.mapLayer();
    QEventLoop loop;
    QObject::connect(map, &MapLayer::changed, &loop, &QEventLoop::quit);
    int frames = 1;
    while (map->waitingCount() > 0 && wall.elapsed() < 20000) {
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        view.plan()->grab();
        ++frames;
    }
    out << "  " << what << ": track frame " << trackFrame << " ms, frame with its map " << wall.elapsed()
        << " ms wall, " << qRound((bench::cpuSeconds() - cpu0) * 1000) << " ms cpu (target <= 2000 ms); "
        << map->neededCount() << " tiles, " << map->missingCount() << " missing, " << frames << " frames"
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("million.bin"));
    if (!writeDump(dump)) {
        out << "cannot write " << dump << Qt::endl;
        return 1;
    }
    out << "bench_track: " << kRecords << " records, byte dump of "
        << QString::number(QFile(dump).size() / 1e6, 'f', 1) << " MB" << Qt::endl;
    const double peakBefore = peakMegabytes();

    bench::ScriptedPrompts prompts;
    Opening opening(dump);
    if (!opening.ok) {
        out << opening.error << Qt::endl;
        return 1;
    }
    const QElapsedTimer &wall = opening.wall;
    const double cpu0 = opening.cpu0;
    Track &track = opening.track;
    QString error;
    const qint64 loaded = wall.elapsed();
    const double cpuLoaded = bench::cpuSeconds() - cpu0;
    TrackView view(prompts, {}, dir.path());
    view.resize(1180, 720);
    view.setTrack(std::move(track));
    const QPixmap frame = view.grab();
    const qint64 first = wall.elapsed();
    const double cpuFirst = bench::cpuSeconds() - cpu0;
    const double peak = peakMegabytes();

    // Where the load's time goes: reading, parsing, building the track.
    double c = bench::cpuSeconds();
    auto lap = [&c] {
        const double now = bench::cpuSeconds();
        const int ms = qRound((now - c) * 1000);
        c = now;
        return ms;
    };
    QFile file(dump);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    const int readMs = lap();
    ByteDump parsed;
    int badLine = 0;
    ByteDump::parse(text, 0, parsed, badLine, error);
    const int parseMs = lap();
    const Track again = Track::fromRecords(RecordLayout::Long, false, false, std::move(parsed.bytes));
    const int buildMs = lap();

    out << "  read and decode the dump:   " << loaded << " ms wall, " << qRound(cpuLoaded * 1000) << " ms cpu"
        << Qt::endl;
    out << "    of which read " << readMs << " ms, parse " << parseMs << " ms, build " << buildMs
        << " ms cpu (measured again after the frame)" << Qt::endl;
    out << "  first frame of Track View:  " << first << " ms wall, " << qRound(cpuFirst * 1000)
        << " ms cpu (target <= 1500 ms)" << Qt::endl;
    out << "  peak memory (VmHWM):        " << qRound(peak) << " MB (target <= 400 MB; "
        << qRound(peakBefore) << " MB before opening)" << Qt::endl;
    out << "  positions " << view.track().points.size() << ", events " << view.track().events.size()
        << ", path vertices in the first frame " << view.plan()->lastVertexCount() << Qt::endl;

    // Redraws, as when the user zooms: the mean of ten frames per zoom level.
    TrackPlanView *plan = view.plan();
    const QPointF middle(plan->width() / 2.0, plan->height() / 2.0);
    for (double zoom : {1.0, 8.0, 64.0, 512.0}) {
        plan->fitToTrack();
        plan->zoomAt(middle, zoom);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            plan->grab();
        out << "  redraw at " << QString::number(zoom).rightJustified(4) << "x: "
            << QString::number(t.elapsed() / 10.0, 'f', 1) << " ms, " << plan->lastVertexCount() << " vertices"
            << Qt::endl;
    }

    // With a map behind the track.
    const QString appFolder = dir.path() + QStringLiteral("/app/");
    QDir().mkpath(appFolder);
    const QString tiles = dir.filePath(QStringLiteral("region.mbtiles"));
    if (!writeTileFile(tiles)) {
        out << "cannot write " << tiles << Qt::endl;
        return 1;
    }
    MapChoice tileFile;
    tileFile.kind = MapChoice::Kind::File;
    tileFile.file = tiles;
    timeWithMap(out, dump, appFolder, tileFile, "tile file ");
    // No server listens there: every tile must come from the cache.
    MapChoice cached;
    cached.kind = MapChoice::Kind::Address;
    cached.address = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    warmCache(appFolder, cached.address);
    timeWithMap(out, dump, appFolder, cached, "warm cache");
    return frame.isNull() ? 1 : 0;
}
