#include "cli/testtimescale.h"

#include "operations/programpace.h"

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
        trovik::setProgramPace(trovik::Pace(factor));
}

} // namespace trovikctl
