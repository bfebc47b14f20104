// The setup.cfg loader: key=value lines into the preferences, then written back.
#include "operations/preferences.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApp();
    Preferences prefs;
    prefs.applySetupText(fuzz::view(data, size));
    (void)prefs.setupText();
    return 0;
}
