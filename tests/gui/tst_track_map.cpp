// The map behind Track View's plan: tiles from a tile file the test makes and
// from a tile server of its own on 127.0.0.1, drawn under the track; the disk
// cache, the second try after a failure, two requests at a time, the
// attribution, damaged tile files, the choice kept in setup.cfg and "Save
// Picture...".
#include "fakes/loggertrack.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/tileserver.h"

#include "files/appfolder.h"
#include "operations/preferences.h"
#include "maps/maplayer.h"
#include "maps/onlinetilesource.h"
#include "track/track.h"
#include "ui/trackpicture.h"
#include "ui/trackplanview.h"
#include "ui/trackview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace trovik;

namespace {

// Pixels in any of the plan's track colours.
int trackPixels(const QImage &image)
{
    int n = test::pixelsOf(image, TrackPlanView::unknownSpeedColor());
    for (int c = 0; c < 6; ++c)
        n += test::pixelsOf(image, TrackPlanView::speedColor(c));
    return n;
}

QImage picture(TrackView &w) { return planPicture(*w.plan()); }

// A plan at least a fifth covered by test tiles.
bool mapShows(TrackView &w)
{
    const QImage image = picture(w);
    return test::tilePixels(image) > image.width() * image.height() / 5;
}

// ... with every tile the view needs drawn.
bool mapComplete(TrackView &w)
{
    return mapShows(w) && w.mapLayer()->missingCount() == 0;
}

MapChoice fileChoice(const QString &path)
{
    MapChoice c;
    c.kind = MapChoice::Kind::File;
    c.file = path;
    return c;
}

MapChoice addressChoice(const QString &address)
{
    MapChoice c;
    c.kind = MapChoice::Kind::Address;
    c.address = address;
    return c;
}

} // namespace

class TestTrackMap : public QObject
{
    Q_OBJECT
    Track m_track = test::loggerTrack();
    QRectF m_box; // longitudes and latitudes of the track with as much again around it
    test::ScriptedPrompts m_prompts;

