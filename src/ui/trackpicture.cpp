/*
 * Renders a track's plan to an image by building an off-screen TrackPlanView, fitting it to the
 * track and letting it paint into a QImage. With a map layer, trackPicture renders again after
 * each map change until no tiles are waited for or the deadline passes. savePng then writes the
 * image through QSaveFile.
 */
#include "ui/trackpicture.h"

#include "maps/maplayer.h"
#include "ui/trackplanview.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

namespace trovik {

QImage planPicture(TrackPlanView &plan)
{
    // Premultiplied ARGB is the format QPainter draws into fastest; the white fill shows under any
    // part the view leaves unpainted.
    QImage image(plan.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    plan.render(&image);
    return image;
}

QImage trackPicture(const Track &track, QSize size, MapLayer *map, int timeoutMs, int *missingTiles)
{
    TrackPlanView plan;
    plan.setMinimumSize(1, 1);
    plan.setMapHintShown(false);
    plan.resize(size);
    plan.setTrack(&track);
    plan.fitToTrack();
    plan.setMapLayer(map);
    // This first picture is what is returned when there is no map, or when no tile is waited for.
    QImage image = planPicture(plan);
    if (map) {
        // Each frame asks for what it lacks; a new frame follows each arrival.
        const QDeadlineTimer deadline(timeoutMs);
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(map, &MapLayer::changed, &loop, &QEventLoop::quit);
        while (map->waitingCount() > 0 && !deadline.hasExpired()) {
            // The single-shot timer gets at least 1 ms, so it never gets zero or a negative
            // interval.
            timeout.start(int(std::max<qint64>(1, deadline.remainingTime())));
            loop.exec();
            image = planPicture(plan);
        }
        if (missingTiles)
            *missingTiles = map->missingCount();
    }
    // Detaching the map disconnects the view from its changed signal before the local view is
    // destroyed.
    plan.setMapLayer(nullptr);
    plan.setTrack(nullptr);
    return image;
}

bool savePng(const QImage &image, const QString &path, QString &error)
{
    QSaveFile file(path);
    // The commit runs only when opening and saving both succeeded; otherwise QSaveFile discards
    // its temporary file and leaves any file already at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

} // namespace trovik
