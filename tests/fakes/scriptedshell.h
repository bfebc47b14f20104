#pragma once
#include "operations/shell.h"

#include <functional>

namespace trovik::test {

// A shell a test scripts: each reaction that is set runs when a handler asks
// for it; unset ones do nothing. With onShowTrack set, Read Data offers
// "Show Track" as it does in the window.
class ScriptedShell : public Shell
{
public:
    std::function<void(bool)> onSetMainWindowEnabled;
    std::function<void(bool)> onShowWaitWindow;
    std::function<void()> onReadSettings;
    std::function<void(bool)> onShowReadDataWindow;
    std::function<void(const ReadDataProgress &)> onReadDataProgress;
    std::function<void(Track)> onShowTrack;
    std::function<void()> onShowUpdaterWindow;

    void setMainWindowEnabled(bool on) override
    {
        if (onSetMainWindowEnabled)
            onSetMainWindowEnabled(on);
    }
    void showWaitWindow(bool on) override
    {
        if (onShowWaitWindow)
            onShowWaitWindow(on);
    }
    void readSettings() override
    {
        if (onReadSettings)
            onReadSettings();
    }
    void showReadDataWindow(bool on) override
    {
        if (onShowReadDataWindow)
            onShowReadDataWindow(on);
    }
    void readDataProgress(const ReadDataProgress &progress) override
    {
        if (onReadDataProgress)
            onReadDataProgress(progress);
    }
    bool canShowTrack() const override { return bool(onShowTrack); }
    void showTrack(Track track) override
    {
        if (onShowTrack)
            onShowTrack(std::move(track));
    }
    void showUpdaterWindow() override
    {
        if (onShowUpdaterWindow)
            onShowUpdaterWindow();
    }
};

} // namespace trovik::test
