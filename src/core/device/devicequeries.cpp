/*
 * Runs the logger's read-only queries over a DeviceLink and turns their replies into results.
 * Every exchange goes through ask(), which clears stale input, sends one command line, waits, and
 * repeats while the reply fails that query's own check. Static parsers do the decoding without
 * I/O, so the same code checks a reply during the retry loop and reads it afterwards. Results land
 * in public fields such as id_bytes, mem_block, rdtm and utc, which later calls read back;
 * read_status needs Device_ID to have filled id_bytes first when it is told the identity is good.
 */
#include "device/devicequeries.h"
#include "device/firmwareversion.h"

#include "common/textnum.h"
#include "link/devicelink.h"
#include "settings/settingsimage.h"

#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

namespace trovik {

namespace {
const QByteArray kCrLf("\r\n");

// The device wants a short breather before identification and block reads.
// One millisecond of the link's time.
void pauseOneMs(const DeviceLink &link)
{
    // The link's pace factor scales the pause, so a factor of 2 sleeps two milliseconds.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(link.pace().factor()));
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Leading hexadecimal digits of a text, like reading "&H" + text: stops at
// the first non-hex character.
qint32 leadingHex(const QByteArray &text)
{
    // Example: "1A3G" stops at "G" and gives 0x1A3 = 419. Callers pass four characters, so the
    // value stays far from overflow.
    qint32 v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        v = v * 16 + d;
    }
    return v;
}

QString numberText(double v)
{
    // Fifteen significant digits in the shortest form, so 5.0 prints as "5" and 3.92156862745098
    // keeps its digits for the caller to cut.
    return QString::number(v, 'g', 15);
}
} // namespace

DeviceQueries::DeviceQueries(DeviceLink &link, Clock clock) : m_link(link), m_clock(std::move(clock)) {}

bool DeviceQueries::ask(const QByteArray &line, const std::function<int()> &wait, const std::function<bool()> &good,
                        bool pauseFirst, int *lastWait)
{
    // tries can only shrink below kQueryTries, never grow.
    int tries = kQueryTries;
    int waited = 0;
    bool passed = false;
    m_lastTries = 0;
    for (int attempt = 1; attempt <= tries && !passed; ++attempt) {
        m_lastTries = attempt;
        if (attempt > 1) {
            // Nothing of a port that went away comes back by asking again.
            if (m_link.portLost())
                break;
            if (m_retryReport)
                m_retryReport(QStringLiteral("Repeating %1 - try %2")
                                  .arg(QString::fromLatin1(line.chopped(2)))
                                  .arg(attempt));
        }
        if (pauseFirst)
            pauseOneMs(m_link);
        m_link.discardStaleInput();
        // Any wait reads the reply from the same received() buffer that good() and the callers
        // read afterwards.
        m_link.send_command(line);
        waited = wait();
        // A try passes only when the wait reports 1 and the reply passes its own check.
        passed = waited == 1 && good();
        // Silence is most likely a logger that is not there: one more try only.
        if (!passed && m_link.received().isEmpty())
            tries = std::min(tries, attempt + 1);
    }
    if (lastWait)
        *lastWait = waited;
    return passed;
}

bool DeviceQueries::probe()
{
    last_command = QByteArrayLiteral("?\r\n");
    return ask(last_command, [this] { return m_link.wait_reply(); },
               [this] { return m_link.receivedContains("TRDY"); }, false);
}

// --- Identity -------------------------------------------------------------------

QString DeviceQueries::hardwareText(quint8 id2)
{
    // Only the low five bits count, plus 3. For example 0x22 gives 2 + 3 = "5.0".
    return QString::number((id2 & 0x1F) + 3) + QStringLiteral(".0");
}

QString DeviceQueries::softwareText(quint8 id4)
{
    // The last decimal digit becomes the minor: 35 gives "3.5", 100 gives "10.0", and a single
    // digit 7 gives "7.0".
    const QString s = QString::number(id4);
    if (s.size() > 1)
        return s.left(s.size() - 1) + QLatin1Char('.') + s.right(1);
    return s + QStringLiteral(".0");
}

bool DeviceQueries::parseDeviceId(const QByteArray &reply, std::array<quint8, 11> &id)
{
    // The shortest reply holds "ID", four payload bytes and the check byte.
    if (reply.size() < 8)
        return false;
    const int p = reply.indexOf("ID");
    if (p < 0)
        return false;
    int check = 0;
    // The check XORs all six bytes from "I" on, including "I" and "D" themselves.
    for (int i = 0; i <= 5; ++i) {
        // Bytes past the end of the buffer make the identification invalid.
        if (p + i >= reply.size())
            return false;
        id[i] = static_cast<quint8>(reply[p + i]);
        check ^= id[i];
    }
    if (p + 6 >= reply.size())
        return false;
    return static_cast<quint8>(reply[p + 6]) == check;
}

bool DeviceQueries::Device_ID()
{
    // Six bytes from "ID" and the check byte: any of them may be CR, LF or "Y".
    return ask("DID\r\n", [this] { return m_link.wait_block("ID", 5); },
               [this] { return parseDeviceId(m_link.received(), id_bytes); }, true);
}

// --- Battery ----------------------------------------------------------------------

QString DeviceQueries::voltageText(const QByteArray &reply)
{
    const int p = reply.indexOf("Bat:");
    double volts = 0;
    if (p >= 0) {
        // Only three characters after "Bat:" are read. For example raw 200 gives 200 / 255 * 5 =
        // 3.92 V.
        const double raw = leadingNumber(latin1(reply.mid(p + 4, 3)));
        volts = raw / 255.0 * 2.0 * 2.5;
    }
    // First three characters of the plain decimal text: one decimal, cut not rounded.
    return numberText(std::fabs(volts)).left(3);
}

bool DeviceQueries::voltageReplyComplete(const QByteArray &reply)
{
    const int p = reply.indexOf("Bat:");
    // The reply needs the full three-digit field after "Bat:", or the try is repeated.
    if (p < 0 || p + 7 > reply.size())
        return false;
    for (int i = p + 4; i < p + 7; ++i)
        if (reply[i] < '0' || reply[i] > '9')
            return false;
    return true;
}

QString DeviceQueries::read_voltage()
{
    // idle_poll is off for the length of the exchange and back on before returning, including when
    // there is no answer.
    m_link.idle_poll = false;
    QString result;
    last_command = "VCC\r\n";
    int answered = 0;
    ask(last_command, [this] { return m_link.wait_reply(); },
        [this] { return voltageReplyComplete(m_link.received()); }, false, &answered);
    // The text is formed whenever the last wait reported 1, even if that reply failed
    // voltageReplyComplete.
    if (answered)
        result = voltageText(m_link.received());
    m_link.idle_poll = true;
    return result;
}

// --- Memory use --------------------------------------------------------------------

bool DeviceQueries::parseMem(const QByteArray &reply, qint32 &used, qint32 &total)
{
    const int p = reply.indexOf("Mem:");
    if (p < 0)
        return false;
    // Example: "Mem:0100 1000" gives used 0x0100 = 256 and total 0x1000 = 4096.
    used = leadingHex(reply.mid(p + 4, 4));
    total = leadingHex(reply.mid(p + 9, 4)); // the character at p + 8 is a separator
    return true;
}

QString DeviceQueries::memPercentText(qint32 used, qint32 total)
{
    // No total, no percentage: the same mark as an unreadable reply.
    if (total == 0)
        return QStringLiteral("-");
    // Example: 256 / 4096 gives 6.25, "6.2500" and then "6.25". A ratio of 1 / 3 gives "33.3333",
    // cut to "33.33". Any result under 0.01, negatives included, ends as "0".
    double percent = static_cast<double>(used) / total * 100.0;
    if (!(percent >= 0.01))
        percent = 0;
    // The value is rounded half to even at four decimals first, then cut to two below, so the last
    // shown digit is never rounded up from the digits after it.
    percent = static_cast<double>(roundHalfEven(percent * 10000.0)) / 10000.0;
    QString text = QString::number(percent, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        text = text.left(dot + 3);
    return text;
}

bool DeviceQueries::memReplyComplete(const QByteArray &reply)
{
    const int p = reply.indexOf("Mem:");
    if (p < 0 || p + 13 > reply.size())
        return false;
    for (int i = p + 4; i < p + 13; ++i)
        if (i != p + 8 && !std::isxdigit(static_cast<unsigned char>(reply[i])))
            return false;
    return true;
}

QString DeviceQueries::read_mem()
{
    m_link.idle_poll = false;
    QString result;
    // These are cleared before asking, so a reply without "Mem:" leaves them at 0.
    mem_used = 0;
    mem_total = 0;
    last_command = "MEM\r\n";
    int answered = 0;
    ask(last_command, [this] { return m_link.wait_reply(); },
        [this] { return memReplyComplete(m_link.received()); }, false, &answered);
    if (answered) {
        if (parseMem(m_link.received(), mem_used, mem_total))
            result = memPercentText(mem_used, mem_total);
        else
            result = QStringLiteral("-");
    }
    m_link.idle_poll = true;
    return result;
}

// --- Clock ------------------------------------------------------------------------

bool DeviceQueries::parseRdtm(const QByteArray &reply, RdtmFields &fields)
{
    const int p = reply.indexOf("TIME:");
    if (p < 0)
        return false;
    int pos = p + 6; // the character after the colon is skipped
    // The fields come in the order seconds, minutes, hours, day and month, each ending at a comma.
    // Example: "TIME: 5,30,12,1,6,9a" fills them with 5, 30, 12, 1 and 6.
    double *targets[5] = {&fields.seconds, &fields.minutes, &fields.hours, &fields.day, &fields.month};
    for (double *target : targets) {
        const int comma = reply.indexOf(',', pos);
        if (comma < 0)
            return false;
        *target = leadingNumber(latin1(reply.mid(pos, comma - pos)));
        pos = comma + 1;
    }
    const int a = reply.indexOf('a', pos);
    if (a < 0)
        return false;
    // The years field ends at "a". It is rounded half to even and held to the 16-bit signed range.
    const qint64 years = roundHalfEven(leadingNumber(latin1(reply.mid(pos, a - pos))));
    fields.years = static_cast<int>(std::clamp<qint64>(years, -32768, 32767));
    return true;
}

double DeviceQueries::deviceTotal(const RdtmFields &f)
{
    // Months count as 30 days and years as 365, the same weights pcTotal uses, so only the
    // difference of the two totals is meaningful.
    return f.years * 31536000.0 + f.month * 2592000.0 + f.day * 86400.0 + f.hours * 3600.0
        + f.minutes * 60.0 + f.seconds;
}

qint64 DeviceQueries::pcTotal(const UtcClockFields &u)
{
    return qint64(u.year) * 31536000 + qint64(u.month) * 2592000 + qint64(u.day) * 86400
        + qint64(u.hour) * 3600 + qint64(u.minute) * 60 + u.second;
}

UtcClockFields DeviceQueries::clockFields(const QDateTime &now)
{
    const QDateTime t = now.toUTC();
    UtcClockFields u;
    u.year = t.date().year() - 2015;
    u.month = t.date().month();
    u.day = t.date().day();
    u.hour = t.time().hour();
    u.minute = t.time().minute();
    u.second = t.time().second();
    u.msec = t.time().msec();
    // Example: 59:59 gives 3599 / 16 = 224.94, which rounds to 225.
    u.slot16 = static_cast<int>(roundHalfEven((u.minute * 60 + u.second) / 16.0));
    // Example: local 01:00 at UTC+2 is 23:00 UTC, giving -22. This happens because the difference
    // is not wrapped.
    u.utc_delta = now.time().hour() - u.hour; // `now` is in local time
    return u;
}

QDateTime DeviceQueries::UTCTime()
{
    // A clock set through the constructor or setClock replaces the system time, so tests can fix
    // "now".
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    utc = clockFields(now);
    return now.toUTC();
}

QString DeviceQueries::read_datetime()
{
    m_link.idle_poll = false;
    last_command = "RDTM\r\n";
    int answered = 0;
    ask(last_command, [this] { return m_link.wait_reply(); },
        [this] {
            // The retry check parses into a scratch copy, so failed tries leave rdtm untouched.
            RdtmFields scratch;
            return parseRdtm(m_link.received(), scratch);
        },
        false, &answered);
    datetime_answered = answered == 1;
    if (datetime_answered) {
        // utc is refreshed before pc_seconds is taken from it, so both totals describe the same
        // moment.
        UTCTime();
        // The last reply may have passed its wait without parsing. device_seconds is then 0.
        device_seconds = parseRdtm(m_link.received(), rdtm) ? deviceTotal(rdtm) : 0;
        pc_seconds = pcTotal(utc);
        m_haveDeviceTime = true;
    }
    m_link.idle_poll = true;
    // When no answer came, the text of an earlier successful read is returned, or "" if there
    // never was one.
    return m_haveDeviceTime ? numberText(device_seconds) : QString();
}

void DeviceQueries::get_device_time(const QByteArray &reply)
{
    parseRdtm(reply, rdtm);
    device_seconds = deviceTotal(rdtm);
    // utc is not refreshed here; it holds whatever the last UTCTime call left.
    pc_seconds = pcTotal(utc);
}

// --- Memory blocks -------------------------------------------------------------------

int DeviceQueries::parseMemBlock(const QByteArray &reply, const QString &address,
                                 std::array<quint8, 65> &block, bool *unchecked)
{
    if (unchecked)
        *unchecked = false;
    const int p = reply.indexOf('<');
    // At least 12 characters before "<" (preamble, address, one separator).
    if (reply.size() <= 46 || p < 12)
        return 0;
    // A reply cut short after "<" cannot be a block (no reading past the end).
    if (p + 33 >= reply.size())
        return 0;
    // The four characters just before the separator must repeat the requested address.
    bool ok = latin1(reply.mid(p - 5, 4)) == address;
    int check = 0;
    for (int i = 1; i <= 32; ++i) {
        block[i] = static_cast<quint8>(reply[p + i]);
        check ^= block[i];
    }
    const char ch = reply[p + 33];
    // ">" in the check position is accepted whatever the XOR is.
    if (ch != '>' && static_cast<quint8>(ch) != check)
        ok = false;
    if (unchecked)
        *unchecked = ch == '>' && check != '>';
    return ok ? 1 : 0;
}

int DeviceQueries::device_mem_read(const QString &address, bool checkByteRequired)
{
    // "<", 32 raw bytes and the check byte (or ">"); CR LF inside is data.
    auto good = [&] {
        return parseMemBlock(m_link.received(), address, mem_block, &mem_block_unchecked) == 1
               && !(checkByteRequired && mem_block_unchecked);
    };
    mem_block_unchecked = false;
    const bool passed = ask("TR" + address.toLatin1() + kCrLf, [this] { return m_link.wait_block("<", 33); },
                            good, true);
    // A failed read never leaves an unchecked mark behind for read_settings_memory to count.
    if (!passed)
        mem_block_unchecked = false;
    return passed ? 1 : 0;
}

bool DeviceQueries::read_settings_memory(SettingsImage &image, bool checkByteRequired)
{
    // The six addresses pair up into the three images: 1000 and 1020 go to A, 1080 and 10A0 to B,
    // 1040 and 1060 to C.
    SettingsImage::Block *targets[6] = {&image.image_a, &image.image_a, &image.image_b,
                                        &image.image_b, &image.image_c, &image.image_c};
    std::array<quint8, 33> blocks[6] = {};
    int read = 0; // blocks read before any failure
    bool ok = true;
    bool noisy = false;
    unchecked_blocks = 0;
    for (int k = 0; k < 6; ++k) {
        const QString address = QLatin1String(kSettingsAddresses[k]);
        int result = 0;
        if (ok) {
            result = device_mem_read(address, checkByteRequired);
            // Any block that needed more than one try marks the line as noisy for the confirmation
            // pass below.
            noisy = noisy || m_lastTries > 1;
        } else {
            // Nothing is copied after a failure: one try is enough.
            pauseOneMs(m_link);
            m_link.discardStaleInput();
            m_link.send_command("TR" + address.toLatin1() + kCrLf);
            // The reply is waited for and dropped, so it does not arrive as stale input for the
            // next request.
            m_link.wait_block("<", 33);
        }
        if (result == 1 && ok) {
            unchecked_blocks += mem_block_unchecked ? 1 : 0;
            std::copy(mem_block.begin(), mem_block.begin() + 33, blocks[k].begin());
            // read counts only the blocks in a row up to the first failure.
            read = k + 1;
        } else {
            ok = false;
        }
    }
    // On a noisy line a block that passed its check may still hold two
    // changes that cancel out in it: only a second read that agrees proves it.
    for (int k = 0; k < 6 && ok && noisy; ++k)
        ok = confirm_block(QLatin1String(kSettingsAddresses[k]), checkByteRequired, blocks[k]);
    for (int k = 0; k < read; ++k) {
        // The first block of a pair fills bytes 1..32 and the second fills 33..64. For example k =
        // 3 (10A0) lands at image_b[33..64].
        const int offset = (k % 2) * 32;
        for (int i = 1; i <= 32; ++i)
            (*targets[k])[offset + i] = blocks[k][i];
    }
    return ok;
}

bool DeviceQueries::confirm_block(const QString &address, bool checkByteRequired, std::array<quint8, 33> &block)
{
    // The first read counts as one of the candidates, so a single agreeing reread confirms the
    // block.
    std::vector<std::array<quint8, 33>> reads{block};
    for (int n = 0; n < kQueryTries; ++n) {
        if (m_link.portLost() || device_mem_read(address, checkByteRequired) != 1)
            return false;
        std::array<quint8, 33> again{};
        std::copy(mem_block.begin(), mem_block.begin() + 33, again.begin());
        // A new read is compared with every earlier one. For example the reads A, B, A settle on A
        // at the second reread.
        if (std::find(reads.begin(), reads.end(), again) != reads.end()) {
            block = again;
            return true;
        }
        if (m_retryReport)
            m_retryReport(QStringLiteral("Repeating TR%1 - the reads disagree").arg(address));
        reads.push_back(again);
    }
    return false;
}

// --- Status line ---------------------------------------------------------------------

DeviceQueries::Status DeviceQueries::read_status(const QString &softwareText, bool identity_ok)
{
    Status status;
    // Below 3.9 nothing is sent and every field keeps its default.
    if (versionBelow(softwareText, "3.9"))
        return status;
    status.asked = true;
    status.voltage = read_voltage();
    status.memory = read_mem();
    if (identity_ok)
        status.memoryMB = id_bytes[5] >> 3;
    const double t = leadingNumber(read_datetime());
    // Only a positive time counts as read. More than 3600 seconds apart on the shared 30-day month
    // and 365-day year scale marks the clock as out of sync.
    if (t > 0) {
        status.clockRead = true;
        status.clockOutOfSync = std::fabs(device_seconds - static_cast<double>(pc_seconds)) > 3600;
    }
    return status;
}

} // namespace trovik
