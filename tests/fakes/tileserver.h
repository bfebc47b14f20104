#pragma once
#include "maps/tilegrid.h"

#include <QByteArrayList>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace trovik::test {

// The colour of every test tile: rows of the grid alternate, so a tile drawn
// from the wrong row (or the TMS rows read the wrong way) shows.
QColor tileColour(const trovik::TileKey &key);
QByteArray tilePng(const trovik::TileKey &key);

// A tile server on 127.0.0.1 in the test's own process: answers
// GET /{z}/{x}/{y}.png with tilePng(), after `delayMs`, over kept-alive
// connections. It counts what it was asked and how many requests were open at
// once, and can fail the first requests for each tile.
class TileServer : public QObject
{
    Q_OBJECT
public:
    TileServer();
    ~TileServer() override;

    bool start();
    // Closes the port and every connection: a server gone away.
    void stop();
    QString address() const; // "http://127.0.0.1:PORT/{z}/{x}/{y}.png"

    int delayMs = 30;
    // Each tile's first `failures` requests get "503 Service Unavailable".
    int failures = 0;

    int requests() const { return m_requests; }
    int requestsFor(const QString &path) const { return m_perPath.value(path); }
    const QHash<QString, int> &perPath() const { return m_perPath; }
    int mostAtOnce() const { return m_mostOpen; }
    QByteArrayList userAgents() const { return m_agents; }

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &path);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, int> m_perPath;
    QByteArrayList m_agents;
    int m_requests = 0;
    int m_open = 0;
    int m_mostOpen = 0;
};

// An MBTiles file of test tiles for zooms `minZoom`..`maxZoom` over a box of
// longitudes (x) and latitudes (y), rows stored the TMS way; with the box in
// its metadata as bounds. False with the reason.
bool writeTileFile(const QString &path, const QRectF &lonLatBox, int minZoom, int maxZoom, QString *why = nullptr,
                   const QString &attribution = QStringLiteral("Test tiles"));

// Counts the picture's pixels of exactly `colour`.
int pixelsOf(const QImage &image, const QColor &colour);
// Pixels of either test tile colour.
int tilePixels(const QImage &image);

} // namespace trovik::test
