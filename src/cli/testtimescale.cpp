#include "cli/testtimescale.h"

#include "common/waits.h"

#include <QByteArray>

namespace trovikctl {

void applyTestTimeScale()
{
    const QByteArray text = qgetenv("TROVIK_TEST_TIME_SCALE");
    if (text.isEmpty())
        return;
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (ok && factor > 0 && factor <= 1)
        trovik::TimeScale::set(factor);
}

} // namespace trovikctl
