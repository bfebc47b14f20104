// The site-settings loader (center.cfg, key=value lines).
#include "files/centersettings.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CenterSettings s = CenterSettings::parse(fuzz::view(data, size));
    if (s.updateUrl.isEmpty())
        __builtin_trap(); // an empty value keeps the default
    return 0;
}
