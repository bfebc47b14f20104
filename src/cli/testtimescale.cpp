// Only in trovikctl-scaled (src/cli/CMakeLists.txt), never in the shipped trovikctl.
#include "cli/testtimescale.h"

#include "operations/programpace.h"

#include <QByteArray>

namespace trovikctl {

bool applyTestTimeScale()
{
    const QByteArray text = qgetenv("TROVIK_TEST_TIME_SCALE");
    if (text.isEmpty())
        return false;
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (!ok || factor <= 0 || factor > 1)
        return false;
    trovik::setProgramPace(trovik::Pace(factor));
    return true;
}

namespace {
// Before main(): every link and session the commands make reads the pace
// when it is made.
[[maybe_unused]] const bool g_applied = applyTestTimeScale();
} // namespace

} // namespace trovikctl
