/*
 * Runs the connect sequence on a link. It opens the port, probes, reads the settings memory and
 * the identity, and applies the identity override. It reads the settings again when their check
 * bytes do not fit the version, then derives identity and capabilities, sends a repair write where
 * the version needs one, and reads the status. identify fills the caller's SettingsImage;
 * connectOnLink turns its outcome into a ConnectOutcome, which carries the image whichever way the
 * connect ends.
 */
#include "device/connectengine.h"
#include "device/capabilities.h"

#include "device/devicequeries.h"
#include "link/devicelink.h"
#include "settings/devicename.h"
#include "settings/loggersettings.h"

namespace trovik {

namespace {
QString versionText(int major, int minor)
{
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}
} // namespace

Identity ConnectResult::identity() const
{
    Identity id;
    id.hardware = FirmwareVersion::fromText(hardware);
    id.software = FirmwareVersion::fromText(software);
    id.serial = serial;
    id.name = name;
    id.identified = identity_ok;
    id.model = id_bytes[3];
    // The top five bits of byte 5 give the megabytes: 0x40 gives 8.
    id.memoryMegabytes = id_bytes[5] >> 3;
    return id;
}

ConnectResult ConnectEngine::identify(SettingsImage &image)
{
    DeviceQueries &q = m_queries;
    ConnectResult r;
    // A failed probe returns the result as default-constructed, with no identity asked and no
    // fields filled.
    if (!q.probe())
        return r;
    q.link().mark_activity();

    if (!q.read_settings_memory(image)) {
        r.outcome = ConnectResult::Outcome::SettingsUnreadable;
        return r;
    }

    r.identityAsked = true;
    r.identity_ok = q.Device_ID();
    r.id_bytes = q.id_bytes;
    auto &a = image.image_a;
    if (r.identity_ok)
        apply_identity_override(a, q.id_bytes[2], q.id_bytes[4]);

    // Blocks of software "3.0" on carry check bytes: one that came without
    // has lost or gained a byte. Now that the version is known, ask again.
    bool trusted = q.settingsBlocksCheckedFor(versionText(a[3], a[4]));
    if (!trusted) {
        // The re-read goes into a copy, so a failed second read leaves the first image as it was.
        SettingsImage again = image;
        trusted = q.read_settings_memory(again, true);
        if (trusted) {
            if (r.identity_ok)
                apply_identity_override(again.image_a, q.id_bytes[2], q.id_bytes[4]);
            image = again;
        }
    }
    if (!trusted) {
        r.outcome = ConnectResult::Outcome::SettingsUntrusted;
        return r;
    }

    r.outcome = ConnectResult::Outcome::Identified;
    r.hardware = versionText(a[1], a[2]);
    r.software = versionText(a[3], a[4]);
    // Bytes 5 and 6 are high byte first: 0x01 and 0x2C give 300.
    r.serial = a[5] * 256 + a[6];
    r.name = deviceNameOf(a);
    return r;
}

QByteArray ConnectEngine::repairCommand(const QString &sw)
{
    Identity identity;
    identity.software = FirmwareVersion::fromText(sw);
    return capabilitiesFor(identity, false).repairOnConnect;
}

bool ConnectEngine::sendCommand(const QByteArray &command)
{
    // Only a reply result of 1 counts as answered.
    return m_queries.link().sendAndWaitReply(command) == 1;
}

ConnectOutcome connectOnLink(DeviceLink &link, DeviceQueries &queries, SettingsImage image, const Identity *typed,
                             const std::function<void(bool)> &portOpened)
{
    ConnectOutcome o;
    const bool opened = link.openPort();
    // Cleared right after opening, so bytes left from before the connect do not reach the probe.
    link.clearReceived();
    if (portOpened)
        portOpened(opened);
    // The image goes back to the caller unchanged, even though the port did not open.
    if (!opened) {
        o.kind = ConnectOutcome::Kind::PortNotOpened;
        o.portError = link.portError();
        o.image = std::move(image);
        return o;
    }
    ConnectEngine engine(queries);
    const ConnectResult r = engine.identify(image);
    o.found = r;
    o.image = std::move(image);
    switch (r.outcome) {
    case ConnectResult::Outcome::Identified: o.kind = ConnectOutcome::Kind::Connected; break;
    case ConnectResult::Outcome::NoAnswer: o.kind = ConnectOutcome::Kind::NoAnswer; break;
    case ConnectResult::Outcome::SettingsUnreadable: o.kind = ConnectOutcome::Kind::SettingsUnreadable; break;
    case ConnectResult::Outcome::SettingsUntrusted: o.kind = ConnectOutcome::Kind::SettingsUntrusted; break;
    }
    if (!r.ok())
        return o;

    Identity id = r.identity();
    // A typed identity replaces the versions and the name read from the logger, and it also
    // switches on admin mode for the capability gates.
    if (typed) {
        id.hardware = typed->hardware;
        id.software = typed->software;
        id.name = typed->name;
    }
    o.identity = id;
    o.capabilities = capabilitiesFor(id, typed != nullptr);
    if (!o.capabilities.repairOnConnect.isEmpty()) {
        o.repairSent = true;
        o.repairAnswered = engine.sendCommand(o.capabilities.repairOnConnect);
    }
    // The status is read with the final software text and with whether the identification passed
    // its check.
    o.status = queries.read_status(id.software.text(), r.identity_ok);
    return o;
}

} // namespace trovik
