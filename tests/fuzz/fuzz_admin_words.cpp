// The admin-words loader (key=sha256:HEX lines) and a match against it.
#include "files/adminwords.h"
#include "fuzzinput.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AdminWords words = AdminWords::parse(fuzz::view(data, size));
    (void)words.match(QStringLiteral("kilmarva"));
    return 0;
}
