#pragma once
#include "operations/readdatastatus.h"
#include "track/track.h"

#include <functional>

class QObject;

namespace trovik {

// What a front end shows around the buttons' handlers: the main window
// disabled while an operation runs, the "Please Wait" window, the Read Data
// progress window, the track window. Every reaction does nothing unless a
// front end overrides it, so the command-line tool and window-less tests run
// the handlers without one; the main window's shell shows its windows.
class Shell
{
public:
    virtual ~Shell();

    virtual void setMainWindowEnabled(bool) {}
    virtual void showWaitWindow(bool) {} // "Please Wait" (Form_wait)
    // Read Settings ("But_ReadSet"), run at the end of a connect; doing
    // nothing leaves the settings unread.
    virtual void readSettings() {}
    // The same for a connect whose exchanges run on the thread of `worker`:
    // `done` is called on this thread once the read has ended. Unless a front
    // end reads there as well, this reads here and then calls `done`.
    virtual void readSettingsOn(QObject *worker, std::function<void()> done);
    // The Read Data progress window ("Form_ReadData"): shown and hidden, and
    // the progress of a run.
    virtual void showReadDataWindow(bool) {}
    virtual void readDataProgress(const ReadDataProgress &) {}
    // Where a download can be looked at: when there is one, a successful Read
    // Data keeps the records, offers "Show Track" beside its result and hands
    // the track over when chosen.
    virtual bool canShowTrack() const { return false; }
    virtual void showTrack(Track) {}
    // The firmware updater's window ("Form_Updater"), shown without making it
    // modal and brought to the front; a run then waits for its Start or Cancel.
    virtual void showUpdaterWindow() {}

    // What the user does to try again after the logger's port went away:
    // in the window that is the Connect button.
    virtual QString againAfterPortLost() const { return QStringLiteral("Check the cable, then press Connect again."); }

    // A person edits the settings in this front end: before edits would be
    // lost (a disconnect), they are asked about.
    virtual bool editsSettings() const { return false; }

    // The shell that shows nothing, shared by every session without a window.
    static Shell &none();

protected:
    Shell() = default;
    Shell(const Shell &) = default;
    Shell &operator=(const Shell &) = default;
};

} // namespace trovik
