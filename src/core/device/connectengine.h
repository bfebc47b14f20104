#pragma once
#include "device/capabilities.h"
#include "settings/settingsimage.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace trovik {

class DeviceQueries;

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

} // namespace trovik
