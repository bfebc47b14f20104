#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace trovik::emu {

// Everything that makes one virtual logger: its identity, its recorded data,
// its battery and the faults it should show.
struct LoggerConfig {
    // Identity.
    int hardwareMajor = 5;       // DID byte 2 = hardwareMajor - 3
    int softwareVersion = 62;    // DID byte 4, decimal: 62 is "6.2", 35 is "3.5", 7 is "7.0"
    quint16 serial = 4711;
    QByteArray name = "Trovik Demo";
    bool camera = false;         // DID byte 3 bits 2..4 = 1
    int memoryMegabytes = 4;     // DID byte 5 = MB << 3; 256-byte pages

    // Contents.
    int positions = 600;         // recorded positions (status events come on top)
    int intervalSeconds = 60;    // logging interval of the generated track
    QDateTime trackStart = QDateTime(QDate(2024, 5, 4), QTime(7, 0, 0), Qt::UTC);
    int batteryRaw = 200;        // "Bat:" value, volts x 51 (200 = 3.92 V)
    qint64 clockOffsetSeconds = 0; // device clock minus true UTC
    quint32 seed = 1;            // track and fault randomness
    int addedRecords = 0;        // records logged after the track (a later session), on top
    QList<int> rewrittenRecords; // records whose bytes differ from the track's (memory rewritten)

    // Timing.
    int responseDelayUs = 2000;  // command parsed to first reply byte
    int eraseMs = 5000;          // TXER duration
    int flashEraseMs = 1000;     // bootloader erase before the first "R"
    int teachSeconds = 1200;     // silence after GPO (almanac acquisition)
    int baudConfirmMs = 5000;    // a raised speed without "BDOK" falls back to 9600

    // Faults.
    double dropRate = 0;         // reply bytes lost
    double corruptRate = 0;      // reply bytes with one bit flipped
    double duplicateRate = 0;    // reply bytes sent twice
    QHash<QByteArray, int> lateCommands; // command -> extra delay in ms; < 0: never answered; "*": every command
    bool refuseSpeedChange = false;      // "BDHI"/"BDH2"/"BDH3" answered "NOK"
    bool ignoreSpeedConfirm = false;     // "BDOK" neither answered nor honoured: the raised speed runs out
    QList<int> shortPages;               // "XB" replies for these pages leave out their last record
    QHash<int, int> badCheckRecords;     // record index -> its first K transmissions carry a wrong check byte
    double bootRejectRate = 0;   // bootloader byte pairs answered "F"
    bool wrongChecksum = false;  // bootloader final checksum off by one
    int firmwareBytes = 16384;   // bytes the bootloader takes before "C"
    int bootRejectFirst = 0;     // each data byte's first N pairs answered "F"
    int bootStallAfter = -1;     // "P" for the N-th byte, then silence (0: no "R" after the erase)
    QByteArray bootErasePreamble; // sent before the "E" of the erase answer, "E" 100 ms later
    int bootAckTimeoutMs = 60000; // after "C": reboot on its own without acknowledgement or "POK"
    int badWriteAddress = -1;    // "TW" here is acknowledged but stores the value with bit 0 flipped
    int nokWriteAddress = -1;    // "TW" here stores the value but answers "WRITE NOK"
    // Layout: "TR" replies end with the check byte directly before the line
    // end, without the closing ">" (a layout the host must cope with).
    bool bareCheckByte = false;

    QString softwareText() const;
    // Major, then minor, as numbers: "10.0" is newer than "6.2".
    bool softwareAtLeast(const char *version) const;

    // Reads "--name value" options (see usage()); false with a message on error.
    static bool fromArguments(const QStringList &args, LoggerConfig &config, QString *error);
    static QString usage();
};

} // namespace trovik::emu
