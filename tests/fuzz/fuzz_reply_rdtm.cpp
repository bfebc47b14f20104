// The RDTM reply parser: "TIME:" + comma-separated fields up to the letter "a".
#include "device/devicequeries.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RdtmFields fields;
    DeviceQueries::parseRdtm(fuzz::view(data, size), fields);
    (void)DeviceQueries::deviceTotal(fields);
    return 0;
}
