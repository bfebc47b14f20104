// trovikctl track end to end: the real binary on the export golden dumps.
#include "fakes/testenv.h"
#include "fakes/tileserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace trovik;

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs "trovikctl track" with `args` appended. With a non-empty `timeScale` it starts the separate
// trovikctl-scaled build and passes the scale in TROVIK_TEST_TIME_SCALE. Without one, the plain
// binary inherits the environment unchanged. It waits up to 60 seconds for the process to finish.
Run track(const QStringList &args, const QString &timeScale = {})
{
    QProcess p;
    // A time scale needs the test-only build, the one that reads the variable.
    QString program = QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl");
    if (!timeScale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TROVIK_TEST_TIME_SCALE", timeScale);
        p.setProcessEnvironment(env);
        program = QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl-scaled");
    }
    p.start(program, QStringList{"track"} + args);
    p.waitForFinished(60000);
    Run r;
    // A crash gives -1, so it never matches any exit code the tests expect (0, 1 or 2).
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Path of a file among the export golden dumps shipped with the test data.
QString golden(const QString &name) { return QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + name; }

} // namespace

class TestTrackCli : public QObject
{
    Q_OBJECT
private slots:
    // Only the plain binary is checked here, so a missing build fails once with the build hint
    // instead of every test failing on a process that cannot start.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl")).isExecutable(),
                 "trovikctl is not built: build the target trovikctl (scripts/build builds it with the tests)");
    }

    // The window's summary lines, aligned, with the zone's lines when asked;
    // without the data checks exactly the lines the summary always had.
    void text()
    {
        // Checks are off, so only the summary lines appear. The zone of 2 adds a UTC+2 line after
        // each UTC fix line. For example, 00:30:00 UTC plus 2 hours gives 02:30:00.
        const Run r = track({"--no-checks", "--timezone", "2", golden("long.dump")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.isEmpty());
        // SkipEmptyParts drops the empty part after the final newline, so the indexes below count
        // non-empty lines only.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QString("Positions:         3"));
        QCOMPARE(lines.value(1), QString("Status events:     4"));
        QCOMPARE(lines.value(2), QString("First fix (UTC):   2016-03-01 00:30:00"));
        QCOMPARE(lines.value(3), QString("First fix (UTC+2): 2016-03-01 02:30:00"));
        QCOMPARE(lines.value(5), QString("Last fix (UTC+2):  2017-01-01 01:10:00"));
        // Only the start is fixed; anything after "(logged)" on that line is not checked.
        QVERIFY(lines.value(8).startsWith("Highest speed:     472.3 km/h (logged)"));
        QCOMPARE(lines.size(), 10);
        // UTC only: no zone lines.
        QCOMPARE(track({"--no-checks", golden("long.dump")}).out.split('\n', Qt::SkipEmptyParts).size(), 8);
    }

    // The data checks (on unless switched off) add their lines after those:
    // the flagged fixes, one line per rule, distance and highest speed
    // without the flagged fixes.
    void checksText()
    {
        const QString fixture = QStringLiteral(TROVIK_TEST_DATA_DIR "/checks/flagged.dump");
        // No --no-checks here, so the checks run as they do by default.
        const Run r = track({fixture});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // The first eight lines are the summary without zone lines, as counted in text().
        // Everything from index 8 onward must be exactly these eight lines.
        QCOMPARE(lines.mid(8), (QStringList{
                                    "Flagged fixes:                       5 of 11 (kept, not removed)",
                                    "Fewer than 4 satellites:             1",
                                    "HDOP above 5:                        1",
                                    "Speed above 30 m/s:                  1",
                                    "Time not after the previous fix:     1",
                                    "Position 0/0 or out of range:        1",
                                    "Distance without flagged fixes:      741 m",
                                    "Highest speed without flagged fixes: 5.6 km/h (logged)",
                                }));
        // The plain distance still includes the flagged fixes: 10969.77 km against 741 m without
        // them.
        QCOMPARE(lines.value(5), QString("Distance:                            10969.77 km"));
        // A limit moves the rule; the line names it.
        const QStringList lenient = track({"--check-min-satellites", "3", fixture}).out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(lenient.contains("Fewer than 3 satellites:             0"));
        QVERIFY(lenient.contains("Flagged fixes:                       4 of 11 (kept, not removed)"));
    }

    void json()
    {
        // short.dump with the checks on, which is the default; the test compares this output with
        // the --no-checks run at the end.
        const Run r = track({"--json", golden("short.dump")});
        QCOMPARE(r.code, 0);
        QJsonParseError e;
        const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8(), &e).object();
        // A parse error prints the whole output, so a non-JSON answer can be seen in the failure.
        QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(r.out));
        QCOMPARE(j.value("positions").toInt(), 3);
        QCOMPARE(j.value("speed_source").toString(), QString("positions"));
        QCOMPARE(j.value("first_utc").toString(), QString("2016-03-07T10:15:00Z"));
        QVERIFY(j.value("bbox").isObject());
        QVERIFY(j.contains("checks"));
        // The fixture: counts per rule, and the distance without the flagged fixes.
        const Run c = track({"--json", QStringLiteral(TROVIK_TEST_DATA_DIR "/checks/flagged.dump")});
        const QJsonObject k = QJsonDocument::fromJson(c.out.toUtf8()).object();
        QCOMPARE(k.value("flagged_fixes").toInt(), 5);
        const QJsonObject checks = k.value("checks").toObject();
        // QJsonObject::keys() returns the keys sorted, so this list is alphabetical, not the order
        // in which the tool wrote them.
        QCOMPARE(checks.keys(), (QStringList{"hdop", "position", "satellites", "speed", "time"}));
        for (const QString &rule : checks.keys())
            QCOMPARE(checks.value(rule).toObject().value("flagged").toInt(), 1);
        QCOMPARE(checks.value("speed").toObject().value("limit").toDouble(), 30.0);
        // The JSON carries one decimal more than the text: 741.3 m against "741 m", and 5.56 km/h
        // against "5.6 km/h".
        QCOMPARE(k.value("distance_unflagged_m").toDouble(), 741.3);
        QCOMPARE(k.value("max_speed_unflagged_kmh").toDouble(), 5.56);
        // 1e7 m is 10000 km, in line with the 10969.77 km of the text summary.
        QVERIFY(k.value("distance_m").toDouble() > 1e7);
        // Off: the object of old; on, the same keys first and the checks' keys after them.
        const Run off = track({"--json", "--no-checks", golden("short.dump")});
        QVERIFY(!off.out.contains("checks") && !off.out.contains("unflagged"));
        QVERIFY(off.out.endsWith("}\n"));
        // chopped(2) removes the closing "}\n". The checked run must therefore repeat the
        // unchecked output character for character before ",\"flagged_fixes\":", which fixes both
        // the key order and the formatting.
        QVERIFY(r.out.startsWith(off.out.chopped(2) + ",\"flagged_fixes\":"));
    }

    // Usage errors (a missing argument, an option out of range or not a number) expect exit 2.
    // Input that cannot be read or is not a dump expects exit 1. Messages are prefixes, since some
    // end with detail that varies.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList() << 2 << "trovikctl track: missing FILE";
        QTest::newRow("missing file") << QStringList{"/nonexistent/x.bin"} << 1 << "trovikctl track: Cannot read x.bin: ";
        QTest::newRow("a CSV") << QStringList{golden("long.csv")} << 1
                               << "trovikctl track: long.csv is not a byte dump (line 1:";
        QTest::newRow("zone out of range") << QStringList{"--timezone", "13", golden("long.dump")} << 2
                                           << "trovikctl track: --timezone needs whole hours -12..12";
        QTest::newRow("speed limit not a number") << QStringList{"--check-max-speed", "fast", golden("long.dump")} << 2
                                                  << "trovikctl track: --check-max-speed needs a number above 0";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = track(args);
        QCOMPARE(r.code, code);
        // A failure writes nothing to standard output. The error is checked by prefix, and the
        // single newline shows it is exactly one line.
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
    }

    // --png: the plan as Track View draws it; no map and nothing fetched
    // without --map, the tile file's tiles under the track with it.
    void picture_data()
    {
        QTest::addColumn<bool>("map");
        QTest::newRow("no map") << false;
        QTest::newRow("tile file") << true;
    }
    void picture()
    {
        QFETCH(bool, map);
        const QString png = test::testOutputDir() + "/track.png";
        // The picture is removed first, so one left by an earlier run cannot pass the size check.
        QFile::remove(png);
        QStringList args{golden("long.dump"), "--png", png, "--size", "640x480"};
        if (map) {
            const QString tiles = test::testOutputDir() + "/world.mbtiles";
            QFile::remove(tiles);
            QString why;
            // The tile file covers the whole world, so every part of the view has a tile under it.
            QVERIFY2(test::writeTileFile(tiles, QRectF(QPointF(-180, -85), QPointF(180, 85)), 0, 3, &why), qPrintable(why));
            args << "--map" << tiles;
        }
        const Run r = track(args);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        const QImage image(png);
        QCOMPARE(image.size(), QSize(640, 480));
        const int background = test::pixelsOf(image, QColor(248, 248, 244));
        const int tiles = test::tilePixels(image);
        if (map) {
            // More than half of the 640×480 = 307200 pixels must come from tiles. The two tile
            // colours checked below show that more than one tile was drawn.
            QVERIFY(tiles > 640 * 480 / 2);
            QVERIFY(test::pixelsOf(image, test::tileColour({0, 0, 0})) > 0);
            QVERIFY(test::pixelsOf(image, test::tileColour({0, 0, 1})) > 0);
        } else {
            QCOMPARE(tiles, 0);
            // Without a map, more than half the picture is the plain background colour and no
            // pixel has a tile colour.
            QVERIFY(background > 640 * 480 / 2);
        }
        // The track, its markers and legend over it.
        QVERIFY(640 * 480 - background - tiles > 2000);
    }

    // A map source that cannot be used: one line, exit 1, no picture.
    void pictureBadSource_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the file given as source; empty: none
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        // An empty `content` means no file is written, so the named source does not exist.
        QTest::newRow("missing file") << QByteArray() << "nothing.mbtiles"
                                      << "trovikctl track: Cannot read the tile file nothing.mbtiles: no such file.";
        QTest::newRow("not a tile file") << QByteArray(2048, 'x') << "bad.mbtiles"
                                         << "trovikctl track: bad.mbtiles is no usable tile file (MBTiles): file is not a database.";
        // Nothing listens on port 9: not one tile within the wait (0.3 s here).
        QTest::newRow("server away") << QByteArray() << "http://127.0.0.1:9/{z}/{x}/{y}.png"
                                     << "trovikctl track: No map tile could be had from the tile server within 0.3 s; no picture written.";
        QTest::newRow("address without {z}") << QByteArray() << "http://127.0.0.1:9/tiles.png"
                                             << "trovikctl track: The tile address \"http://127.0.0.1:9/tiles.png\" lacks {z} (it needs {z}, {x} and {y}).";
    }
    void pictureBadSource()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, source);
        QFETCH(QString, message);
        QString map = source;
        // Sources that are not web addresses become files in the test output folder. Each is
        // removed first and written only when the row gives content.
        if (!source.startsWith("http")) {
            map = test::testOutputDir() + '/' + source;
            QFile::remove(map);
            if (!content.isEmpty()) {
                QFile f(map);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
        }
        const QString png = test::testOutputDir() + "/never.png";
        QFile::remove(png);
        // Passing a time scale switches to the scaled build, so the tile server wait is short.
        const Run r = track({golden("long.dump"), "--png", png, "--map", map}, "0.01");
        QCOMPARE(r.code, 1);
        // Exact comparison: the whole of standard error is the message plus one newline.
        QCOMPARE(r.err, message + '\n');
        QVERIFY(!QFile::exists(png));
    }

    void pictureUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // "12x" has a width but no height.
        QTest::newRow("size") << QStringList{"--png", "x.png", "--size", "12x"}
                              << "trovikctl track: --size needs WIDTHxHEIGHT in pixels, 100 to 10000 each (1200x800)";
        QTest::newRow("map without png") << QStringList{"--map", "osm"} << "trovikctl track: --size and --map go with --png OUT";
    }
    void pictureUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = track(QStringList{golden("long.dump")} + args);
        // Both usage mistakes end with exit 2, the same code as the other option errors.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestTrackCli)
#include "tst_track_cli.moc"
