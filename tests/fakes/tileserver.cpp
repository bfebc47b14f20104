/*
 * Provides an in-process HTTP tile server and tile helpers for map tests. Each connection's bytes
 * collect in a per-socket buffer. readFrom() cuts out request heads, counts requests and user
 * agents, and schedules answer() after delayMs; answer() returns a PNG, a 404 or a 503.
 * writeTileFile() builds an MBTiles SQLite file from the same tile images. pixelsOf() and
 * tilePixels() count the tile colours in rendered output.
 */
#include "fakes/tileserver.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace trovik::test {

using trovik::TileKey;

QColor tileColour(const TileKey &key)
{
    // Even tile rows get one colour and odd rows the other.
    return key.y % 2 == 0 ? QColor(232, 226, 204) : QColor(206, 224, 236);
}

QByteArray tilePng(const TileKey &key)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(tileColour(key));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TileServer::TileServer()
{
    // Every connection pending at this signal is taken in one pass.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            // Removing the buffer on disconnect makes answer() skip any replies still due for this
            // socket.
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

TileServer::~TileServer() { stop(); }

bool TileServer::start() { return m_server.listen(QHostAddress::LocalHost); }

void TileServer::stop()
{
    m_server.close();
    // The keys are copied first, because abort() can emit disconnected, and its handler removes
    // entries from m_buffers during the loop.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *s : sockets)
        s->abort();
    m_buffers.clear();
}

QString TileServer::address() const
{
    // serverPort() is 0 until start() has succeeded.
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_server.serverPort());
}

void TileServer::readFrom(QTcpSocket *socket)
{
    // operator[] creates an empty entry on a socket's first read. That entry is what answer()
    // checks to see that the socket is still live.
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    // Several pipelined requests in one read are each handled. An incomplete head stays in the
    // buffer until more bytes arrive.
    for (qsizetype end; (end = buf.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray head = buf.left(end);
        buf.remove(0, end + 4);
        const QByteArrayList lines = head.split('\n');
        // A request line such as "GET /3/4/2.png HTTP/1.1" gives the path "/3/4/2.png" at index 1.
        const QByteArrayList request = lines.value(0).trimmed().split(' ');
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("user-agent:"))
                m_agents << l.mid(11).trimmed();
        ++m_requests;
        ++m_open;
        // m_open counts requests still waiting out their delay, and m_mostOpen keeps its peak.
        m_mostOpen = std::max(m_mostOpen, m_open);
        const QByteArray path = request.value(1);
        // The socket is the timer's context object, so the timer is dropped if the socket is
        // deleted first.
        QTimer::singleShot(delayMs, socket, [this, socket, path] {
            --m_open;
            answer(socket, path);
        });
    }
}

void TileServer::answer(QTcpSocket *socket, const QByteArray &path)
{
    if (!m_buffers.contains(socket))
        return;
    // The count rises before the choice is made. With failures = 2, the first two requests for a
    // path get 503 and the third gets the tile.
    const int asked = ++m_perPath[QString::fromLatin1(path)];
    static const QRegularExpression tile(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
    const auto m = tile.match(QString::fromLatin1(path));
    QByteArray body;
    QByteArray status = "200 OK";
    if (!m.hasMatch()) {
        status = "404 Not Found";
    } else if (asked <= failures) {
        status = "503 Service Unavailable";
    } else {
        body = tilePng({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    // A 404 or 503 carries Content-Length 0, so the kept-alive connection stays in step for the
    // next response.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

bool writeTileFile(const QString &path, const QRectF &box, int minZoom, int maxZoom, QString *why,
                   const QString &attribution)
{
    using namespace trovik::tilegrid;
    bool ok = false;
    {
        // A named connection leaves the default connection untouched. The inner scope ends this
        // handle before removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-tile-file"));
        db.setDatabaseName(path);
        auto fail = [&](const QString &text) {
            if (why)
                *why = text;
            return false;
        };
        // The immediately called lambda returns early on any failure, yet db.close() still runs
        // afterwards.
        ok = [&] {
            if (!db.open())
                return fail(db.lastError().text());
            QSqlQuery q(db);
            if (!q.exec("CREATE TABLE metadata (name text, value text)")
                || !q.exec("CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, "
                           "tile_data blob)"))
                return fail(q.lastError().text());
            const QList<QPair<QString, QString>> meta = {
                {"name", "test"},
                {"format", "png"},
                {"minzoom", QString::number(minZoom)},
                {"maxzoom", QString::number(maxZoom)},
                {"attribution", attribution},
                {"bounds", QStringLiteral("%1,%2,%3,%4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom())},
            };
            q.prepare("INSERT INTO metadata VALUES (?, ?)");
            for (const auto &m : meta) {
                q.bindValue(0, m.first);
                q.bindValue(1, m.second);
                if (!q.exec())
                    return fail(q.lastError().text());
            }
            // The tile inserts run in one transaction and commit together.
            db.transaction();
            q.prepare("INSERT INTO tiles VALUES (?, ?, ?, ?)");
            for (int z = minZoom; z <= maxZoom; ++z) {
                const int x0 = int(std::floor(tileX(box.left(), z))), x1 = int(std::floor(tileX(box.right(), z)));
                // bottom() is the larger latitude, which gives the smaller row y0 when rows count
                // from the north.
                const int y0 = int(std::floor(tileY(box.bottom(), z))), y1 = int(std::floor(tileY(box.top(), z)));
                for (int x = x0; x <= x1; ++x)
                    for (int y = y0; y <= y1; ++y) {
                        q.bindValue(0, z);
                        q.bindValue(1, x);
                        // TMS rows count from the south: at z = 2, row y = 0 is stored as 3.
                        q.bindValue(2, (1 << z) - 1 - y);
                        // The image is keyed by the XYZ row. Because 2^z − 1 is odd for z ≥ 1, a
                        // reader that skips the flip gets the other colour.
                        q.bindValue(3, tilePng({z, x, y}));
                        if (!q.exec())
                            return fail(q.lastError().text());
                    }
            }
            // If commit fails, the lambda returns false with the database's reason.
            return db.commit() || fail(db.lastError().text());
        }();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-tile-file"));
    return ok;
}

int pixelsOf(const QImage &image, const QColor &colour)
{
    // The conversion guarantees 32-bit QRgb scanlines for the raw read below.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb want = colour.rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        // The alpha byte is forced to 0xff to match colour.rgb(), whose alpha is 255.
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] | 0xff000000) == want;
    }
    return n;
}

int tilePixels(const QImage &image)
{
    // Keys with y = 0 and y = 1 cover both tile colours.
    return pixelsOf(image, tileColour({0, 0, 0})) + pixelsOf(image, tileColour({0, 0, 1}));
}

} // namespace trovik::test
