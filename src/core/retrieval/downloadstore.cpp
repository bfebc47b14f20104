/*
 * Keeps one logger's downloaded pages in a file holding a magic tag, the format number, the
 * serial, the hardware name, the record geometry, the page count, the page bytes, and a SHA-256
 * over all of these. encode writes this layout; decode checks it field by field and reports any
 * mismatch as Damaged, with a reason. load checks that the file exists and has a plausible size
 * before it calls decode. save writes through QSaveFile, so the file is replaced only by a
 * committed write, and clear removes it. Serial and cleaned hardware name together give the path.
 */
#include "retrieval/downloadstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace trovik {

namespace {

constexpr char kMagic[] = "TRVKPAGE";
constexpr int kMagicSize = 8;
constexpr quint16 kFormat = 1;
constexpr int kHashSize = 32; // SHA-256 of everything before it

QByteArray hashOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Only digits, letters and points: the hardware version becomes part of a
// file name.
QByteArray safeName(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
        else if (c == QLatin1Char('.'))
            out += '.';
    // At most 16 bytes, so the length always fits the single length byte written by encode.
    return out.left(16);
}

template <typename T>
void put(QByteArray &out, T value)
{
    // Multi-byte fields are always stored big-endian, whatever the host order is.
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

DownloadStore::DownloadStore(const QString &appFolder, int serial, const QString &hardware)
    : m_appFolder(appFolder), m_serial(serial), m_hardware(safeName(hardware))
{
}

QString DownloadStore::folder() const
{
    return QDir(m_appFolder).filePath(QStringLiteral("archive/") + QString::number(m_serial));
}

QString DownloadStore::path() const
{
    return folder() + QStringLiteral("/hw") + QString::fromLatin1(m_hardware) + QStringLiteral(".pages");
}

QByteArray DownloadStore::encode(const StoredPages &pages) const
{
    QByteArray out(kMagic, kMagicSize);
    put<quint16>(out, kFormat);
    put<quint32>(out, quint32(m_serial));
    put<quint8>(out, quint8(m_hardware.size()));
    out += m_hardware;
    put<quint8>(out, quint8(pages.recordLength));
    put<quint8>(out, quint8(pages.recordsPerPage));
    put<quint32>(out, quint32(pages.pageCount()));
    // Only whole pages up to pageCount() are written; any bytes beyond them in `data` are dropped.
    out += pages.data.left(qsizetype(pages.pageCount()) * pages.pageBytes());
    // The hash covers the header and the pages, so any change to either fails decode.
    out += hashOf(out);
    return out;
}

DownloadStore::Loaded DownloadStore::decode(const QByteArray &bytes, StoredPages &pages, QString *why) const
{
    auto damaged = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return Loaded::Damaged;
    };
    // Magic, format, serial and hardware length take 15 bytes. The smallest possible file, with an
    // empty hardware name and no pages, has 15 + 1 + 1 + 4 + 32 = 53 bytes.
    const qsizetype fixed = kMagicSize + 2 + 4 + 1;
    if (bytes.size() < fixed + 1 + 1 + 4 + kHashSize || !bytes.startsWith(QByteArrayView(kMagic, kMagicSize)))
        return damaged("not a page store");
    // The hash is checked before any field is parsed, so a truncated or altered file never reaches
    // the offsets below.
    const QByteArrayView body(bytes.constData(), bytes.size() - kHashSize);
    if (hashOf(body) != bytes.right(kHashSize))
        return damaged("cut off or changed");
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype at = kMagicSize;
    if (qFromBigEndian<quint16>(b + at) != kFormat)
        return damaged("unknown format");
    at += 2;
    const quint32 serial = qFromBigEndian<quint32>(b + at);
    at += 4;
    const int hwSize = b[at++];
    // This makes sure the hardware bytes, the two geometry bytes and the four count bytes all lie
    // inside the body before they are read.
    if (body.size() < at + hwSize + 6)
        return damaged("cut off or changed");
    const QByteArray hardware(bytes.constData() + at, hwSize);
    at += hwSize;
    // A file that checks out but names another serial or hardware version is rejected, not used.
    if (serial != quint32(m_serial) || hardware != m_hardware)
        return damaged("another logger's");
    StoredPages read(b[at], b[at + 1]);
    at += 2;
    const quint32 count = qFromBigEndian<quint32>(b + at);
    at += 4;
    // Only the two known geometries are accepted: 19-byte records 13 to a page, or 23-byte records
    // 11 to a page.
    const bool shortLayout = read.recordLength == 19 && read.recordsPerPage == 13;
    const bool longLayout = read.recordLength == 23 && read.recordsPerPage == 11;
    // The bytes after the header must be exactly `count` whole pages, and the count must not
    // exceed kMaxPages.
    if ((!shortLayout && !longLayout) || count > quint32(kMaxPages)
        || body.size() - at != qsizetype(count) * read.pageBytes())
        return damaged("cut off or changed");
    read.data = bytes.mid(at, body.size() - at);
    // `pages` is assigned only on success; every Damaged return leaves it untouched.
    pages = read;
    return Loaded::Pages;
}

DownloadStore::Loaded DownloadStore::load(StoredPages &pages, QString *why) const
{
    QFile file(path());
    if (!file.exists())
        return Loaded::Nothing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return Loaded::Damaged;
    }
    // More than a full memory of the longest pages plus the header cannot be
    // ours: 11 records of 23 bytes outweigh 13 of 19.
    const qint64 limit = qint64(kMaxPages) * std::max(11 * 23, 13 * 19) + 1024;
    if (file.size() > limit) {
        if (why)
            *why = QStringLiteral("too large");
        return Loaded::Damaged;
    }
    return decode(file.readAll(), pages, why);
}

bool DownloadStore::save(const StoredPages &pages, QString *error) const
{
    if (pages.pageCount() > kMaxPages) {
        if (error)
            *error = QStringLiteral("more pages than a logger holds");
        return false;
    }
    if (!QDir().mkpath(folder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder()));
        return false;
    }
    QSaveFile file(path());
    const QByteArray bytes = encode(pages);
    // A write error that shows only when the buffer is flushed (a full disk)
    // must not pass: without a commit the old store stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // One store per serial: a store for an earlier hardware version goes.
    const QString mine = QFileInfo(path()).fileName();
    for (const QString &other : QDir(folder()).entryList({QStringLiteral("*.pages")}, QDir::Files))
        if (other != mine)
            QFile::remove(QDir(folder()).filePath(other));
    return true;
}

bool DownloadStore::clear(QString *error) const
{
    QFile file(path());
    // A store that does not exist counts as cleared.
    if (file.exists() && !file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QDir().rmdir(folder()); // only when nothing else is left in it
    return true;
}

} // namespace trovik
