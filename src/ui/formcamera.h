#pragma once
#include <QWidget>

#include <functional>

namespace trovik {

class SettingsModel;

// "Camera Settings" (Form_Camera): photo or video mode with count and duration.
// Modeless; the main window stays disabled while it is open and is enabled
// again by "Close" or by closing the window frame. Create it without a parent.
class FormCamera : public QWidget
{
    Q_OBJECT
public:
    FormCamera(SettingsModel &settings, std::function<void(bool)> setMainWindowEnabled, QWidget *parent = nullptr);

    // "Camera" on the main window.
    void But_camera_Click();
    // "Close".
    void But_Cam_Close_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void(bool)> m_setMainWindowEnabled;
};

} // namespace trovik
