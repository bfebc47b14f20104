#pragma once
#include <QString>

namespace trovik {

// A logger's software (or hardware) version: major and minor as numbers, so
// that "10.0" is newer than "6.2" and "3.10" newer than "3.9". The one
// version comparison of the program: every gate compares through it.
class FirmwareVersion
{
public:
    constexpr FirmwareVersion() = default;
    constexpr FirmwareVersion(int major, int minor) : m_major(major), m_minor(minor), m_valid(true) {}

    // "3.5" -> 3.5, "10.0" -> 10.0, "6" -> 6.0; leading and trailing blanks
    // are ignored. Anything that does not start with digits is no version
    // and compares as 0.0 (below every version a logger reports).
    static FirmwareVersion fromText(const QString &text);
    // The identification's version byte, read as decimal text with the last
    // digit as the minor: 35 -> 3.5, 7 -> 7.0, 100 -> 10.0.
    static FirmwareVersion fromIdentityByte(int value);

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    bool isValid() const { return m_valid; }
    // "3.5"; what the window shows and the log writes.
    QString text() const;

    bool below(const FirmwareVersion &other) const { return compare(other) < 0; }
    bool atLeast(const FirmwareVersion &other) const { return compare(other) >= 0; }
    bool above(const FirmwareVersion &other) const { return compare(other) > 0; }
    // Thresholds as they stand in the gates ("3.1").
    bool below(const char *threshold) const { return below(fromText(QString::fromLatin1(threshold))); }
    bool atLeast(const char *threshold) const { return atLeast(fromText(QString::fromLatin1(threshold))); }
    bool above(const char *threshold) const { return above(fromText(QString::fromLatin1(threshold))); }

    // Major first, then minor.
    int compare(const FirmwareVersion &other) const
    {
        if (m_major != other.m_major)
            return m_major < other.m_major ? -1 : 1;
        if (m_minor != other.m_minor)
            return m_minor < other.m_minor ? -1 : 1;
        return 0;
    }
    friend bool operator==(const FirmwareVersion &a, const FirmwareVersion &b) { return a.compare(b) == 0; }
    friend bool operator!=(const FirmwareVersion &a, const FirmwareVersion &b) { return a.compare(b) != 0; }
    friend bool operator<(const FirmwareVersion &a, const FirmwareVersion &b) { return a.compare(b) < 0; }

private:
    int m_major = 0;
    int m_minor = 0;
    bool m_valid = false;
};

// The version a text names, compared with a threshold ("3.1"): the shape
// most gates are written in.
inline bool versionBelow(const QString &version, const char *threshold)
{
    return FirmwareVersion::fromText(version).below(threshold);
}
inline bool versionAtLeast(const QString &version, const char *threshold)
{
    return !versionBelow(version, threshold);
}
inline bool versionAbove(const QString &version, const char *threshold)
{
    return FirmwareVersion::fromText(version).above(threshold);
}

} // namespace trovik
