/*
 * Fetches map tiles over HTTP from an address template and keeps each good tile in a disk cache of
 * its own. request() replaces the wait list and answers fresh cached tiles through a queued call.
 * startSome() then starts downloads while a host has fewer than kRequestsPerHost running.
 * finished() stores the tile, or falls back to a stale cached copy, before starting more.
 * m_running, m_perHost and m_fromCache are shared by these steps, so a tile is not fetched twice
 * and each host's count stays true.
 */
#include "maps/onlinetilesource.h"

#include "common/appinfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <memory>

namespace trovik {

// An empty host list becomes "a", "b", "c", so {s} always has a host to take.
OnlineTileSource::OnlineTileSource(QString addressTemplate, QString attribution, int maxZoom, QString cacheFolder,
                                   QStringList hosts, QObject *parent)
    : TileSource(parent), m_template(std::move(addressTemplate)), m_attribution(std::move(attribution)),
      m_maxZoom(maxZoom), m_hosts(hosts.isEmpty() ? QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} : hosts),
      m_net(new QNetworkAccessManager(this)), m_cache(new QNetworkDiskCache(this))
{
    m_cache->setCacheDirectory(cacheFolder);
    m_cache->setMaximumCacheSize(kCacheBytes);
    // The cache is filled and read here, by our own rules, not by the
    // server's headers alone: a tile stays usable offline however the server
    // marks it.
}

// The manager is a child and is deleted only in QObject's destructor, after this class's members
// are gone, so an aborted reply must not reach finished().
OnlineTileSource::~OnlineTileSource()
{
    // Replies still running are aborted with the manager; their signals no longer reach us.
    for (QNetworkReply *r : m_net->findChildren<QNetworkReply *>())
        r->disconnect(this);
}

QString OnlineTileSource::templateProblem(const QString &t)
{
    const QUrl url(QString(t).replace(QLatin1String("{s}"), QLatin1String("a")));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return QStringLiteral("\"%1\" is no tile address: it must start with http:// or https:// and name a host.").arg(t);
    for (const char *part : {"{z}", "{x}", "{y}"})
        if (!t.contains(QLatin1String(part)))
            return QStringLiteral("The tile address \"%1\" lacks %2 (it needs {z}, {x} and {y}).").arg(t, QLatin1String(part));
    return {};
}

QByteArray OnlineTileSource::userAgent()
{
    return QByteArray("Trovik-GPS-Control-Center/") + kAppVersion + " ("
           + QCoreApplication::applicationName().toUtf8() + ")";
}

QUrl OnlineTileSource::urlOf(const TileKey &key) const
{
    QString t = m_template;
    t.replace(QLatin1String("{z}"), QString::number(key.z))
        .replace(QLatin1String("{x}"), QString::number(key.x))
        .replace(QLatin1String("{y}"), QString::number(key.y))
        .replace(QLatin1String("{s}"), m_hosts[(key.x + key.y) % m_hosts.size()]);
    return QUrl(t);
}

void OnlineTileSource::request(const QList<TileKey> &tiles)
{
    // Tiles queued earlier and not asked for again are dropped; downloads already running go on.
    m_queue.clear();
    for (const TileKey &k : tiles)
        if (!m_running.contains(k) && !m_fromCache.contains(k) && !fromCache(k, true))
            m_queue.append(k);
    startSome();
}

bool OnlineTileSource::fromCache(const TileKey &key, bool freshOnly)
{
    const QUrl url = urlOf(key);
    const QNetworkCacheMetaData meta = m_cache->metaData(url);
    if (!meta.isValid())
        return false;
    // An entry with no expiry date counts as fresh; a stale entry is only good for the fallback in
    // finished().
    if (freshOnly && meta.expirationDate().isValid() && meta.expirationDate() < QDateTime::currentDateTimeUtc())
        return false;
    std::unique_ptr<QIODevice> data(m_cache->data(url));
    QImage image;
    // An entry that cannot be read or decoded is removed, so it is not tried again.
    if (!data || !image.loadFromData(data->readAll())) {
        m_cache->remove(url);
        return false;
    }
    // Answered later, as every answer is.
    m_fromCache.insert(key);
    QMetaObject::invokeMethod(
        this,
        [this, key, image] {
            m_fromCache.remove(key);
            emit tileReady(key, image);
        },
        Qt::QueuedConnection);
    return true;
}

void OnlineTileSource::startSome()
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const QUrl url = urlOf(*it);
        const QString host = url.host();
        // A tile whose host is busy stays queued; the next finished() calls startSome() again.
        if (m_perHost.value(host) >= kRequestsPerHost) {
            ++it;
            continue;
        }
        const TileKey key = *it;
        it = m_queue.erase(it);
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
        // The manager neither reads nor writes a cache itself; finished() stores the tile with its
        // own expiry.
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        req.setTransferTimeout(30000);
        QNetworkReply *reply = m_net->get(req);
        m_running.insert(key, host);
        ++m_perHost[host];
        connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finished(reply, key); });
    }
}

void OnlineTileSource::finished(QNetworkReply *reply, TileKey key)
{
    // The reply is deleted later on every path, once this handler has read it.
    reply->deleteLater();
    const QString host = m_running.take(key);
    if (--m_perHost[host] <= 0)
        m_perHost.remove(host);
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status / 100 == 2 && image.loadFromData(body)) {
        // Kept for as long as the server allows, a week when it does not say.
        QNetworkCacheMetaData meta;
        meta.setUrl(urlOf(key));
        meta.setSaveToDisk(true);
        meta.setLastModified(QDateTime::currentDateTimeUtc());
        QDateTime until = QDateTime::currentDateTimeUtc().addDays(kDefaultKeepDays);
        static const QRegularExpression maxAge(QStringLiteral("max-age=(\\d+)"));
        const auto m = maxAge.match(QString::fromLatin1(reply->rawHeader("Cache-Control")));
        if (m.hasMatch())
            until = QDateTime::currentDateTimeUtc().addSecs(std::max<qint64>(m.captured(1).toLongLong(), 3600));
        meta.setExpirationDate(until);
        // Without a device from prepare(), the tile is still shown but not stored.
        if (QIODevice *out = m_cache->prepare(meta)) {
            out->write(body);
            m_cache->insert(out);
        }
        emit tileReady(key, image);
    } else if (!fromCache(key, false)) {
        // Offline, or the server failed: a tile kept from before will do;
        // without one, the layer asks again later.
        emit tileFailed(key);
    }
    // The slot just freed may let a waiting tile of this host start.
    startSome();
}

} // namespace trovik
