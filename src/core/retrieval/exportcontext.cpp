#include "retrieval/exportcontext.h"

#include "settings/devicename.h"

namespace trovik {

QString ExportContext::deviceNameText() const
{
    return deviceNameFromBytes(deviceName);
}

} // namespace trovik
