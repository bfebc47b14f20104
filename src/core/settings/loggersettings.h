#pragma once
#include "settings/settingsimage.h"

#include <QString>

#include <array>

namespace trovik {

// The logger's settings as values: what settings blocks A and B hold, field by
// field. Numbers are kept as the editor holds them, so a value may carry a
// fraction or lie outside its field until it is encoded; encode() rounds half
// to even and keeps each value inside what its bytes can carry.
struct LoggerSettings {
    // A date group (delayed start, recovery start, stop recording), satellite UTC.
    struct Date {
        bool enabled = false;
        double hour = 0;
        double day = 0;
        double month = 0;
        double year = 0; // two digits: 17 = 2017
    };

    enum class Slot : quint8 { Off, A, B };         // an hour of the weekly scheduler
    enum class Camera : quint8 { Photo, Video, Off };

    static constexpr int Days = 7;   // 0 = Sunday .. 6 = Saturday
    static constexpr int Hours = 24;

    // Identity (block A bytes 1..6). The version text decides what some bytes
    // mean; it compares as text, character by character ("3.10" < "3.9").
    double hwMajor = 0;
    double hwMinor = 0;
    double swMajor = 0;
    double swMinor = 0;
    QString softwareVersion;
    double serial = 0;

    // Intervals and times, in seconds unless said otherwise.
    double intervalMain = 0; // block A's copy of interval A; encode() writes interval A there
    double intervalA = 0;
    double intervalB = 0;
    double gpsTimeout = 0;
    double positionsBeforeLog = 0; // a count
    double retryDelay = 0;
    double recoveryInterval = 0;
    double speedThreshold = 0; // knots
    double fastInterval = 0;
    double blackoutTime = 0;

    QString name; // at most 20 Latin-1 characters reach the logger

    // flags_a
    bool ledOff = false;
    bool geofence = false;
    bool lock3D = false;
    bool scheduler = false;
    bool noTurningOff = false;
    bool secondChance = false;
    // flags_b
    bool synchronous = false;
    bool blackout = false;
    bool logWithoutPosition = false;
    bool slot1Temperature = false; // memory slot 1: temperature, else time to first fix
    bool slot2Speed = false;       // log slot 2: speed, else PDOP
    bool speedTriggered = false;
    bool gpsWhileCharging = false;
    // flags_c
    bool advancedSync = false;
    bool logBattery = false;
    int vibrationMode = 0; // 0 off, 1 switch between intervals A/B, 2 activate/deactivate (3: both bits)
    bool chargeWhileOperating = false;
    bool ephemeris = false;
    bool lowChargeCurrent = false;
    bool glonass = false;

    double vibrationThreshold = 0; // average count per minute
    Camera camera = Camera::Off;
    double photoCount = 1;
    double videoSeconds = 15;
    bool receiverLowPower = false;
    int receiverMode = 0; // 0 Standard .. 4 Stationary; as read, the low three bits
    bool keepAlive = false; // "Auto": the code follows from the intervals

    // Voltage threshold codes: volts x 51 (255 = 5.00 V), 0 = device default.
    double voltageStartup = 0;
    double voltageShutdown = 0;
    int voltageCritical = 0;

    // schedule[day][hour]
    std::array<std::array<Slot, Hours>, Days> schedule{};

    Date delayedStart;
    Date recoveryStart;
    Date stopRecording;

    bool operator==(const LoggerSettings &o) const;
    bool operator!=(const LoggerSettings &o) const { return !(*this == o); }
};

// What encoding needs beyond the settings.
struct EncodeParams {
    bool admin_mode = false;          // identity bytes from the settings instead of the device
    bool inBatch = false;             // the batch dialog is in use (a run, or its choices)
    bool keepDeviceSpecifics = false; // with inBatch: keep the device's name and voltage thresholds
};

struct EncodedSettings {
    SettingsImage::Block a{};
    SettingsImage::Block b{};
    // The values as written where the logger needs a minimum (GPS time-out at
    // least 10 s, intervals A and B at least 1 s); the editor shows these.
    double gpsTimeout = 0;
    double intervalA = 0;
    double intervalB = 0;
};

// Blocks A and B as read from the logger.
LoggerSettings decodeSettings(const SettingsImage::Block &blockA, const SettingsImage::Block &blockB);

// Blocks A and B to write. `currentA` holds the logger's block A as just read:
// the identity (unless admin_mode), the reserved bytes 41..52 and, when the
// device specifics are kept, the name and the voltage thresholds go back as
// they are there.
EncodedSettings encodeSettings(const LoggerSettings &settings, const SettingsImage::Block &currentA,
                               const EncodeParams &params);

// Identification replaces the version bytes 1..4 of block A: hardware major from
// identity byte 2, software major/minor from the decimal digits of identity byte 4.
void apply_identity_override(SettingsImage::Block &image_a, quint8 idByte2, quint8 idByte4);

// The one-byte year of a date group for the device software in `version`.
int year_code(int twoDigitYear, const QString &version);
int year_from_code(int code, const QString &version);

// "Reading settings A: " style dump: the 64 bytes as decimal numbers, no separators.
QString blockDigits(const SettingsImage::Block &block);

} // namespace trovik
