// The VCC reply parser: "Bat:" + three digits, turned into a voltage text.
#include "device/devicequeries.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = DeviceQueries::voltageText(fuzz::view(data, size));
    if (text.size() > 3)
        __builtin_trap(); // the status line shows at most three characters
    return 0;
}
