#pragma once
#include "operations/settingsmodel.h"

#include <QStringList>

namespace trovik::test {

// Every settings control of the three windows with its text, value and
// enabled state, and the three threshold codes, for before/after comparisons.
// The status line is left out: it is refreshed after every exchange.
inline QStringList settingsSnapshot(const SettingsModel &s)
{
    QStringList out;
    for (const ControlModel *m : {&s.main(), &s.config(), &s.camera()})
        for (const QString &name : m->names()) {
            if (name == QLatin1String("Label_memvolt") || name == QLatin1String("Label_devicetime"))
                continue;
            const auto &c = m->control(name);
            out << QStringLiteral("%1.%2=%3/%4/%5").arg(m->windowName(), name, c.text).arg(c.value).arg(c.enabled);
        }
    out << QStringLiteral("U=%1,%2,%3").arg(s.U1).arg(s.U2).arg(s.U3);
    return out;
}

} // namespace trovik::test
