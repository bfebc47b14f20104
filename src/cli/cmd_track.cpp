// trovikctl track: the track window's summary of a byte dump, as text or JSON,
// or its plan as a picture (--png), over a map where one is named.
#include "cli/command.h"
#include "cli/commandline.h"

#include "files/appfolder.h"
#include "maps/mapchoice.h"
#include "maps/maplayer.h"
#include "maps/tilesource.h"
#include "operations/programpace.h"
#include "track/track.h"
#include "track/tracksummary.h"
#include "ui/trackpicture.h"

#include <QRegularExpression>

#include <QTextStream>

#include <cstdio>

using namespace trovik;

namespace {

// How long a picture waits for its map's tiles at most.
constexpr int kTileWaitMs = 30000;

// --png OUT [--size WxH] [--map SOURCE]: the plan as Track View draws it.
int drawPicture(const trovikctl::CommandLine &p, const Track &track)
{
    QSize size(1200, 800);
    if (p.isSet(QStringLiteral("size"))) {
        static const QRegularExpression form(QStringLiteral("^(\\d{2,5})[xX](\\d{2,5})$"));
        const auto m = form.match(p.value(QStringLiteral("size")));
        size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        if (size.width() < 100 || size.height() < 100 || size.width() > 10000 || size.height() > 10000)
            return trovikctl::usageError(QStringLiteral("--size needs WIDTHxHEIGHT in pixels, 100 to 10000 each (1200x800)"));
    }
    std::unique_ptr<MapLayer> map;
    if (p.isSet(QStringLiteral("map"))) {
        QString error;
        const QString folder = appFolderPath();
        // A null source ends the command with the text openTileSource left in `error`, exit status
        // 1, before any picture is drawn.
        std::unique_ptr<TileSource> source =
            openTileSource(MapChoice::fromArgument(p.value(QStringLiteral("map"))), folder, error);
        if (!source)
            return trovikctl::fail(error);
        // The tile source is moved into the layer, so the layer owns it from here on.
        map = std::make_unique<MapLayer>(std::move(source));
        // Each problem the layer reports goes to standard error as a prefixed line while the
        // picture is being drawn, without ending the command.
        QObject::connect(map.get(), &MapLayer::problem, [](const QString &line) {
            QTextStream(stderr) << trovikctl::errorLine(line) << Qt::endl;
        });
    }
    int missing = 0;
    // The 30 s limit scaled by the program's pace factor and truncated to whole milliseconds, e.g.
    // a factor of 2 gives 60000 ms.
    const int waitMs = int(kTileWaitMs * programPace().factor());
    // `missing` receives the number of map tiles the picture went without; it stays 0 when no map
    // is given.
    const QImage image = trackPicture(track, size, map.get(), waitMs, &missing);
    // A map asked for and not one tile of it to be had: the source cannot be read.
    if (map && map->neededCount() > 0 && missing == map->neededCount() && map->failingCount() > 0)
        return trovikctl::fail(QStringLiteral("No map tile could be had from the tile server within %1 s; no picture written.")
                                   .arg(waitMs / 1000.0, 0, 'g', 3));
    QString error;
    // The PNG goes to the path given with --png; a failed save reports `error` and exits with
    // status 1.
    if (!savePng(image, p.value(QStringLiteral("png")), error))
        return trovikctl::fail(error);
    // Some tiles missing is not a failure: the picture is written, a warning gives the count, and
    // the status is 0.
    if (missing > 0)
        QTextStream(stderr) << trovikctl::errorLine(QStringLiteral("%1 map tiles could not be had; the picture lacks them")
                                                        .arg(missing))
                            << Qt::endl;
    return 0;
}

// Runs "trovikctl track": reads the options, loads the dump, applies the data checks, then draws a
// picture with --png or prints the summary as aligned text or as JSON.
int runTrack(const QStringList &args)
{
    trovikctl::CommandLine p(args,
        QStringLiteral("Summarises a downloaded track from its byte dump (the BIN export): "
                       "positions, status events, first and last fix in UTC and in the given "
                       "time zone, duration, distance (great-circle steps summed), highest "
                       "speed and bounding box. The layout follows the bytes per line. With the data "
                       "checks on, also the fixes each check flagged, and distance and highest speed "
                       "without the flagged fixes."));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("Byte dump to read."));
    p.addOptions({
        {QStringLiteral("json"), QStringLiteral("Print one JSON object instead of text.")},
        {QStringLiteral("timezone"),
         QStringLiteral("Also give times in UTC + H whole hours (-12..12); default 0."),
         QStringLiteral("H")},
        {QStringLiteral("speed-logged"),
         QStringLiteral("Short layout: byte 18 holds the speed (else speeds are worked out from the positions).")},
        {QStringLiteral("temperature-logged"),
         QStringLiteral("Short layout: byte 19 holds the temperature.")},
        {QStringLiteral("png"), QStringLiteral("Draw the track's plan into a PNG picture OUT, as Track View shows it."),
         QStringLiteral("OUT")},
        {QStringLiteral("size"), QStringLiteral("Picture size in pixels (with --png); default 1200x800."),
         QStringLiteral("WxH")},
        {QStringLiteral("map"),
         QStringLiteral("Map behind the track (with --png): a tile file (MBTiles), a tile address "
                        "http(s)://.../{z}/{x}/{y}.png, or osm for OpenStreetMap. Without it no map is "
                        "drawn and nothing is fetched."),
         QStringLiteral("SOURCE")},
    });
    // The data check options come after the track's own, with "every rule on" as the text for
    // rules not named.
    p.addOptions(trovikctl::checkOptions(QStringLiteral("every rule on, as Setup starts")));
    // An exit status here means --help was shown or a usage error was reported.
    if (const auto done = p.parse())
        return *done;
    int zone = 0;
    // The time zone only shifts the summary's times, in text or JSON; the picture does not use it.
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        zone = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || zone < -12 || zone > 12)
            return trovikctl::usageError(QStringLiteral("--timezone needs whole hours -12..12"));
    }

    // Check options are read into flags, then laid over a default DataCheckSettings, so rules not
    // named keep its defaults.
    trovikctl::CheckOptionFlags checkFlags;
    if (const auto done = trovikctl::readCheckOptions(p, checkFlags))
        return *done;
    DataCheckSettings checks;
    checkFlags.applyTo(checks);

    Track track;
    QString error;
    // The two flags choose how the short layout's bytes 18 and 19 are read; a load failure exits
    // with its error text.
    if (!Track::load(p.positional(0), p.isSet(QStringLiteral("speed-logged")),
                     p.isSet(QStringLiteral("temperature-logged")), track, error))
        return trovikctl::fail(error);
    // Checks are applied before the branch, so the picture and the summary both see the flagged
    // fixes.
    track.applyChecks(checks);
    // With --png the picture is the only output; --json and --timezone are then ignored.
    if (p.isSet(QStringLiteral("png")))
        return drawPicture(p, track);
    // This check runs after the file has loaded, so a bad FILE is reported before a misplaced
    // --size or --map.
    if (p.isSet(QStringLiteral("size")) || p.isSet(QStringLiteral("map")))
        return trovikctl::usageError(QStringLiteral("--size and --map go with --png OUT"));
    const TrackSummary summary = TrackSummary::of(track);
    if (p.isSet(QStringLiteral("json"))) {
        // The JSON bytes plus a newline go straight to standard output, not through a QTextStream.
        const QByteArray json = summary.json(zone) + '\n';
        fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    const auto lines = summary.lines(zone);
    // `width` is the longest label plus one; each label with its colon is padded to width + 1, so
    // the longest gets one space. With "Distance" and "Positions", width is 10 and "Distance:"
    // becomes 11 characters.
    int width = 0;
    for (const auto &l : lines)
        width = std::max(width, int(l.first.size()) + 1);
    QTextStream out(stdout);
    for (const auto &l : lines)
        out << (l.first + QLatin1Char(':')).leftJustified(width + 1) << l.second << '\n';
    return 0;
}

trovikctl::Command trackCommand()
{
    trovikctl::Command c{"track", "summary of a downloaded track (byte dump): distance, duration, ...; or its picture",
                         &runTrack};
    // Lists the PNG paths this command line would write, for the tool's `outputs` hook.
    c.outputs = [](const QStringList &args) {
        QStringList out;
        // Handles the "--png OUT" form; starts at 1 because args[0] names the command, and `i + 1
        // < size` skips a trailing --png that has no value.
        for (int i = 1; i + 1 < args.size(); ++i)
            if (args[i] == QLatin1String("--png"))
                out << args[i + 1];
        // Handles the "--png=OUT" form; mid(6) drops the six characters of "--png=".
        for (const QString &a : args)
            if (a.startsWith(QLatin1String("--png=")))
                out << a.mid(6);
        return out;
    };
    // Either --png form marks the command line as drawing, so the tool starts with the widgets'
    // application.
    c.draws = [](const QStringList &args) {
        return std::any_of(args.begin(), args.end(), [](const QString &a) {
            return a == QLatin1String("--png") || a.startsWith(QLatin1String("--png="));
        });
    };
    return c;
}

// Constructed at static initialisation, this object registers the command before main runs.
trovikctl::Registration reg(trackCommand());

} // namespace
