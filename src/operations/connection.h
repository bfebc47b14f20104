#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace trovik {

struct AppContext;

// The window's settings differ from what the logger holds as last read or
// written (false while that is unknown).
bool settingsEditedSinceLogger(const AppContext &ctx);
// Before the connection ends with such edits, a person who edits settings is
// asked whether to go on (default No); true to go on.
bool confirmLeavingEdits(AppContext &ctx);

// How a press of "Connect" / "Disconnect" ended.
enum class ConnectionEnd {
    Declined,     // No to the question about settings not written: nothing was done
    NoPort,       // no port to open
    NotConnected, // the port did not open, or no logger answered as one
    Unsupported,  // connected, but the logger's software cannot take settings from here
    Connected,
    Disconnected, // the port closed (also when closing it reported an error)
    PortLost,     // the port went away during the run
};

// "Connect" / "Disconnect": opens the selected port, probes and identifies the
// logger, adapts the windows to its software, shows its status and reads its
// settings; or closes the connection. Every path ends with the window usable.
ConnectionEnd But_Connect_Click(AppContext &ctx);
// The same without the question about unwritten settings (asked already).
ConnectionEnd toggleConnection(AppContext &ctx);
// The same with the exchanges on the thread of `worker`: returns once the
// window's steps before them are done (at once after a No), and `done` is called
// on this thread when the window is usable again.
void But_Connect_ClickOn(AppContext &ctx, QObject *worker, std::function<void(ConnectionEnd)> done);
void toggleConnectionOn(AppContext &ctx, QObject *worker, std::function<void(ConnectionEnd)> done);

// The end of every device operation: when the port went away during it (the
// cable pulled, the adapter unplugged), says that the logger was disconnected
// and ends the connection as "Disconnect" does, so the window is usable again
// and shows "n/a". Also run when the port goes away while nothing runs. True
// when it did; each loss is reported once. `outcome` says in the same message
// what the operation kept ("The read ended early: ...").
bool handle_port_lost(AppContext &ctx, const QString &outcome = {});
// The same at the end of an operation that started when the link had counted
// `lossesBefore` losses (DeviceLink::portLossCount): true when the port went
// away during the operation, reported now or already.
bool portLostDuring(AppContext &ctx, int lossesBefore, const QString &outcome = {});

} // namespace trovik
