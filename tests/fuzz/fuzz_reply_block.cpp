// The settings-block reply parser ("<" + 32 bytes + check byte or ">") and the
// link's view of where such a reply ends (line ends and "Y" lines inside the block).
#include "device/devicequeries.h"
#include "fuzzinput.h"
#include "link/devicelink.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Reader in(data, size);
    const QString address = QLatin1String(DeviceQueries::kSettingsAddresses[in.byte() % 6]);
    const QByteArray reply = in.rest();
    std::array<quint8, 65> block{};
    (void)DeviceQueries::parseMemBlock(reply, address, block);
    const bool ended = DeviceLink::blockReplyEnded(reply, "<", 33);
    const bool closed = DeviceLink::blockReplyClosed(reply, "<", 33);
    (void)ended;
    (void)closed;
    return 0;
}
