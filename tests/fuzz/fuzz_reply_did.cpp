// The DID reply parser: "ID" + four payload bytes + check byte, anywhere in the buffer.
#include "device/devicequeries.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::array<quint8, 11> id{};
    if (DeviceQueries::parseDeviceId(fuzz::view(data, size), id)) {
        (void)DeviceQueries::hardwareText(id[2]);
        (void)DeviceQueries::softwareText(id[4]);
    }
    return 0;
}
