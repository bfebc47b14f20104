/*
 * Reads the main window's model after a connect into a ConnectedLogger: the identity texts, the
 * status and clock-warning labels together with whether they are visible, and whether the Write
 * Settings and firmware update buttons are enabled.
 */
#include "operations/connectedlogger.h"

#include "operations/controlmodel.h"

namespace trovik {

ConnectedLogger connectedLogger(const ControlModel &m)
{
    ConnectedLogger l;
    l.hardware = m.text(QStringLiteral("Text_HW"));
    l.software = m.text(QStringLiteral("Text_SW"));
    l.serial = m.text(QStringLiteral("Text_Ser"));
    l.name = m.text(QStringLiteral("Text_DevName"));
    l.statusShown = m.visible(QStringLiteral("Label_memvolt"));
    l.status = m.text(QStringLiteral("Label_memvolt"));
    l.clockWarningShown = m.visible(QStringLiteral("Label_devicetime"));
    l.clockWarning = m.text(QStringLiteral("Label_devicetime"));
    l.canWriteSettings = m.enabled(QStringLiteral("But_WriteSet"));
    l.canUpdateFirmware = m.enabled(QStringLiteral("But_Updater"));
    return l;
}

} // namespace trovik
