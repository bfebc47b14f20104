/*
 * Keeps one SHA-256 hex digest per admin word, starting from the built-in factory digests, which
 * admin-words.cfg may replace entry by entry. Typed text is hashed the same way and compared with
 * each slot in enum order, so stored digests must be lower-case hex like digest() returns.
 */
#include "files/adminwords.h"

#include <QCryptographicHash>
#include <QFile>

namespace trovik {

namespace {
// SHA-256 digests of the factory words.
constexpr const char *kFactory[AdminWords::Count] = {
    "6dbc6306348300e333e3fccf2060a906ca01e301ac1a1d1bc832eed3490f586c",
    "c148ac156730266e9bd81aa961c75adb66252ae2033823d2927d33edadcb739f",
    "5b36470b1c3f82bf40307f2b46496fa3a682d8f75db97416efc5d1b818bc684b",
    "fe8c175e39367620032681fcd31cf6cc220311de48eeb5ee63666d6a3b5d0189",
};
constexpr const char *kKeys[AdminWords::Count] = {"admin", "unbrick", "updater", "camera"};
} // namespace

AdminWords::AdminWords()
{
    for (int i = 0; i < Count; ++i)
        m_digests[i] = QByteArray(kFactory[i]);
}

const char *AdminWords::key(Word word)
{
    return kKeys[word];
}

QByteArray AdminWords::digest(const QString &word)
{
    return QCryptographicHash::hash(word.toUtf8(), QCryptographicHash::Sha256).toHex();
}

AdminWords AdminWords::load(const QString &appFolder)
{
    // appFolder must end with a separator, as appFolderPath gives it; a missing or unreadable file
    // leaves the factory digests.
    QFile file(appFolder + QStringLiteral("admin-words.cfg"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return AdminWords();
    return parse(file.readAll());
}

AdminWords AdminWords::parse(const QByteArray &text)
{
    AdminWords words;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        const int eq = line.indexOf('=');
        // eq <= 0 also skips lines that start with "=", whose key would be empty.
        if (eq <= 0)
            continue;
        const QByteArray k = line.left(eq).trimmed();
        QByteArray v = line.mid(eq + 1).trimmed().toLower();
        if (!v.startsWith("sha256:"))
            continue;
        v = v.mid(7);
        if (v.size() != 64)
            continue;
        // A key that names no word is ignored; when a key repeats, its last valid line wins.
        for (int i = 0; i < Count; ++i)
            if (k == kKeys[i])
                words.m_digests[i] = v;
    }
    return words;
}

int AdminWords::match(const QString &typed) const
{
    // Empty text is turned away before hashing, so it never matches any word.
    if (typed.isEmpty())
        return -1;
    const QByteArray d = digest(typed);
    // When two slots hold the same digest, the first in enum order is returned.
    for (int i = 0; i < Count; ++i)
        if (d == m_digests[i])
            return i;
    return -1;
}

} // namespace trovik
