/*
 * Converts between the LoggerSettings values the editor holds and the logger's settings blocks A
 * and B, whose bytes are numbered from 1. decodeSettings reads every field out of both blocks.
 * encodeSettings fills the blocks of a fresh EncodedSettings from the values, copies some bytes
 * back from the block A just read, and rounds and clamps each number through fieldValue.
 * Multi-byte fields are stored most significant byte first. The software version text decides how
 * the date-group years are coded and whether the memory-slot bits are written.
 */
#include "settings/loggersettings.h"
#include "device/firmwareversion.h"

#include "common/textnum.h"
#include "settings/devicename.h"

#include <algorithm>
#include <tuple>

namespace trovik {

namespace {

using Block = SettingsImage::Block;
using Slot = LoggerSettings::Slot;

// A field's value: rounded half to even, then kept inside what its bytes can
// carry (the field rules keep real values inside anyway).
qint64 fieldValue(double v, qint64 max)
{
    // Examples: 2.5 becomes 2, 3.5 becomes 4, -1 becomes 0, and 70000 in a 16-bit field becomes
    // 65535.
    return std::clamp<qint64>(roundHalfEven(v), 0, max);
}

void put8(Block &b, int at, double v) { b[at] = static_cast<quint8>(fieldValue(v, 0xFF)); }
// The high byte goes first: 0x1234 is stored as 0x12 at `at` and 0x34 at `at + 1`; get16 reads the
// same order back.
void put16(Block &b, int at, double v)
{
    const qint64 x = fieldValue(v, 0xFFFF);
    b[at] = static_cast<quint8>(x >> 8);
    b[at + 1] = static_cast<quint8>(x & 0xFF);
}
void put24(Block &b, int at, double v)
{
    const qint64 x = fieldValue(v, 0xFFFFFF);
    b[at] = static_cast<quint8>(x >> 16);
    b[at + 1] = static_cast<quint8>((x >> 8) & 0xFF);
    b[at + 2] = static_cast<quint8>(x & 0xFF);
}
int get16(const Block &b, int at) { return b[at] << 8 | b[at + 1]; }
int get24(const Block &b, int at) { return b[at] << 16 | b[at + 1] << 8 | b[at + 2]; }

int bit(bool on, int value) { return on ? value : 0; }

// The date groups in the order of their bytes (block B 53..56, 57..60, 61..64).
constexpr LoggerSettings::Date LoggerSettings::*kDates[] = {
    &LoggerSettings::delayedStart, &LoggerSettings::recoveryStart, &LoggerSettings::stopRecording};

auto dateTie(const LoggerSettings::Date &d) { return std::tie(d.enabled, d.hour, d.day, d.month, d.year); }

} // namespace

bool LoggerSettings::operator==(const LoggerSettings &o) const
{
    auto fields = [](const LoggerSettings &s) {
        return std::tie(s.hwMajor, s.hwMinor, s.swMajor, s.swMinor, s.softwareVersion, s.serial, s.intervalMain,
                        s.intervalA, s.intervalB, s.gpsTimeout, s.positionsBeforeLog, s.retryDelay,
                        s.recoveryInterval, s.speedThreshold, s.fastInterval, s.blackoutTime, s.name, s.ledOff,
                        s.geofence, s.lock3D, s.scheduler, s.noTurningOff, s.secondChance, s.synchronous,
                        s.blackout, s.logWithoutPosition, s.slot1Temperature, s.slot2Speed, s.speedTriggered,
                        s.gpsWhileCharging, s.advancedSync, s.logBattery, s.vibrationMode,
                        s.chargeWhileOperating, s.ephemeris, s.lowChargeCurrent, s.glonass,
                        s.vibrationThreshold, s.camera, s.photoCount, s.videoSeconds, s.receiverLowPower,
                        s.receiverMode, s.keepAlive, s.voltageStartup, s.voltageShutdown, s.voltageCritical,
                        s.schedule);
    };
    // Each date group is compared field by field through dateTie, so a disabled group's hour, day,
    // month and year still count.
    return fields(*this) == fields(o) && dateTie(delayedStart) == dateTie(o.delayedStart)
           && dateTie(recoveryStart) == dateTie(o.recoveryStart)
           && dateTie(stopRecording) == dateTie(o.stopRecording);
}

// Software below 3.1 stores the two-digit year as it is; later software counts from 15, so 17
// becomes 2 and any year before 15 becomes 0.
int year_code(int twoDigitYear, const QString &version)
{
    if (versionBelow(version, "3.1"))
        return twoDigitYear;
    return twoDigitYear < 15 ? 0 : twoDigitYear - 15;
}

int year_from_code(int code, const QString &version)
{
    // With software 3.1 or later, a year before 15 that year_code wrote as 0 reads back as 15.
    return versionBelow(version, "3.1") ? code : code + 15;
}

QString blockDigits(const SettingsImage::Block &block)
{
    QString s;
    // Index 0 is skipped because the block bytes are numbered from 1; without separators, bytes 3,
    // 0 and 12 print as "3012".
    for (int i = 1; i <= 64; ++i)
        s += QString::number(block[i]);
    return s;
}

void apply_identity_override(SettingsImage::Block &a, quint8 idByte2, quint8 idByte4)
{
    // Hardware major is the low five bits of identity byte 2 plus 3, and hardware minor is
    // cleared.
    a[1] = static_cast<quint8>((idByte2 & 0x1F) + 3);
    a[2] = 0;
    // Identity byte 4 is split at its last decimal digit: 52 gives software 5.2, 123 gives 12.3
    // and 7 gives 7.0.
    const QString s = QString::number(idByte4);
    if (s.size() > 1) {
        a[3] = static_cast<quint8>(s.left(s.size() - 1).toInt());
        a[4] = static_cast<quint8>(s.right(1).toInt());
    } else {
        a[3] = static_cast<quint8>(s.toInt());
        a[4] = 0;
    }
}

LoggerSettings decodeSettings(const Block &a, const Block &b)
{
    LoggerSettings s;
    s.hwMajor = a[1];
    s.hwMinor = a[2];
    s.swMajor = a[3];
    s.swMinor = a[4];
    // The version text is built here, before the date groups, because year_from_code needs it
    // below.
    s.softwareVersion = QString::number(a[3]) + QLatin1Char('.') + QString::number(a[4]);
    s.serial = get16(a, 5);
    s.intervalMain = get24(a, 7);
    s.gpsTimeout = get16(a, 13);
    s.positionsBeforeLog = a[15];
    s.retryDelay = get16(a, 16);
    s.recoveryInterval = get16(a, 18);
    s.speedThreshold = a[20];
    s.name = deviceNameOf(a);

    const int fa = a[10], fb = a[11], fc = a[12];
    s.ledOff = fa & 1;
    s.geofence = fa & 2;
    s.lock3D = fa & 4;
    s.scheduler = fa & 8;
    s.noTurningOff = fa & 16;
    s.secondChance = fa & 64;
    s.synchronous = fb & 1;
    s.blackout = fb & 2;
    s.logWithoutPosition = fb & 4;
    s.slot1Temperature = fb & 8; // also where the software no longer writes these bits
    s.slot2Speed = fb & 16;
    s.speedTriggered = fb & 64;
    s.gpsWhileCharging = fb & 128;
    s.advancedSync = fc & 1;
    s.logBattery = fc & 2;
    // Vibration mode is the two bits of value 4 and 8: a flags C byte of 0x0C gives mode 3.
    s.vibrationMode = (fc >> 2) & 3;
    s.chargeWhileOperating = fc & 16;
    s.ephemeris = fc & 32;
    s.lowChargeCurrent = fc & 64;
    s.glonass = fc & 128;

    s.vibrationThreshold = a[53];
    const int camera = a[54];
    // Video length counts 15-second steps, so a code of 128 + 4 gives 60 s; the unused setting
    // gets its default, and with neither bit set the camera stays Off.
    if (camera & 128) { // tested before the photo bit
        s.camera = LoggerSettings::Camera::Video;
        s.videoSeconds = (camera & 63) * 15;
        s.photoCount = 1;
    } else if (camera & 64) {
        s.camera = LoggerSettings::Camera::Photo;
        s.photoCount = camera & 63;
        s.videoSeconds = 15;
    }
    s.receiverLowPower = a[55] & 2;
    s.receiverMode = a[56] & 7;
    // Any nonzero keep-alive code reads as on.
    s.keepAlive = a[57] != 0;
    s.fastInterval = get16(a, 58);
    s.blackoutTime = get16(a, 60);
    s.voltageStartup = a[62];
    s.voltageShutdown = a[63];
    s.voltageCritical = a[64];

    // Hour h takes two bytes, 2h+1 for slot A and 2h+2 for slot B, with day 0 in the top bit: hour
    // 0 uses bytes 1 and 2, and hour 23 uses bytes 47 and 48.
    for (int h = 0; h < LoggerSettings::Hours; ++h) {
        for (int d = 0; d < LoggerSettings::Days; ++d) {
            const int mask = 0x80 >> d;
            if (b[2 * h + 2] & mask) // "B" wins when both are set
                s.schedule[d][h] = Slot::B;
            else if (b[2 * h + 1] & mask)
                s.schedule[d][h] = Slot::A;
        }
    }

    s.intervalA = get16(b, 49);
    s.intervalB = get16(b, 51);
    // Each group is four bytes from byte 53 on: hour, day, month and year code.
    for (int g = 0; g < 3; ++g) {
        const int at = 53 + 4 * g;
        LoggerSettings::Date &date = s.*kDates[g];
        date.enabled = b[at + 3] != 0; // a group without a year is off
        if (!date.enabled)
            continue;
        date.hour = b[at];
        date.day = b[at + 1];
        date.month = b[at + 2];
        date.year = year_from_code(b[at + 3], s.softwareVersion);
    }
    return s;
}

EncodedSettings encodeSettings(const LoggerSettings &s, const Block &current, const EncodeParams &p)
{
    EncodedSettings out;
    Block &a = out.a;
    Block &b = out.b;
    // The device's own name and thresholds are kept only when a batch is in use and its choice
    // asks for it.
    const bool keepDevice = p.inBatch && p.keepDeviceSpecifics;
    const QString &sw = s.softwareVersion;

    // The std::copy ends are exclusive, so begin() + 7 copies bytes 1..6.
    if (!p.admin_mode) {
        std::copy(current.begin() + 1, current.begin() + 7, a.begin() + 1);
    } else {
        put8(a, 1, s.hwMajor);
        put8(a, 2, s.hwMinor);
        put8(a, 3, s.swMajor);
        put8(a, 4, s.swMinor);
        put16(a, 5, s.serial);
    }
    // begin() + 41 to begin() + 53 copies bytes 41..52 from the block just read.
    std::copy(current.begin() + 41, current.begin() + 53, a.begin() + 41);

    // Block A gets interval A as it stands, so 0 stays 0 here, while block B gets it raised to at
    // least 1 further down.
    put24(a, 7, s.intervalA); // the value before the minimum below
    // A time-out of 0 is written as 10; one of 10.4 stays 10.4 in out and is rounded to 10 by
    // put16.
    out.gpsTimeout = s.gpsTimeout < 10 ? 10 : s.gpsTimeout;
    put16(a, 13, out.gpsTimeout);

    if (keepDevice) {
        std::copy(current.begin() + 21, current.begin() + 41, a.begin() + 21);
    } else {
        // Names longer than 20 characters are cut. Bytes after a shorter name stay zero, and
        // decoding drops them.
        const QByteArray name = s.name.left(20).toLatin1();
        for (int i = 0; i < name.size(); ++i)
            a[21 + i] = static_cast<quint8>(name.at(i));
    }

    // Each flag byte is the sum of its set bits, using the same masks decodeSettings tests.
    a[10] = static_cast<quint8>(bit(s.ledOff, 1) + bit(s.geofence, 2) + bit(s.lock3D, 4) + bit(s.scheduler, 8)
                                + bit(s.noTurningOff, 16) + bit(s.secondChance, 64));
    int flagsB = bit(s.synchronous, 1) + bit(s.blackout, 2) + bit(s.logWithoutPosition, 4)
                 + bit(s.speedTriggered, 64) + bit(s.gpsWhileCharging, 128);
    // Only software below 6.0 gets the two memory-slot bits; for later versions they stay zero.
    if (versionBelow(sw, "6.0"))
        flagsB += bit(s.slot1Temperature, 8) + bit(s.slot2Speed, 16);
    a[11] = static_cast<quint8>(flagsB);
    a[12] = static_cast<quint8>(bit(s.advancedSync, 1) + bit(s.logBattery, 2) + ((s.vibrationMode & 3) << 2)
                                + bit(s.chargeWhileOperating, 16) + bit(s.ephemeris, 32)
                                + bit(s.lowChargeCurrent, 64) + bit(s.glonass, 128));

    put8(a, 15, s.positionsBeforeLog);
    put16(a, 16, s.retryDelay);
    // The recovery interval is written only while the recovery start group is on; otherwise bytes
    // 18 and 19 are zero.
    put16(a, 18, s.recoveryStart.enabled ? s.recoveryInterval : 0);
    put8(a, 53, s.vibrationThreshold);

    // The photo count is clamped to 1..60 and the video length to 15..900 s in 15-second steps, so
    // 100 s gives 128 + 6 = 134. With the camera off, byte 54 stays zero.
    if (s.camera == LoggerSettings::Camera::Photo)
        a[54] = static_cast<quint8>(64 + std::clamp<qint64>(roundHalfEven(s.photoCount), 1, 60));
    else if (s.camera == LoggerSettings::Camera::Video)
        a[54] = static_cast<quint8>(128 + std::clamp<qint64>(roundHalfEven(s.videoSeconds), 15, 900) / 15);

    a[55] = s.receiverLowPower ? 2 : 0;
    a[56] = static_cast<quint8>(s.receiverMode);

    // Worked: A = 10 and B = 20 give base 10 and code 40; A = 5 and B = 10 give 40 too; both at 30
    // give 0. That reads back as keep-alive off, as does keepAlive off, which leaves byte 57 zero.
    if (s.keepAlive) {
        // Short intervals keep the receiver warm: four times the interval that
        // matters, none when both are long.
        const double ta = s.intervalA, tb = s.intervalB;
        double base = 0;
        if (ta < 15 && tb < 15)
            base = std::max(ta, tb);
        else if (ta < 15 || tb < 15)
            base = std::min(ta, tb);
        a[57] = static_cast<quint8>(fieldValue(4 * base, 254));
    }

    // Without speed triggering, the fast interval and the speed threshold bytes stay zero.
    if (s.speedTriggered) {
        put16(a, 58, s.fastInterval);
        put8(a, 20, s.speedThreshold);
    }
    // The blackout time is written only when blackout is on.
    put16(a, 60, s.blackout ? s.blackoutTime : 0);

    if (keepDevice) {
        std::copy(current.begin() + 62, current.begin() + 65, a.begin() + 62);
    } else {
        put8(a, 62, s.voltageStartup);
        put8(a, 63, s.voltageShutdown);
        put8(a, 64, s.voltageCritical);
    }

    // The blocks start zeroed, so an Off slot leaves both of its bits clear.
    for (int h = 0; h < LoggerSettings::Hours; ++h) {
        for (int d = 0; d < LoggerSettings::Days; ++d) {
            const int mask = 0x80 >> d;
            if (s.schedule[d][h] == Slot::A)
                b[2 * h + 1] |= mask;
            else if (s.schedule[d][h] == Slot::B)
                b[2 * h + 2] |= mask;
        }
    }

    // Intervals below 1 are written as 1 and returned for the editor to show.
    out.intervalA = s.intervalA < 1 ? 1 : s.intervalA;
    out.intervalB = s.intervalB < 1 ? 1 : s.intervalB;
    put16(b, 49, out.intervalA);
    put16(b, 51, out.intervalB);

    for (int g = 0; g < 3; ++g) {
        const LoggerSettings::Date &date = s.*kDates[g];
        const int at = 53 + 4 * g;
        if (!date.enabled)
            continue; // a disabled group is four zero bytes
        put8(b, at, date.hour);
        put8(b, at + 1, date.day);
        put8(b, at + 2, date.month);
        // The year is clamped to one byte before year_code codes it for the device software.
        put8(b, at + 3, year_code(static_cast<int>(fieldValue(date.year, 0xFF)), sw));
    }
    return out;
}

} // namespace trovik
