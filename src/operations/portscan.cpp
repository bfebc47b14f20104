/*
 * "Refresh" handler: disables the connect, scan and port-combo controls, refills the port list,
 * copies the selected port into Combo1, then enables all three again.
 */
#include "operations/portscan.h"

#include "operations/controlmodel.h"
#include "link/portlist.h"

namespace trovik {

void But_Scan_Click(PortList &ports, ControlModel &hauptform)
{
    const QStringList controls{QStringLiteral("But_Connect"), QStringLiteral("But_Scan"), QStringLiteral("Combo1")};
    for (const QString &c : controls)
        hauptform.setEnabled(c, false);
    ports.fill_port_list();
    hauptform.setText(QStringLiteral("Combo1"), ports.selectedItem());
    for (const QString &c : controls)
        hauptform.setEnabled(c, true);
}

} // namespace trovik
