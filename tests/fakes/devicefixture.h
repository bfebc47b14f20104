#pragma once
#include "operations/controlmodel.h"
#include "fakes/scriptedprompts.h"
#include "fakes/scriptedshell.h"
#include "link/transport.h"
#include "operations/headlesssession.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>

namespace trovik {
class DeviceLink;
class Transport;
class DeviceQueries;
class EventLog;
class Preferences;
class SettingsModel;
namespace emu {
class VirtualLogger;
struct LoggerConfig;
} // namespace emu
} // namespace trovik

namespace trovik::test {

// The main window's state without its widgets: models, preferences, link,
// queries, event log in a fresh folder, scripted prompts and a scripted shell
// (unscripted, it shows nothing and reads no settings after a connect), with
// the port list's selection leading to an in-process virtual logger.
// Everything the host writes is recorded.
class DeviceFixture
{
public:
    // The session's link, and whatever else the test makes while the fixture
    // lives, run at `timeScale`: it is the program's pace until the fixture
    // goes (operations/programpace.h). At a twentieth of real time the shortest
    // wait (a page, 1.25 s) is 62 ms: long enough that a machine busy with
    // other builds and tests does not turn a clean reply into a time-out.
    explicit DeviceFixture(const emu::LoggerConfig &logger, double timeScale = 0.05);
    ~DeviceFixture();

private:
    ScriptedPrompts m_prompts;
    ScriptedShell m_shell;
    HeadlessSession m_session;

public:
    ScriptedPrompts &prompts = m_prompts;
    ScriptedShell &shell = m_shell;
    AppContext &ctx = m_session.ctx;
    ControlModel &main = m_session.main;
    std::unique_ptr<Preferences> &prefs = m_session.prefs;
    std::unique_ptr<SettingsModel> &settings = m_session.settings;
    std::unique_ptr<DeviceLink> &link = m_session.link;
    std::unique_ptr<DeviceQueries> &queries = m_session.queries;
    std::unique_ptr<EventLog> &log = m_session.log;
    std::shared_ptr<emu::VirtualLogger> logger;
    QByteArray written;     // every byte the host sent
    bool noPort = false;    // the selection names no port
    QString openError;      // non-empty: opening the port fails with this
    // Applied to every piece of the logger's answers as it arrives (a line
    // that loses or changes bytes); none when empty.
    std::function<QByteArray(const QByteArray &)> replyFilter;

    QString logText() const;

    // The cable of the port now in use (or of the next one opened): pulled
    // after that many more command lines have been written (the last one
    // still goes out), or at once.
    void pullCableAfter(int commands);
    void pullCableAfterBytes(int bytes); // of the port now in use, raw bytes included
    void pullCable();

private:
    QPointer<Transport> m_transport; // owned by the link
    int m_pullAfter = -1;
};

} // namespace trovik::test
