/*
 * Shows a logger status read in the main window's Label_memvolt and Label_devicetime.
 * refresh_status reads the status through DeviceQueries and hands it straight to showDeviceStatus.
 */
#include "operations/statusline.h"

#include "operations/controlmodel.h"
#include "operations/sessiontexts.h"

namespace trovik {

void showDeviceStatus(ControlModel &hauptform, const DeviceQueries::Status &status)
{
    if (!status.asked)
        return;
    hauptform.setText(QStringLiteral("Label_memvolt"), statusLineText(status));
    hauptform.setVisible(QStringLiteral("Label_memvolt"), true);
    // Without a clock read, Label_devicetime keeps whatever an earlier read left there.
    if (!status.clockRead)
        return;
    if (status.clockOutOfSync) {
        hauptform.setText(QStringLiteral("Label_devicetime"), clockOutOfSyncText());
        hauptform.setColor(QStringLiteral("Label_devicetime"), 0xFF0000);
        hauptform.setVisible(QStringLiteral("Label_devicetime"), true);
    } else {
        // A clock in sync hides the label, which clears an earlier out-of-sync warning.
        hauptform.setVisible(QStringLiteral("Label_devicetime"), false);
    }
}

void refresh_status(DeviceQueries &queries, ControlModel &hauptform, const QString &softwareText,
                    bool identity_ok)
{
    showDeviceStatus(hauptform, queries.read_status(softwareText, identity_ok));
}

} // namespace trovik
