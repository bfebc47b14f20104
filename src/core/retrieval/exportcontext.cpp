#include "retrieval/exportcontext.h"

#include "settings/devicename.h"

namespace trovik {

QString ExportContext::deviceNameText() const
{
    if (deviceNameGiven.isEmpty())
        return deviceNameFromBytes(deviceName);
    // A given name follows the logger's rule: codes of 27 and below are no part of it.
    QString name;
    for (const QChar c : deviceNameGiven)
        if (c.unicode() > 27)
            name.append(c);
    return name;
}

} // namespace trovik
