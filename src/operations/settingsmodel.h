#pragma once
#include "operations/controlmodel.h"

#include <QDate>
#include <QObject>

#include <functional>

namespace trovik {

// The settings editor's state: every settings control of the main window
// (defined into the window's own model "hauptform"), the advanced dialog's
// model "Form_Config", the camera dialog's model "Form_Camera" and the three
// voltage threshold codes. The field rules run inside the models, so Read
// Settings, settings files, the defaults and the user all get the same clamps.
class SettingsModel : public QObject
{
    Q_OBJECT
public:
    // `hauptform` must already hold the main window's own controls
    // (defineMainWindowControls): the rules use Text_SW, Text_Ser and Text_DevName.
    explicit SettingsModel(ControlModel &hauptform, QObject *parent = nullptr);

    ControlModel &main() { return m_main; }
    const ControlModel &main() const { return m_main; }
    ControlModel &config() { return m_config; }
    const ControlModel &config() const { return m_config; }
    ControlModel &camera() { return m_camera; }
    const ControlModel &camera() const { return m_camera; }

    // Where the scheduler rule learns whether admin mode is on (false until set).
    void setAdminModeSource(std::function<bool()> adminMode);
    bool adminMode() const { return m_adminMode && m_adminMode(); }

    // Voltage threshold codes: volts x 51 (255 = 5.0 V), 0 = device default.
    // U1 and U2 may carry a fraction until they are encoded; U3 is a whole byte.
    double U1 = 0;
    double U2 = 0;
    int U3 = 0;

    // Factory defaults into every settings control. `connected` keeps the
    // identity fields of an attached device; `utcToday` fills the date groups.
    // (The caller clears its stop_requested flag.)
    void load_defaults(bool connected, const QDate &utcToday);
    // "+": the serial number plus one (the field rule caps it).
    void But_Incserial_Click();

    void Command1_Click(int index);
    void Command2_Click(int row);

    // Advanced dialog: the voltage fields shown from the codes (on opening) ...
    void showVoltageFields();
    // ... and read back into the codes (on closing). False when the thresholds
    // were inconsistent and all three codes were reset to 0 (device defaults).
    bool set_voltage();

    static QString voltsText(double code); // code -> volts text, 2 decimals ("3.92", "0")
    static double voltsToCode(double volts);

private:
    ControlModel &m_main;
    ControlModel m_config;
    ControlModel m_camera;
    std::function<bool()> m_adminMode;
};

} // namespace trovik
