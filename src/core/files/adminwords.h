#pragma once
#include <QByteArray>
#include <QString>

#include <array>

namespace trovik {

// The four words of the preferences' password field. They are a setting, not
// part of the program: the file "admin-words.cfg" in the application folder
// holds one line per word as key=sha256:HEX (keys "admin", "unbrick",
// "updater", "camera"). Without the file the factory words apply. Only digests
// are kept in memory and on disk; the words are never logged or shown.
class AdminWords
{
public:
    enum Word { Admin = 0, Unbrick, Updater, Camera, Count };

    AdminWords(); // factory words
    static AdminWords load(const QString &appFolder);
    // The file's contents; lines that are no valid entry are skipped.
    static AdminWords parse(const QByteArray &text);

    // Which word the typed text is, or -1.
    int match(const QString &typed) const;

    static QByteArray digest(const QString &word);
    static const char *key(Word word);

    void setDigest(Word word, const QByteArray &hexDigest) { m_digests[word] = hexDigest; }

private:
    std::array<QByteArray, Count> m_digests;
};

} // namespace trovik