    std::unique_ptr<TrackView> window(Preferences *prefs = nullptr)
    {
        auto w = std::make_unique<TrackView>(m_prompts, nullptr, appFolderPath());
        w->setMapPreferences(prefs, appFolderPath());
        w->setTrack(m_track);
        w->resize(1000, 700);
        w->show();
        return w;
    }
    QString tileFile()
    {
        const QString path = test::testOutputDir() + "/test.mbtiles";
        QFile::remove(path);
        QString why;
        [&] { QVERIFY2(test::writeTileFile(path, m_box, 8, 12, &why), qPrintable(why)); }();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_track.points.size() > 100);
        double w = 180, e = -180, s = 90, n = -90;
        for (const TrackPoint &p : m_track.points) {
            w = std::min(w, p.lon), e = std::max(e, p.lon), s = std::min(s, p.lat), n = std::max(n, p.lat);
        }
        const double dx = std::max(e - w, 0.05), dy = std::max(n - s, 0.05);
        m_box = QRectF(QPointF(w - dx, s - dy), QPointF(e + dx, n + dy));
    }
    void init() { test::freshAppFolder(); }

    // "No map" at first, with the hint; nothing is fetched, neither then nor
    // with a tile file.
    void noMapByDefault()
    {
        test::TileServer server;
        QVERIFY(server.start());
        Preferences prefs;
        auto w = window(&prefs);
        QCOMPARE(w->mapList()->currentText(), QString("No map"));
        QCOMPARE(w->mapList()->count(), 4);
        QVERIFY(!w->mapLayer());
        QVERIFY(!w->plan()->mapLayer());
        QVERIFY(trackPixels(picture(*w)) > 100);
        QVERIFY(w->useMap(fileChoice(tileFile())));
        QTRY_VERIFY(mapShows(*w));
        QTest::qWait(100);
        QCOMPARE(server.requests(), 0);
    }

    // The tile file's tiles under the track, from the right rows (TMS counts
    // them from the south), with the file's attribution in a corner.
    void tileFileUnderTrack()
    {
        auto w = window();
        QVERIFY(w->useMap(fileChoice(tileFile())));
        // Every tile drawn: the tiles come in one by one, and a fifth of the
        // plan may be covered before the second one is there.
        QTRY_VERIFY(mapComplete(*w));
        const QImage image = picture(*w);
        QVERIFY(test::pixelsOf(image, test::tileColour({0, 0, 0})) > 1000);
        QVERIFY(test::pixelsOf(image, test::tileColour({0, 0, 1})) > 1000);
        QVERIFY(trackPixels(image) > 100);
        QCOMPARE(w->mapLayer()->attribution(), QString("Test tiles"));
        // The corner: a light box with dark letters.
        int dark = 0;
        for (int x = image.width() - 60; x < image.width(); ++x)
            for (int y = image.height() - 14; y < image.height(); ++y)
                dark += qGray(image.pixel(x, y)) < 110;
        QVERIFY2(dark > 10, "no attribution text in the bottom right corner");
        QVERIFY(qGray(image.pixel(image.width() - 1, image.height() - 1)) > 200);
    }

    // A file that is no tile file says what is wrong in one line; the track
    // still shows, without a map.
    void damagedTileFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "sqlite:" + SQL, or the bytes
        QTest::addColumn<QString>("message");
        QTest::newRow("not SQLite") << QByteArray(4096, 'x')
                                    << "bad.mbtiles is no usable tile file (MBTiles): file is not a database.";
        QTest::newRow("no tiles table") << QByteArray("sqlite:CREATE TABLE metadata (name text, value text)")
                                        << "bad.mbtiles is no usable tile file (MBTiles): no such table: tiles.";
        QTest::newRow("no tiles") << QByteArray("sqlite:CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                                                "tile_row integer, tile_data blob)")
                                  << "bad.mbtiles is no usable tile file (MBTiles): it holds no tiles.";
        QTest::newRow("missing") << QByteArray() << "Cannot read the tile file bad.mbtiles: no such file.";
    }
    void damagedTileFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = test::testOutputDir() + "/bad.mbtiles";
        QFile::remove(path);
        if (content.startsWith("sqlite:")) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bad");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(db).exec(QString::fromLatin1(content.mid(7))));
                QSqlQuery(db).exec("INSERT INTO tiles VALUES (0, 0, 0, x'00')");
                if (QTest::currentDataTag() == QByteArray("no tiles"))
                    QSqlQuery(db).exec("DELETE FROM tiles");
                db.close();
            }
            QSqlDatabase::removeDatabase("bad");
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        auto w = window();
        QVERIFY(!w->useMap(fileChoice(path)));
        QCOMPARE(w->statusLabel()->text(), message);
        QVERIFY(!w->mapLayer());
        QCOMPARE(w->mapList()->currentText(), QString("No map"));
        QVERIFY(trackPixels(picture(*w)) > 100);
    }

    // Tiles from the server, two requests at a time at most, each naming the
    // program; then from the disk cache with the server gone.
    void serverTilesAndCache()
    {
        test::TileServer server;
        QVERIFY(server.start());
        auto w = window();
        QVERIFY(w->useMap(addressChoice(server.address())));
        QTRY_VERIFY(mapComplete(*w));
        QVERIFY(trackPixels(picture(*w)) > 100);
        QVERIFY(w->mapLayer()->neededCount() > 2);
        QCOMPARE(server.requests(), w->mapLayer()->neededCount());
        QCOMPARE(server.mostAtOnce(), OnlineTileSource::kRequestsPerHost);
        for (const QByteArray &agent : server.userAgents())
            QVERIFY2(agent.startsWith("Trovik-GPS-Control-Center/4.2"), agent.constData());
        QVERIFY(w->mapLayer()->attribution().contains("127.0.0.1"));

        QVERIFY(w->useMap(MapChoice()));
        const QString address = server.address();
        server.stop();
        const int asked = server.requests();
        QVERIFY(w->useMap(addressChoice(address)));
        QTRY_VERIFY(mapShows(*w));
        QCOMPARE(server.requests(), asked);
        QVERIFY(QDir(tileCacheFolder(appFolderPath())).exists());
    }

    // "Custom tile address…" without an address asks for one in the box
    // beside the list; Enter shows its tiles.
    void customAddressTyped()
    {
        test::TileServer server;
        QVERIFY(server.start());
        auto w = window();
        w->Combo_Map_Changed(2);
        QVERIFY(w->mapAddress()->isVisible());
        QVERIFY(!w->mapLayer());
        QTest::keyClicks(w->mapAddress(), server.address());
        QTest::keyClick(w->mapAddress(), Qt::Key_Return);
        QVERIFY(w->mapLayer());
        QCOMPARE(w->mapList()->currentText(), QString("Custom tile address\u2026"));
        QTRY_VERIFY(mapShows(*w));
    }

    // The OpenStreetMap entry: its standard tiles and the credit its tile
    // usage policy asks for (nothing drawn here, so nothing is fetched).
    void openStreetMapEntry()
    {
        MapChoice osm;
        osm.kind = MapChoice::Kind::OpenStreetMap;
        QString error;
        const std::unique_ptr<TileSource> source = openTileSource(osm, appFolderPath(), error);
        QVERIFY(error.isEmpty());
        auto *online = qobject_cast<OnlineTileSource *>(source.get());
        QVERIFY(online);
        QCOMPARE(online->attribution(), QString("\u00a9 OpenStreetMap contributors"));
        QCOMPARE(online->urlOf({5, 17, 11}).toString(), QString("https://tile.openstreetmap.org/5/17/11.png"));
        QCOMPARE(online->maxZoom(), 19);
    }

    // Tile numbers as servers count them, across the 180th meridian too.
    void tileGrid_data()
    {
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("whole world") << 8.54 << 47.37 << 0 << 0 << 0;
        QTest::newRow("Zurich, 10") << 8.54 << 47.37 << 10 << 536 << 358;
        QTest::newRow("Sydney, 8") << 151.21 << -33.87 << 8 << 235 << 153;
        QTest::newRow("past 180 (Fiji), 4") << 181.0 << -17.7 << 4 << 0 << 8;
        QTest::newRow("north of the grid") << 0.0 << 89.0 << 3 << 4 << 0;
    }
    void tileGrid()
    {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        const TileKey key = tilegrid::wrapped({z, int(std::floor(tilegrid::tileX(lon, z))),
                                               std::min(int(std::floor(tilegrid::tileY(lat, z))), (1 << z) - 1)});
        QCOMPARE(key.x, x);
        QCOMPARE(key.y, y);
        QVERIFY(std::fabs(tilegrid::latOf(tilegrid::tileY(lat, z), z) - std::min(lat, tilegrid::kMaxLatitude)) < 1e-9);
    }

    // A tile the server failed to give is asked for again, later, and drawn.
    void failedTileAskedAgain()
    {
        test::TileServer server;
        server.failures = 1;
        QVERIFY(server.start());
        auto w = window();
        QVERIFY(w->useMap(addressChoice(server.address())));
        QTRY_VERIFY(server.requests() > 0);
        QVERIFY(!mapShows(*w));
        QTRY_VERIFY_WITH_TIMEOUT(mapComplete(*w), 15000);
        QVERIFY(server.perPath().size() > 2);
        for (auto it = server.perPath().cbegin(); it != server.perPath().cend(); ++it)
            QVERIFY2(it.value() == 2, qPrintable(it.key()));
    }

    // The choice is kept in setup.cfg after the keys every reader knows, and
    // a new window starts with it.
    void choiceKeptInSetup()
    {
        const QString file = tileFile();
        Preferences prefs;
        {
            auto w = window(&prefs);
            QVERIFY(w->useMap(fileChoice(file)));
            QCOMPARE(w->mapList()->currentText(), QString("Tile file (MBTiles)\u2026"));
        }
        const QString text = QString::fromLocal8Bit(prefs.setupText());
        QVERIFY2(text.contains("Check_Trace=0\r\nMap_Source=file\r\nMap_File=" + file + "\r\n"), qPrintable(text));
        Preferences read;
        read.applySetupText(text.toLocal8Bit());
        auto again = window(&read);
        QCOMPARE(int(again->mapChoice().kind), int(MapChoice::Kind::File));
        QVERIFY(again->mapLayer());
        QTRY_VERIFY(mapShows(*again));
    }

    // The map list asks for the tile file; "Save Picture..." writes the plan as it shows.
    void chooseFileAndSavePicture()
    {
        const QString file = tileFile();
        auto w = window();
        m_prompts.files.enqueue({file, 0});
        w->Combo_Map_Changed(3);
        QVERIFY(w->mapLayer());
        QTRY_VERIFY(mapShows(*w));
        const QString png = test::testOutputDir() + "/plan.png";
        QFile::remove(png);
        m_prompts.files.enqueue({png, 0});
        w->SavePicture_Click();
        QImage saved(png);
        QCOMPARE(saved.size(), w->plan()->size());
        QVERIFY(test::tilePixels(saved) > saved.width() * saved.height() / 5);
        QVERIFY(trackPixels(saved) > 100);
        // For a look at the window with a map.
        QVERIFY(w->grab().save(test::testOutputDir() + "/track-view-map.png"));
    }
};

QTEST_MAIN(TestTrackMap)
#include "tst_track_map.moc"
