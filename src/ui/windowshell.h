#pragma once
#include "operations/shell.h"

#include <functional>

namespace trovik {

class MainController;

// What the main window shows around the buttons' handlers: itself disabled
// while an operation runs and back in front when it ends, "Please Wait", the
// Read Data progress window and the track window; Read Settings at the end of
// a connect.
class WindowShell : public Shell
{
public:
    explicit WindowShell(MainController &controller) : m_c(controller) {}

    void setMainWindowEnabled(bool on) override;
    void showWaitWindow(bool on) override;
    void readSettings() override;
    void readSettingsOn(QObject *worker, std::function<void()> done) override;
    void showReadDataWindow(bool on) override;
    void readDataProgress(const ReadDataProgress &progress) override;
    bool canShowTrack() const override { return true; }
    bool editsSettings() const override { return true; }
    void showTrack(Track track) override;
    void showUpdaterWindow() override;

    // Told of every progress report once the progress window shows it; none
    // when empty (tests watch a run through it).
    std::function<void(const ReadDataProgress &)> onReadDataProgressShown;

private:
    MainController &m_c;
};

} // namespace trovik
