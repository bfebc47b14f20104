// trovikctl track: the track window's summary of a byte dump, as text or JSON.
#include "cli/command.h"
#include "cli/commandline.h"

#include "track/track.h"
#include "track/tracksummary.h"

#include <QTextStream>

#include <cstdio>

using namespace trovik;

namespace {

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
    });
    p.addOptions(trovikctl::checkOptions(QStringLiteral("every rule on, as Setup starts")));
    if (const auto done = p.parse())
        return *done;
    int zone = 0;
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        zone = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || zone < -12 || zone > 12)
            return trovikctl::usageError(QStringLiteral("--timezone needs whole hours -12..12"));
    }

    trovikctl::CheckOptionFlags checkFlags;
    if (const auto done = trovikctl::readCheckOptions(p, checkFlags))
        return *done;
    DataCheckSettings checks;
    checkFlags.applyTo(checks);

    Track track;
    QString error;
    if (!Track::load(p.positional(0), p.isSet(QStringLiteral("speed-logged")),
                     p.isSet(QStringLiteral("temperature-logged")), track, error))
        return trovikctl::fail(error);
    track.applyChecks(checks);
    const TrackSummary summary = TrackSummary::of(track);
    if (p.isSet(QStringLiteral("json"))) {
        const QByteArray json = summary.json(zone) + '\n';
        fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    const auto lines = summary.lines(zone);
    int width = 0;
    for (const auto &l : lines)
        width = std::max(width, int(l.first.size()) + 1);
    QTextStream out(stdout);
    for (const auto &l : lines)
        out << (l.first + QLatin1Char(':')).leftJustified(width + 1) << l.second << '\n';
    return 0;
}

trovikctl::Registration reg({"track", "summary of a downloaded track (byte dump): distance, duration, ...",
                             &runTrack});

} // namespace
