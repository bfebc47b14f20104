#pragma once
#include "device/firmwareversion.h"
#include "common/textnum.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

namespace trovik {

class DeviceLink;
struct SettingsImage;

// The six fields of an RDTM reply ("TIME: s,m,h,d,M,Ya"), kept between calls:
// a parse that stops early leaves the later fields as they were.
struct RdtmFields {
    double seconds = 0;
    double minutes = 0;
    double hours = 0;
    double day = 0;
    double month = 0;
    int years = 0; // years since 2015
};

// The PC's UTC clock as the device commands want it, from the last UTCTime call.
struct UtcClockFields {
    int year = 0;   // UTC year - 2015
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    int slot16 = 0;    // round((minute * 60 + second) / 16), half to even: 0..225
    int utc_delta = 0; // local hour - UTC hour, not wrapped (-23..23)
};

// The logger's query commands and their results: identification, battery,
// memory use, clock, raw settings memory, and the main window's status line.
// The routines return results and show nothing; parsers are static and do no I/O.
class DeviceQueries
{
public:
    // The current time with the local offset (default QDateTime::currentDateTime()).
    using Clock = std::function<QDateTime()>;

    // Told of every repeated query, one line for the event log ("Repeating DID - try 2").
    using RetryReport = std::function<void(const QString &)>;

    // A query whose reply fails its own check (no line end, short, a wrong
    // check byte or address) is asked again, up to this many tries in all;
    // one that brought no byte at all is asked once more only.
    static constexpr int kQueryTries = 3;

    explicit DeviceQueries(DeviceLink &link, Clock clock = {});
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setRetryReport(RetryReport report) { m_retryReport = std::move(report); }
    DeviceLink &link() { return m_link; }

    // --- Exchanges ------------------------------------------------------------
    // Every exchange here only reads, so each is repeated as said above; a
    // reply that is right the first time costs what a single try does, and
    // after the last failed try the result is what that try gave.
    bool probe();                  // "?": a line end in time and "TRDY" in the reply
    bool Device_ID();              // fills id_bytes; false on no reply or a bad check byte
    QString read_voltage();        // "3.9"; "0" without "Bat:"; "" on no reply
    QString read_mem();            // "6.25"; "-" without "Mem:"; "" on no reply; sets mem_used/total
    QString read_datetime();       // device_seconds as text; the previous one on no reply
    void get_device_time(const QByteArray &reply); // parse a held reply, no exchange
    // 1/0; fills mem_block[1..32]. With `checkByteRequired` (software "3.0"
    // on) a block with ">" where its check byte belongs has lost or gained a
    // byte on the way: it is asked for again and fails at the end.
    int device_mem_read(const QString &address, bool checkByteRequired = false);
    // All six blocks, always all requested; once one has failed, the rest are
    // asked for once each (nothing more is copied). When any block needed a
    // repeat the line is noisy, and a check byte cannot catch two changes
    // that cancel out: every block is then read once more and kept only when
    // two reads agree byte for byte.
    bool read_settings_memory(SettingsImage &image, bool checkByteRequired = false);
    // Voltage, memory and clock for the status line: asked for software "3.9"
    // on only (`asked` stays false below it, and nothing is sent).
    struct Status
    {
        bool asked = false;
        QString voltage;          // read_voltage()
        QString memory;           // read_mem()
        int memoryMB = -1;        // from the identity; -1 when it is not known
        bool clockRead = false;   // a time came back
        bool clockOutOfSync = false; // more than an hour from the computer's clock
    };
    Status read_status(const QString &softwareText, bool identity_ok);
    // Current UTC time; refreshes `utc`.
    QDateTime UTCTime();

    // --- Results ----------------------------------------------------------------
    std::array<quint8, 11> id_bytes{};  // [0..1] "I","D"; [2..5] payload
    std::array<quint8, 65> mem_block{}; // 1..32 used
    // The last block came with ">" where its check byte belongs (and the data
    // do not happen to XOR to ">"): right for software below "3.0" only.
    bool mem_block_unchecked = false;
    // Blocks of the last read_settings_memory taken that way.
    int unchecked_blocks = 0;
    qint32 mem_used = 0;
    qint32 mem_total = 0;
    QByteArray last_command;            // last status command line, CR LF included
    double device_seconds = 0;
    qint64 pc_seconds = 0;
    bool datetime_answered = false;     // the last RDTM request got its line end in time
    RdtmFields rdtm;
    UtcClockFields utc;

    // Identity as the window shows it, from id_bytes.
    QString hardwareText() const { return hardwareText(id_bytes[2]); }
    QString softwareText() const { return softwareText(id_bytes[4]); }
    bool cameraModel() const { return (id_bytes[3] & 0x1C) == 4; }
    int memoryMegabytes() const { return id_bytes[5] >> 3; }
    static QString hardwareText(quint8 id2); // (id2 AND 0x1F) + 3 ".0"
    static QString softwareText(quint8 id4); // 35 -> "3.5", 7 -> "7.0"

    // --- Parsers (no I/O) --------------------------------------------------------
    // The six bytes from "ID" and the check byte after them.
    static bool parseDeviceId(const QByteArray &reply, std::array<quint8, 11> &id);
    static QString voltageText(const QByteArray &reply);
    // False without "Mem:"; else used/total pages from the two 4-digit hex fields.
    static bool parseMem(const QByteArray &reply, qint32 &used, qint32 &total);
    // Percentage text: at most two decimals, truncated; "-" for a total of 0.
    static QString memPercentText(qint32 used, qint32 total);
    // True when all six fields were read; fields read before a failure stay updated.
    static bool parseRdtm(const QByteArray &reply, RdtmFields &fields);
    static double deviceTotal(const RdtmFields &f);
    static qint64 pcTotal(const UtcClockFields &u);
    static UtcClockFields clockFields(const QDateTime &now);
    // 1 when the block parses with the address echo and a good check byte (or ">").
    // `unchecked` (optional) tells whether ">" stood in for the check byte.
    static int parseMemBlock(const QByteArray &reply, const QString &address,
                             std::array<quint8, 65> &block, bool *unchecked = nullptr);
    // Whether the last settings read can be trusted from a logger with this
    // software: from "3.0" on every block carries its check byte, so one that
    // came with ">" instead has lost or gained a byte on the way.
    bool settingsBlocksCheckedFor(const QString &softwareText) const
    {
        return unchecked_blocks == 0 || versionBelow(softwareText, "3.0");
    }

    static constexpr const char *kSettingsAddresses[6] = {"1000", "1020", "1080", "10A0", "1040", "1060"};

    // Parsers of the status replies' own checks, for the repeat decision.
    static bool voltageReplyComplete(const QByteArray &reply); // "Bat:" + 3 digits
    static bool memReplyComplete(const QByteArray &reply);     // "Mem:" + 4 hex + 1 + 4 hex

private:
    // Sends `line` (CR LF included) with an emptied buffer and stale input
    // dropped, waits with `wait`, and repeats while the reply fails `good`.
    // True when a try passed; `lastWait` gets the last wait's result, and
    // the link's received() holds the last try's reply either way.
    bool ask(const QByteArray &line, const std::function<int()> &wait, const std::function<bool()> &good,
             bool pauseFirst, int *lastWait = nullptr);

    DeviceLink &m_link;
    Clock m_clock;
    // A further read of the block at `address` until two reads agree;
    // false when none does within kQueryTries reads.
    bool confirm_block(const QString &address, bool checkByteRequired, std::array<quint8, 33> &block);

    RetryReport m_retryReport;
    bool m_haveDeviceTime = false;
    int m_lastTries = 0; // tries the last ask() took
};

} // namespace trovik
