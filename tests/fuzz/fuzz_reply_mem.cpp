// The MEM reply parser: "Mem:" + 4 hex + separator + 4 hex, and the percentage text.
#include "device/devicequeries.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qint32 used = 0;
    qint32 total = 0;
    if (DeviceQueries::parseMem(fuzz::view(data, size), used, total)) {
        if (used < 0 || used > 0xFFFF || total < 0 || total > 0xFFFF)
            __builtin_trap(); // four hex digits at most
        (void)DeviceQueries::memPercentText(used, total);
    }
    return 0;
}
