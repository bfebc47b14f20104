/*
 * Turns the logger's stored name bytes into text, and finds the characters of a new name that
 * those bytes could not hold.
 */
#include "settings/devicename.h"

namespace trovik {

QString deviceNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (char c : bytes)
        if (quint8(c) > 27)
            name.append(QChar(quint8(c)));
    return name;
}

QString unstorableNameCharacters(const QString &name)
{
    QString out;
    for (const QChar c : name)
        if ((c.unicode() <= 27 || c.unicode() > 0xFF) && !out.contains(c))
            out.append(c);
    return out;
}

QString deviceNameOf(const SettingsImage::Block &a)
{
    return deviceNameFromBytes(QByteArrayView(reinterpret_cast<const char *>(a.data()) + 21, 20));
}

} // namespace trovik
