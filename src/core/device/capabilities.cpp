/*
 * Derives each capability of a logger from its software version, except camera, which reads the
 * identification; admin mode lifts the gates built with gate.
 */
#include "device/capabilities.h"

namespace trovik {

Capabilities capabilitiesFor(const Identity &identity, bool adminMode)
{
    const FirmwareVersion &sw = identity.software;
    // Gates that admin mode lifts: the user interface offers the function
    // whatever the logger says it runs.
    const auto gate = [&](const char *from) { return adminMode || sw.atLeast(from); };

    Capabilities c;
    c.pageReads = gate("3.7");
    // A strict comparison: 3.6 itself is not offered fast reads, while 3.7 is.
    c.offerFastRead = sw.above("3.6");
    c.checkBytes = sw.atLeast("3.0");
    c.recordLength = sw.atLeast("6.0") ? 23 : 19;
    c.temperatureOption = sw.atLeast("2.4");
    c.speedOption = sw.atLeast("3.0");
    c.fullClock = sw.atLeast("3.1");
    c.clockOnStatus = sw.atLeast("3.9");
    c.advancedSync = gate("3.1");
    c.almanac = gate("6.0");
    // Bits 2..4 equal to 1 means the masked value is 4, so model 0x05 is a camera logger and 0x08
    // is not. Unlike Identity::cameraModel, this also requires a passed identification.
    c.camera = identity.identified && (identity.model & 0x1C) == 4;
    // Versions newer than kNewestSupportedSoftware, such as 6.9, cannot write settings unless
    // admin mode is on.
    c.writeSettings = adminMode || !sw.above(kNewestSupportedSoftware);
    c.firmwareUpdate = gate("6.2");
    if (sw == FirmwareVersion(3, 0))
        c.repairOnConnect = QByteArrayLiteral("TW02AF00\r\n");
    else if (sw == FirmwareVersion(3, 2) || sw == FirmwareVersion(3, 3) || sw == FirmwareVersion(3, 4))
        c.repairOnConnect = QByteArrayLiteral("TW02B600\r\n");
    // The repair write wins where there is one. Otherwise "RST" goes to versions above 3.5, so 3.0
    // gets "TW02AF00", 3.6 gets "RST", and 3.1 and 3.5 get nothing.
    c.unbrickCommand = !c.repairOnConnect.isEmpty() ? c.repairOnConnect
                       : sw.above("3.5")            ? QByteArrayLiteral("RST\r\n")
                                                    : QByteArray();
    return c;
}

} // namespace trovik
