#pragma once
#include "maps/tilesource.h"

#include <QHash>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace trovik {

// Tiles from a tile server by an address template ("https://{s}.example.org/
// {z}/{x}/{y}.png"; {s} takes turns over the hosts, "a", "b", "c" unless
// given). Every tile fetched is kept in a disk cache and shown from there
// later without a network: while its time lasts without asking the server,
// and after that whenever the server cannot be reached. At most two requests
// run at once per host, and only for tiles a view needs now.
class OnlineTileSource : public TileSource
{
    Q_OBJECT
public:
    static constexpr int kRequestsPerHost = 2;
    // Kept on disk at most (the oldest go first).
    static constexpr qint64 kCacheBytes = 256LL * 1024 * 1024;
    // How long a tile is shown without asking again when the server does
    // not say.
    static constexpr int kDefaultKeepDays = 7;

    // `cacheFolder`: where the disk cache lives.
    OnlineTileSource(QString addressTemplate, QString attribution, int maxZoom, QString cacheFolder,
                     QStringList hosts = {}, QObject *parent = nullptr);
    ~OnlineTileSource() override;

    // Empty when the template can be used, else why not, in one line.
    static QString templateProblem(const QString &addressTemplate);
    QString attribution() const override { return m_attribution; }
    int maxZoom() const override { return m_maxZoom; }
    void request(const QList<TileKey> &tiles) override;

    QUrl urlOf(const TileKey &key) const;
    // "Trovik-GPS-Control-Center/4.2 (trovikctl)": the program and its version.
    static QByteArray userAgent();
    QNetworkDiskCache *cache() const { return m_cache; }

private:
    void startSome();
    // Serves a tile from the cache; `fresh` only while its time lasts.
    bool fromCache(const TileKey &key, bool freshOnly);
    void finished(QNetworkReply *reply, TileKey key);

    QString m_template;
    QString m_attribution;
    int m_maxZoom;
    QStringList m_hosts;
    QNetworkAccessManager *m_net;
    QNetworkDiskCache *m_cache;
    QList<TileKey> m_queue;
    QHash<TileKey, QString> m_running; // tile -> host
    QHash<QString, int> m_perHost;
    QSet<TileKey> m_fromCache; // answers from the cache on their way
};

} // namespace trovik
