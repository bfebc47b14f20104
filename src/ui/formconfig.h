#pragma once
#include <QWidget>

#include <functional>

namespace trovik {

class Prompts;
class SettingsModel;

// "Advanced Device Settings" (Form_Config): receiver mode, charging, vibration
// switch, geofence and the battery voltage thresholds. Modeless; the main
// window stays disabled while it is open. Closing it (its "Close" button or the
// window frame) shows the note, enables the main window and takes the voltage
// fields into the threshold codes. Create it without a parent: a disabled main
// window would otherwise disable it too.
class FormConfig : public QWidget
{
    Q_OBJECT
public:
    FormConfig(SettingsModel &settings, Prompts &prompts, std::function<void(bool)> setMainWindowEnabled,
               QWidget *parent = nullptr);

    // "Advanced" on the main window: voltage fields from the codes, then show.
    void But_Advance_Click();
    // "Close".
    void Command1_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SettingsModel &m_settings;
    Prompts &m_prompts;
    std::function<void(bool)> m_setMainWindowEnabled;
};

} // namespace trovik
