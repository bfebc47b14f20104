#pragma once

namespace trovik {

class ControlModel;
class PortList;

// "Refresh": Combo1, But_Scan and But_Connect are disabled while the port list
// is filled again; Combo1's text becomes the selected item.
void But_Scan_Click(PortList &ports, ControlModel &hauptform);

} // namespace trovik
