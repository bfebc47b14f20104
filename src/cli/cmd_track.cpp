// trovikctl track: the track window's summary of a byte dump, as text or JSON.
#include "cli/command.h"

#include "track/track.h"
#include "track/tracksummary.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

using namespace trovik;

namespace {

int runTrack(const QStringList &args)
{
    const QString me = QStringLiteral("trovikctl track");
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Summarises a downloaded track from its byte dump (the BIN export): "
                       "positions, status events, first and last fix in UTC and in the given "
                       "time zone, duration, distance (great-circle steps summed), highest "
                       "speed and bounding box. The layout follows the bytes per line."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Byte dump to read."));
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
    if (!p.parse(args))
        return trovikctl::fail(me + QStringLiteral(": ") + p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        QString help = p.helpText();
        const qsizetype cut = help.indexOf(QLatin1String(" [options]"));
        if (help.startsWith(QLatin1String("Usage: ")) && cut > 0)
            help.replace(7, cut - 7, me);
        QTextStream(stdout) << help;
        return 0;
    }
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 1)
        return trovikctl::fail(me + QStringLiteral(": needs one FILE (try --help)"));
    int zone = 0;
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        zone = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || zone < -12 || zone > 12)
            return trovikctl::fail(me + QStringLiteral(": --timezone needs whole hours -12..12"));
    }

    Track track;
    QString error;
    if (!Track::load(pos.first(), p.isSet(QStringLiteral("speed-logged")),
                     p.isSet(QStringLiteral("temperature-logged")), track, error))
        return trovikctl::fail(me + QStringLiteral(": ") + error);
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
