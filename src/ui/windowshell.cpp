/*
 * Carries out the Shell requests on the windows the MainController holds: the main window's
 * enabled state, the wait window, the Read Data progress window, the track viewer and the updater
 * form. Settings reads go to the But_ReadSet_Click handlers with the controller's context.
 */
#include "ui/windowshell.h"

#include "operations/readsettings.h"
#include "ui/formreaddata.h"
#include "ui/formupdater.h"
#include "ui/formwait.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/trackviewer.h"

namespace trovik {

void WindowShell::setMainWindowEnabled(bool on)
{
    m_c.m_main->setEnabled(on);
    // Once m_unloaded is set, the main window is only re-enabled and is no longer shown or raised.
    if (on && !m_c.m_unloaded) {
        // Operations end with the main window shown and in front.
        m_c.m_main->show();
        m_c.m_main->raise();
        m_c.m_main->activateWindow();
    }
}

void WindowShell::showWaitWindow(bool on)
{
    if (on) {
        m_c.m_wait->show();
        m_c.m_wait->raise();
    } else {
        m_c.m_wait->hide();
    }
}

void WindowShell::readSettings()
{
    But_ReadSet_Click(m_c.m_ctx);
}

void WindowShell::readSettingsOn(QObject *worker, std::function<void()> done)
{
    But_ReadSet_ClickOn(m_c.m_ctx, worker, std::move(done));
}

void WindowShell::showReadDataWindow(bool on)
{
    if (on) {
        // Reset before showing, so a new read does not start with the previous run's progress on
        // screen.
        m_c.m_readData->reset();
        m_c.m_readData->show();
        m_c.m_readData->raise();
    } else {
        m_c.m_readData->hide();
    }
}

void WindowShell::readDataProgress(const ReadDataProgress &progress)
{
    m_c.m_readData->showProgress(progress);
    // The hook runs only after the window has shown the report, so a watcher sees the state the
    // user sees.
    if (onReadDataProgressShown)
        onReadDataProgressShown(progress);
}

void WindowShell::showTrack(Track track)
{
    m_c.m_tracks->show(std::move(track));
}

void WindowShell::showUpdaterWindow()
{
    m_c.m_updaterForm->showForRun();
}

} // namespace trovik
