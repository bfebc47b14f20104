#pragma once
#include <QString>

#include <memory>

namespace trovik {
class DeviceLink;
}

namespace trovikctl {

// The TX_latency text the GUI would use: setup.cfg in the application folder,
// else the preset.
QString txLatencyText();

// The port-list entry the global options name: the virtual logger's with
// --demo, else the --port path. Empty, with `error` set, when neither is given.
QString portEntry(QString *error);

// Opens the link the global options name: the in-process virtual logger with
// --demo, else the serial port of --port. On failure returns null and sets
// `error` to one line for the user. `name` receives what was opened.
std::unique_ptr<trovik::DeviceLink> openLink(QString *error, QString *name = nullptr);

} // namespace trovikctl
