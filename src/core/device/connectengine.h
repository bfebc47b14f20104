#pragma once
#include "device/capabilities.h"
#include "device/devicequeries.h"
#include "settings/settingsimage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace trovik {

class DeviceLink;

// What identifying a logger on an open port found.
struct ConnectResult
{
    enum class Outcome {
        Identified,         // answered, settings read and trusted
        NoAnswer,           // no "TRDY" to the probe
        SettingsUnreadable, // a settings block did not come
        SettingsUntrusted,  // blocks without their check bytes, also when asked again
    };
    Outcome outcome = Outcome::NoAnswer;
    bool identityAsked = false;      // DID was sent (the settings came)
    bool identity_ok = false;        // its reply passed its check
    std::array<quint8, 11> id_bytes{};
    // From settings block A, with the identity's versions in place.
    QString hardware;                // "5.0"
    QString software;                // "3.5"
    int serial = 0;
    QString name;

    bool ok() const { return outcome == Outcome::Identified; }
    // The logger as it identified itself (meaningful once ok()).
    Identity identity() const;
};

// The connect exchange on a port that is open: probe, settings memory,
// identification, and the settings asked for again when the software turns
// out to carry check bytes the blocks came without. Shows and logs nothing.
class ConnectEngine
{
public:
    explicit ConnectEngine(DeviceQueries &queries) : m_queries(queries) {}

    // Fills `image` with the blocks read (those read before a failure too)
    // and, once identified, block A's versions from the identity.
    ConnectResult identify(SettingsImage &image);

    // The repair write some early software versions need; empty for others.
    static QByteArray repairCommand(const QString &softwareText);
    // Sends a one-line command from an empty buffer: true when its reply came.
    bool sendCommand(const QByteArray &command);

private:
    DeviceQueries &m_queries;
};

// How a connect ended, and what it found.
struct ConnectOutcome
{
    enum class Kind {
        Connected,          // probed, settings read and trusted, identified
        NoPort,             // the transport factory named no port
        PortNotOpened,      // the port did not open (portError says why)
        NoAnswer,           // no "TRDY" to the probe
        SettingsUnreadable, // a settings block did not come
        SettingsUntrusted,  // blocks without their check bytes, also when asked again
        Busy,               // another exchange of this session is running
    };
    Kind kind = Kind::NoAnswer;
    QString portError;
    // What the logger said of itself, as its texts (hardware, software, serial, name).
    ConnectResult found;
    // The identity kept: the one found, or with the typed versions and name in admin mode.
    Identity identity;
    Capabilities capabilities;
    SettingsImage image;
    // The repair write of early software: whether one was sent and answered.
    bool repairSent = false;
    bool repairAnswered = false;
    // Battery, memory and clock, for software that reports them.
    DeviceQueries::Status status;

    bool ok() const { return kind == Kind::Connected; }
};

// The whole connect exchange on a link whose transport is set: the port
// opened, the logger identified into `image` (the blocks known before stay
// where none came), the repair write its software needs and its status read.
// With `typed` (admin mode) the versions and the name stay as typed there and
// the capabilities are admin mode's. `portOpened` is told whether the port
// opened before the logger is asked anything. Shows and logs nothing; runs on
// the link's thread.
ConnectOutcome connectOnLink(DeviceLink &link, DeviceQueries &queries, SettingsImage image,
                             const Identity *typed = nullptr,
                             const std::function<void(bool opened)> &portOpened = {});

} // namespace trovik
