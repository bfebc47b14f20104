/*
 * Defines the main window's own controls, grouped by purpose, with captions and tooltips, and then
 * sets their start-up enabled and visible states. Tooltips follow an explicit value of 0 because
 * define takes the value before the tooltip. The settings fields are added to the same
 * ControlModel by the settings model.
 */
#include "operations/controls/mainwindowcontrols.h"

namespace trovik {

using K = ControlModel::Kind;

// The names of the settings fields below are also the keys of settings files
// (settings/settingsfile.cpp): they are fixed.
void defineMainWindowControls(ControlModel &m)
{
    // Port and connection.
    m.define("Combo1", K::Text, "COM-Port");
    m.define("But_Scan", K::Button, "Refresh");
    m.define("But_Connect", K::Button, "Connect", 0, "Connect with device via selected serial port");
    m.define("Shape1", K::Shape);
    // A colour of 0 means the default, so the status lamp is given white explicitly.
    m.setColor("Shape1", 0xFFFFFF);

    // Device identity.
    m.define("Text_HW", K::Text, "0");
    m.define("Text_SW", K::Text, "0");
    // The serial box starts at "99999", and the hardware and software boxes start at "0" until a
    // logger is read.
    m.define("Text_Ser", K::Text, "99999");
    m.define("Label_Serial", K::Label, "Serial");
    m.define("Label_DevName", K::Label, "Device Name");
    m.define("Text_DevName", K::Text, "", 0, "Name of the device");
    m.define("But_Incserial", K::Button, "+");

    // Device status.
    m.define("Label_memvolt", K::Label, "Memory / Volt");
    m.define("Label_devicetime", K::Label, "Device time");
    m.define("Label_Admin", K::Label, "");

    // Device commands.
    m.define("But_ReadSet", K::Button, "Read Settings", 0, "Read the settings from the device");
    m.define("But_WriteSet", K::Button, "Write Settings", 0, "Store settings in the device");
    m.define("But_ReadData", K::Button, "Read Data", 0, "Read recorded data from device");
    m.define("But_ViewTrack", K::Button, "View Track", 0, "Show a downloaded track");
    m.define("But_EraseData", K::Button, "Erase Data", 0, "Erase device memory");
    m.define("But_Check_Time", K::Button, "Check T", 0, "Check device time and computer time");
    // Firmware gating hides this button for software below "6.0" and shows it again in its
    // baseline.
    m.define("But_GPS", K::Button, "Satellite Teach", 0,
             "Start GPS Almanach acquisition (leads to faster GPS position)");
    m.define("But_Unbrick", K::Button, "Unbrick");
    // Starts both disabled and hidden; the gating baseline enables it but never shows it.
    m.define("But_Updater", K::Button, "Updater");
    m.define("But_camera", K::Button, "Camera", 0, "Advanced settings");

    // Settings editing buttons.
    m.define("But_Default", K::Button, "Default", 0, "Reset Settings");
    m.define("But_Advance", K::Button, "Advanced", 0, "Advanced settings");
    m.define("But_LoadSet", K::Button, "Settings from File", 0, "Load settings from a file");
    m.define("But_SaveSet", K::Button, "Settings to File", 0, "Write current settings to a file");
    m.define("But_Estimate", K::Button, "Battery Simulator", 0,
             "Simulated battery usage based on current settings");

    // Application.
    m.define("But_Setup", K::Button, "Setup Center", 0, "Control Center Setup");
    m.define("But_Batch", K::Button, "Batch Mode", 0, "Automatic processing of multiple devices");
    m.define("But_Exit", K::Button, "Exit");
    m.define("Image2", K::Shape);

    // Start-up states: the device buttons wait for a connect, the unlockable
    // buttons and the status labels are hidden.
    for (const char *b : {"But_ReadSet", "But_WriteSet", "But_EraseData", "But_ReadData",
                          "But_Check_Time", "But_Unbrick", "But_GPS", "But_Updater"})
        m.setEnabled(b, false);
    // These loops must come after the definitions, because setEnabled and setVisible abort on a
    // name that is not yet defined.
    for (const char *h : {"But_Unbrick", "But_Updater", "But_camera", "But_Incserial",
                          "Label_memvolt", "Label_devicetime"})
        m.setVisible(h, false);
}

} // namespace trovik
