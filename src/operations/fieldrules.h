#pragma once
#include "operations/controlmodel.h"

namespace trovik {

// The change rules of the settings fields: upper limits on numbers, the retry
// rule, the enable/disable rules behind the check boxes, and the limits and
// enabling rules of the advanced and camera dialogs. They run inside the models
// on every change, whoever makes it.
class FieldRules
{
public:
    static void installMain(ControlModel &hauptform);
    static void installConfig(ControlModel &formConfig);
    static void installCamera(ControlModel &formCamera);

    // A text above `max` becomes `max`; one below `min` becomes `min` (when given).
    static void limit(ControlModel &m, const QString &name, double max);
    static void limit(ControlModel &m, const QString &name, double min, double max);
    // Ticking `check` enables `targets`, clearing it disables them.
    static void enables(ControlModel &m, const QString &check, const QStringList &targets);
};

} // namespace trovik
