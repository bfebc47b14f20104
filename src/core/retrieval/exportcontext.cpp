#include "retrieval/exportcontext.h"

namespace trovik {

QString ExportContext::deviceNameText() const
{
    QString name;
    name.reserve(deviceName.size());
    for (char c : deviceName)
        if (quint8(c) > 27)
            name.append(QChar(quint8(c)));
    return name;
}

} // namespace trovik
