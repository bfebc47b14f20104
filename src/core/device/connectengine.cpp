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
    id.memoryMegabytes = id_bytes[5] >> 3;
    return id;
}

ConnectResult ConnectEngine::identify(SettingsImage &image)
{
    DeviceQueries &q = m_queries;
    ConnectResult r;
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
    return m_queries.link().sendAndWaitReply(command) == 1;
}

} // namespace trovik
