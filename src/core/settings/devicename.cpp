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

QString deviceNameOf(const SettingsImage::Block &a)
{
    return deviceNameFromBytes(QByteArrayView(reinterpret_cast<const char *>(a.data()) + 21, 20));
}

} // namespace trovik
