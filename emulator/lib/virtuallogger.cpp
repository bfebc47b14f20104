/*
 * Simulates a logger on a serial line without doing I/O. Host bytes are queued in m_rx with the
 * microsecond their last bit arrives, and advance feeds them and the scheduled actions to the
 * receiver in time order at each hostWrite and hostRead. Received characters form CR LF lines;
 * onLine matches the command, interpret builds the reply, and the reply is scheduled after the
 * response delay plus any configured lateness. send spaces reply bytes by character time and
 * applies drop, corruption and duplication. hostRead decodes each byte at the host's speed, so a
 * speed mismatch yields garbage. m_mode gates the receiver during erase, almanac teaching and the
 * bootloader pass, and generation counters let stale timers notice that their mode has changed.
 */
#include "virtuallogger.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace trovik::emu {

namespace {
const QByteArray kPrompt("TRDY\r\n");
const QByteArray kCrLf("\r\n");

// Check byte used by DID, TR, TW, TE and records: the XOR of all bytes taken unsigned; 0 for empty
// input.
int xorOf(const QByteArray &bytes)
{
    int x = 0;
    for (char c : bytes)
        x ^= static_cast<quint8>(c);
    return x;
}

// After toInt, every character must be a hex digit, so signs, spaces or prefixes are refused.
// value is assigned even when false is returned.
bool parseHex(const QByteArray &text, int &value)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.toInt(&ok, 16);
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return ok;
}

QByteArray line(const QByteArray &text)
{
    return text + kCrLf;
}
} // namespace

// The 64 KiB settings memory starts at 0xFF like erased memory. The settings blocks occupy 0x1000
// to 0x10BF.
VirtualLogger::VirtualLogger(const LoggerConfig &config, MonoClock mono, UtcClock utc)
    : m_config(config), m_mono(std::move(mono)), m_utc(std::move(utc)), m_rng(config.seed),
      m_mem(0x10000, char(0xFF))
{
    if (!m_mono) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_mono = [timer] { return timer->nsecsElapsed() / 1000; };
    }
    if (!m_utc)
        m_utc = [] { return QDateTime::currentDateTimeUtc(); };
    m_clockOffsetMs = config.clockOffsetSeconds * 1000;
    initSettings();
    // Must follow initSettings: DataMemory takes settings byte 10 (0x100A), the temperature and
    // speed flag written there.
    m_data = std::make_unique<DataMemory>(m_config, static_cast<quint8>(m_mem[0x100A]));
}

// --- Settings memory ------------------------------------------------------------

void VirtualLogger::initSettings()
{
    const int sw = m_config.softwareVersion;
    QByteArray a(64, char(0));
    a[0] = static_cast<char>(m_config.hardwareMajor);
    a[1] = 0;
    // Example: version 62 gives bytes 6 and 2; version 7, being below 10, gives 7 and 0.
    a[2] = static_cast<char>(sw >= 10 ? sw / 10 : sw);
    a[3] = static_cast<char>(sw >= 10 ? sw % 10 : 0);
    // Serial number big-endian: 4711 (0x1267) is stored as 0x12, 0x67.
    a[4] = static_cast<char>(m_config.serial >> 8);
    a[5] = static_cast<char>(m_config.serial & 0xFF);
    const int interval = m_config.intervalSeconds;
    // Interval as 24 bits big-endian: 60 s is stored as 00 00 3C.
    a[6] = static_cast<char>((interval >> 16) & 0xFF);
    a[7] = static_cast<char>((interval >> 8) & 0xFF);
    a[8] = static_cast<char>(interval & 0xFF);
    a[9] = 0x04;                                                 // 3D lock required
    a[10] = static_cast<char>(m_config.softwareAtLeast("6.0") ? 0x00 : 0x18); // temperature, speed
    a[11] = 0;
    a[12] = 0;
    a[13] = 90;                                                  // GPS time-out 90 s
    a[15] = static_cast<char>(600 >> 8);                         // retry after 600 s
    a[16] = static_cast<char>(600 & 0xFF);
    // Truncated to 20 bytes so the name stays within bytes 20 to 39, ahead of the factory data at
    // 40.
    const QByteArray name = m_config.name.left(20);
    for (int i = 0; i < name.size(); ++i)
        a[20 + i] = name[i];
    // Derived only from the serial number, so the same configuration always yields the same bytes.
    for (int i = 40; i < 52; ++i)                                // factory data, never decoded
        a[i] = static_cast<char>((m_config.serial * 31 + i * 17) & 0xFF);
    a[53] = static_cast<char>(m_config.camera ? 0x41 : 0x00);    // camera: one photo
    m_mem.replace(0x1000, 64, a);

    QByteArray b(64, char(0));
    // Only the low 16 bits of the interval fit here, unlike the 24-bit copy in the first block.
    b[48] = static_cast<char>(interval >> 8);                    // interval A
    b[49] = static_cast<char>(interval & 0xFF);
    b[50] = static_cast<char>(600 >> 8);                         // interval B 600 s
    b[51] = static_cast<char>(600 & 0xFF);
    m_mem.replace(0x1080, 64, b);

    // The three blocks lie at 0x1000, 0x1040 and 0x1080, 64 bytes each; replace keeps m_mem's size
    // because the lengths match.
    QByteArray c(64, char(0));                                   // calibration block
    for (int i = 0; i < 64; ++i)
        c[i] = static_cast<char>((i * 7 + m_config.serial) & 0xFF);
    m_mem.replace(0x1040, 64, c);
}

QByteArray VirtualLogger::identityBytes() const
{
    QByteArray id("ID");
    // Example: hardware 5, no camera, software 62, 4 MB gives 0x02, 0x00, 62, 0x20, then the XOR
    // of "ID" and these four bytes.
    id.append(static_cast<char>((m_config.hardwareMajor - 3) & 0x1F));
    id.append(static_cast<char>(m_config.camera ? 0x04 : 0x00));
    id.append(static_cast<char>(m_config.softwareVersion));
    id.append(static_cast<char>((m_config.memoryMegabytes & 0x1F) << 3));
    id.append(static_cast<char>(xorOf(id)));
    return id;
}

QDateTime VirtualLogger::deviceTime() const
{
    // Host UTC plus the offset; setClock moves the offset, so the device clock keeps running from
    // the time it was set to.
    return m_utc().toUTC().addMSecs(m_clockOffsetMs);
}

// --- The wire ---------------------------------------------------------------------

void VirtualLogger::hostWrite(const QByteArray &bytes, int hostBaud)
{
    const qint64 now = m_mono();
    // Bytes already due are processed at the current speed before new ones are queued behind them.
    advance(now);
    const double us = charMicros(hostBaud);
    // New bytes queue behind any still on the wire, one character time apart. At 9600 baud (about
    // 1041.7 µs each), two bytes written at 0 arrive at 1042 and 2084.
    double t = static_cast<double>(std::max(now, m_rxBusy));
    for (char c : bytes) {
        t += us;
        m_rx.push_back({static_cast<qint64>(std::ceil(t)), static_cast<quint8>(c), hostBaud});
    }
    m_rxBusy = static_cast<qint64>(std::ceil(t));
}

QByteArray VirtualLogger::hostRead(int hostBaud)
{
    const qint64 now = m_mono();
    advance(now);
    QByteArray out;
    while (!m_tx.empty() && m_tx.front().at <= now) {
        const Wire w = m_tx.front();
        m_tx.pop_front();
        // Each byte was sent at the device's speed at the time; a different host speed turns it
        // into zero or more garbage characters.
        for (const UartChar &c : decodeFrame(w.byte, w.baud, hostBaud))
            out.append(static_cast<char>(c.byte));
    }
    return out;
}

qint64 VirtualLogger::nextEventUs() const
{
    qint64 next = -1;
    // The earliest of pending reception, transmission and actions; -1 when all three are empty.
    auto consider = [&next](qint64 t) {
        if (next < 0 || t < next)
            next = t;
    };
    if (!m_rx.empty())
        consider(m_rx.front().at);
    if (!m_tx.empty())
        consider(m_tx.front().at);
    if (!m_actions.empty())
        consider(m_actions.begin()->first);
    return next;
}

void VirtualLogger::schedule(qint64 at, Action action)
{
    // Keyed by due time, so advance takes the earliest first.
    m_actions.emplace(at, std::move(action));
}

void VirtualLogger::advance(qint64 now)
{
    while (true) {
        const qint64 rxAt = m_rx.empty() ? -1 : m_rx.front().at;
        const qint64 actAt = m_actions.empty() ? -1 : m_actions.begin()->first;
        const bool rxDue = rxAt >= 0 && rxAt <= now;
        const bool actDue = actAt >= 0 && actAt <= now;
        if (!rxDue && !actDue)
            break;
        // Ties go to received bytes. Actions may schedule more work, and the loop re-checks so
        // anything due by now also runs.
        if (rxDue && (!actDue || rxAt <= actAt)) {
            const Wire w = m_rx.front();
            m_rx.pop_front();
            // A byte sent at another speed than ours is garbage to our UART.
            for (const UartChar &c : decodeFrame(w.byte, w.baud, m_baud))
                onChar(w.at, c);
        } else {
            auto it = m_actions.begin();
            // Moved out and erased before running, so the action can schedule new actions freely.
            Action action = std::move(it->second);
            m_actions.erase(it);
            action(actAt);
        }
    }
}

void VirtualLogger::send(qint64 t, const QByteArray &bytes)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double us = charMicros(m_baud);
    // Transmission starts after any bytes still being sent; each byte is stamped with its end time
    // and the current speed.
    double at = static_cast<double>(std::max(t, m_txBusy));
    auto put = [&](quint8 b) {
        at += us;
        m_tx.push_back({static_cast<qint64>(std::ceil(at)), b, m_baud});
    };
    for (char ch : bytes) {
        quint8 b = static_cast<quint8>(ch);
        // Random draws happen only for rates above zero, and all faults share m_rng, so enabling
        // one fault shifts the random sequence for the others.
        if (m_config.dropRate > 0 && unit(m_rng) < m_config.dropRate)
            continue;
        if (m_config.corruptRate > 0 && unit(m_rng) < m_config.corruptRate)
            b ^= static_cast<quint8>(1u << (m_rng() % 8));
        put(b);
        if (m_config.duplicateRate > 0 && unit(m_rng) < m_config.duplicateRate)
            put(b);
    }
    // If every byte is dropped, at is unchanged, so m_txBusy becomes max(t, m_txBusy).
    m_txBusy = static_cast<qint64>(std::ceil(at));
}

// --- Receiving --------------------------------------------------------------------

void VirtualLogger::onChar(qint64 t, const UartChar &c)
{
    switch (m_mode) {
    case Mode::Erasing:
    case Mode::Teaching:
    case Mode::BootErasing:
        // Bytes arriving in these modes, CR LF included, are lost, so a command sent now is never
        // answered.
        return; // busy: the firmware does not read its UART
    case Mode::BootData:
    case Mode::BootDone:
        if (!c.framingError)
            onBootByte(t, c.byte);
        return;
    case Mode::Normal:
    case Mode::BootEntry:
        break;
    }
    if (c.framingError) {
        m_line.clear(); // the receiver resynchronises; the partial command is lost
        return;
    }
    m_line.append(static_cast<char>(c.byte));
    if (m_line.endsWith(kCrLf)) {
        const QByteArray l = m_line.left(m_line.size() - 2);
        m_line.clear();
        onLine(t, l);
    } else if (m_line.size() > 512) {
        m_line.clear();
    }
}

void VirtualLogger::onLine(qint64 t, const QByteArray &line)
{
    // An exact match needs the whole line; otherwise a two-letter prefix decides. These prefixes
    // differ, so at most one matches, and an unknown line leaves command empty and gets "ERR".
    static const char *exact[] = {"?", "DID", "VCC", "MEM", "RDTM", "TXER", "GPO", "RST", "BDHI",
                                  "BDH2", "BDH3", "BDOK", "BDLO", "PRG", "POK"};
    static const char *prefixed[] = {"TR", "TW", "TE", "TS", "XB", "XR"};
    QByteArray command;
    for (const char *e : exact)
        if (line == e)
            command = e;
    if (command.isEmpty())
        for (const char *p : prefixed)
            if (line.startsWith(p))
                command = p;
    if (m_mode == Mode::BootEntry && command != "POK")
        m_mode = Mode::Normal; // anything but the confirmation leaves the bootloader entry
    Reply reply = interpret(t, command, line);
    // Looked up by command name, or by the whole line when it is unknown. With late 250 and a 2000
    // µs delay, the reply starts 252 ms after the line end. A negative value suppresses the reply,
    // but its follow-up still runs.
    const int late = m_config.lateCommands.value(command.isEmpty() ? line : command, 0);
    const qint64 at = t + m_config.responseDelayUs + (late > 0 ? qint64(late) * 1000 : 0);
    const bool silent = late < 0;
    schedule(at, [this, reply, silent](qint64 ts) {
        if (!silent)
            send(ts, reply.bytes);
        if (reply.after)
            schedule(std::max(ts, m_txBusy), reply.after);
    });
}

VirtualLogger::Reply VirtualLogger::interpret(qint64 t, const QByteArray &command, const QByteArray &l)
{
    // Every command bumps the generation; timers that captured an earlier value, such as GPO's end
    // of teaching and the boot erase and acknowledgement timeouts, then do nothing.
    const quint64 generation = ++m_modeGeneration;
    if (command == "?")
        return {line("TROVIK GPS LOGGER") + kPrompt, {}};
    if (command == "DID")
        return {line(identityBytes()) + kPrompt, {}};
    if (command == "VCC")
        return {line(QByteArray("Bat:") + QByteArray::number(m_config.batteryRaw).rightJustified(3, '0')) + kPrompt, {}};
    if (command == "MEM")
        return {line("Mem:" + QByteArray::number(m_data->usedPages(), 16).toUpper().rightJustified(4, '0') + ","
                     + QByteArray::number(m_data->totalPages(), 16).toUpper().rightJustified(4, '0')) + kPrompt, {}};
    if (command == "RDTM") {
        const QDateTime d = deviceTime();
        // The year counts from 2015 on 3.1 and later, else from 2000: 2024 is sent as 9 or 24.
        const int years = d.date().year() - (m_config.softwareAtLeast("3.1") ? 2015 : 2000);
        return {line(QStringLiteral("TIME: %1,%2,%3,%4,%5,%6a")
                         .arg(d.time().second()).arg(d.time().minute()).arg(d.time().hour())
                         .arg(d.date().day()).arg(d.date().month()).arg(years).toLatin1()) + kPrompt, {}};
    }
    if (command == "TR")
        return readBlock(l);
    if (command == "TW")
        return writeByte(l);
    if (command == "TE")
        return eraseBlock(l);
    if (command == "TS")
        return setClock(l);
    if (command == "XB")
        return readPage(l);
    if (command == "XR")
        return readRecord(l);
    if (command == "TXER") {
        m_mode = Mode::Erasing;
        // The erase happens only when the timer fires; until then the receiver ignores the host.
        // Then "DONE" and the prompt follow.
        schedule(t + qint64(m_config.eraseMs) * 1000, [this](qint64 ts) {
            m_data->erase();
            m_mode = Mode::Normal;
            send(ts, line("DONE") + kPrompt);
        });
        return {line("ERASING"), {}};
    }
    if (command == "GPO") {
        m_mode = Mode::Teaching;
        // No reply. The mode returns to Normal only if no command or reboot has changed the
        // generation meanwhile.
        schedule(t + qint64(m_config.teachSeconds) * 1000000, [this, generation](qint64) {
            if (m_modeGeneration == generation)
                m_mode = Mode::Normal;
        });
        return {{}, {}};
    }
    if (command == "RST")
        return {line("RESET"), [this](qint64 ts) { reboot(ts); }};
    if (command == "BDHI")
        return changeSpeed(t, 38400);
    if (command == "BDH2")
        return changeSpeed(t, 57600);
    if (command == "BDH3")
        return changeSpeed(t, 115200);
    if (command == "BDOK") {
        // With no reply and m_baudPending still set, the fallback timer returns the device to
        // 9600.
        if (m_config.ignoreSpeedConfirm)
            return {{}, {}};
        m_baudPending = false;
        return {kPrompt, {}};
    }
    if (command == "BDLO") {
        // Switches after "BAUD 9600" is sent. Bumping the generation cancels any pending fallback
        // timer.
        return {line("BAUD 9600"), [this](qint64) {
                    m_baud = 9600;
                    m_baudPending = false;
                    ++m_baudGeneration;
                }};
    }
    if (command == "PRG") {
        m_mode = Mode::BootEntry;
        return {line("OK?"), {}};
    }
    if (command == "POK") {
        if (m_mode != Mode::BootEntry)
            return {line("ERR") + kPrompt, {}};
        return startBootPass(t);
    }
    return {line("ERR") + kPrompt, {}};
}

VirtualLogger::Reply VirtualLogger::changeSpeed(qint64, int baud)
{
    if (m_config.refuseSpeedChange)
        return {line("NOK") + kPrompt, {}};
    // Answer at the old speed, then switch; without "BDOK" at the new speed
    // within the confirmation time, fall back so the host can reach us again.
    return {line("BAUD " + QByteArray::number(baud)), [this, baud](qint64 ts) {
                // The switch runs once the old-speed reply has gone. The fallback timer acts only
                // if "BDOK" has not cleared m_baudPending and no later change has bumped the
                // generation; with 5000 ms, 9600 returns five seconds after the switch.
                m_baud = baud;
                m_baudPending = true;
                const quint64 generation = ++m_baudGeneration;
                schedule(ts + qint64(m_config.baudConfirmMs) * 1000, [this, generation](qint64) {
                    if (m_baudPending && m_baudGeneration == generation) {
                        m_baud = 9600;
                        m_baudPending = false;
                    }
                });
            }};
}

void VirtualLogger::reboot(qint64 t)
{
    // Both generation bumps cancel pending mode and speed timers. The prompt follows 300 ms later
    // at 9600.
    ++m_modeGeneration;
    m_mode = Mode::Normal;
    m_baud = 9600;
    m_baudPending = false;
    ++m_baudGeneration;
    m_line.clear();
    schedule(t + 300000, [this](qint64 ts) { send(ts, kPrompt); });
}

// --- Settings memory commands -------------------------------------------------------

VirtualLogger::Reply VirtualLogger::readBlock(const QByteArray &l)
{
    int address = 0;
    // Exactly "TR" plus four hex digits. Near the top of memory the read is short and padded with
    // 0xFF; 0xFFF0 gives 16 memory bytes and 16 padding bytes.
    if (l.size() != 6 || !parseHex(l.mid(2, 4), address))
        return {line("ERR") + kPrompt, {}};
    QByteArray data = m_mem.mid(address, 32);
    data.append(QByteArray(32 - data.size(), char(0xFF)));
    // The 32 data bytes go out raw inside "<" and ">"; the check byte is added only from 3.0 on.
    QByteArray r = "READ 0x" + l.mid(2, 4).toUpper() + ":<" + data;
    if (m_config.softwareAtLeast("3.0"))
        r.append(static_cast<char>(xorOf(data)));
    r.append(">");
    return {line(r) + kPrompt, {}};
}

VirtualLogger::Reply VirtualLogger::writeByte(const QByteArray &l)
{
    int address = 0, value = 0;
    // "TW" + address + value, with a check byte; old repair writes come without one.
    if ((l.size() != 8 && l.size() != 9) || !parseHex(l.mid(2, 4), address) || !parseHex(l.mid(6, 2), value))
        return {line("NOK") + kPrompt, {}};
    // The 9-byte form's last byte must equal the XOR of the first eight, "TW" included.
    if (l.size() == 9 && static_cast<quint8>(l[8]) != xorOf(l.left(8)))
        return {line("NOK") + kPrompt, {}};
    if (address == m_config.badWriteAddress)
        value ^= 0x01;
    // Four hex digits keep the address within the 0x10000-byte memory. The configured write fault
    // is stored before "WRITE NOK" is answered.
    m_mem[address] = static_cast<char>(value);
    if (address == m_config.nokWriteAddress)
        return {line("WRITE NOK") + kPrompt, {}};
    return {line("WRITE") + kPrompt, {}};
}

VirtualLogger::Reply VirtualLogger::eraseBlock(const QByteArray &l)
{
    int address = 0;
    if (l.size() != 7 || !parseHex(l.mid(2, 4), address) || static_cast<quint8>(l[6]) != xorOf(l.left(6)))
        return {line("NOK") + kPrompt, {}};
    // Clears the whole 64-byte block holding the address: 0x1047 clears 0x1040 to 0x107F.
    const int base = address & ~0x3F;
    m_mem.replace(base, 64, QByteArray(64, char(0xFF)));
    return {line("ERASE") + kPrompt, {}};
}

VirtualLogger::Reply VirtualLogger::setClock(const QByteArray &l)
{
    const bool fine = m_config.softwareAtLeast("3.1");
    // From 3.1: year, month, day, hour, minute and second, one byte each; older versions send
    // year, month, day, hour and a sixteen-second slot.
    if (l.size() != (fine ? 8 : 7))
        return {line("NOK") + kPrompt, {}};
    // Each field is the byte minus 30: 39 gives 9, which is year 2024. Bytes below 30 go negative
    // and make the date invalid.
    auto v = [&l](int i) { return static_cast<quint8>(l[2 + i]) - 30; };
    QDateTime target(QDate(2015 + v(0), v(1), v(2)), QTime(v(3), fine ? v(4) : 0, fine ? v(5) : 0), Qt::UTC);
    if (!target.isValid())
        return {line("NOK") + kPrompt, {}};
    if (!fine)
        target = target.addSecs(qint64(v(4)) * 16); // sixteen-second slot of the hour
    // The offset is measured from host UTC now, so RDTM later reads the target plus the time
    // elapsed since.
    m_clockOffsetMs = m_utc().toUTC().msecsTo(target);
    return {line("TIMESET") + kPrompt, {}};
}

// --- Data memory commands ----------------------------------------------------------------

QByteArray VirtualLogger::framedRecord(int index)
{
    const QByteArray data = m_data->record(index);
    QByteArray r = "<" + data;
    if (m_data->hasCheckByte()) {
        int check = xorOf(data);
        const auto bad = m_config.badCheckRecords.constFind(index);
        // Counted per record across both XB and XR: the first K framings of a listed record carry
        // the check XOR 0x5A, and later ones are correct.
        if (bad != m_config.badCheckRecords.constEnd() && m_badChecksSent.value(index) < bad.value()) {
            ++m_badChecksSent[index];
            check ^= 0x5A;
        }
        r.append(static_cast<char>(check));
    }
    r.append(">");
    return r;
}

VirtualLogger::Reply VirtualLogger::readPage(const QByteArray &l)
{
    int page = 0;
    if (l.size() != 6 || !parseHex(l.mid(2, 4), page))
        return {line("ERR") + kPrompt, {}};
    QByteArray r = l.mid(2, 4).toUpper() + ":";
    const int per = m_data->recordsPerPage();
    // A listed page leaves out its last record. Each record is followed by "XX".
    const int sent = m_config.shortPages.contains(page) ? per - 1 : per;
    for (int i = 0; i < sent; ++i)
        r += framedRecord(page * per + i) + "XX";
    return {line(r) + kPrompt, {}};
}

VirtualLogger::Reply VirtualLogger::readRecord(const QByteArray &l)
{
    int page = 0, slot = 0;
    // The slot is one hex digit and must be below the page's record count.
    if (l.size() != 7 || !parseHex(l.mid(2, 4), page) || !parseHex(l.mid(6, 1), slot)
        || slot >= m_data->recordsPerPage())
        return {line("ERR") + kPrompt, {}};
    const QByteArray r = l.mid(2, 4).toUpper() + "," + l.mid(6, 1).toUpper() + ":"
        + framedRecord(page * m_data->recordsPerPage() + slot);
    return {line(r) + kPrompt, {}};
}

// --- Bootloader ---------------------------------------------------------------------------

VirtualLogger::Reply VirtualLogger::startBootPass(qint64 t)
{
    m_mode = Mode::BootErasing;
    m_bootPair.clear();
    m_bootSum = 0;
    m_bootCount = 0;
    m_bootImage.clear();
    m_bootRejects = 0;
    // A stall of 0 means the erase timer never sends "R" and every data byte of this pass is
    // ignored.
    m_bootStalled = m_config.bootStallAfter == 0;
    m_bootAck = -1;
    ++m_bootPasses;
    // Captured after interpret's bump, so any later command or reboot cancels the erase timer.
    const quint64 generation = m_modeGeneration;
    schedule(t + qint64(m_config.flashEraseMs) * 1000, [this, generation](qint64 ts) {
        if (m_mode != Mode::BootErasing || m_modeGeneration != generation)
            return;
        m_mode = Mode::BootData;
        if (!m_bootStalled)
            send(ts, "R");
    });
    if (m_config.bootErasePreamble.isEmpty())
        return {"E", {}};
    // The preamble goes first, then "E" 100 ms after the preamble has been sent.
    return {m_config.bootErasePreamble, [this](qint64 ts) { schedule(ts + 100000, [this](qint64 t2) { send(t2, "E"); }); }};
}

void VirtualLogger::onBootByte(qint64 t, quint8 byte)
{
    // Every boot reply goes out one response delay after the byte that caused it.
    const qint64 at = t + m_config.responseDelayUs;
    if (m_mode == Mode::BootDone) {
        // 0xFF counts as the acknowledgement only as the first byte of a line. Any other byte
        // starts a line that may be "POK".
        if (m_line.isEmpty() && byte == 0xFF) {
            // The host's acknowledgement: reboot into the new firmware.
            m_bootAck = byte;
            ++m_modeGeneration;
            schedule(at, [this](qint64 ts) { reboot(ts); });
            // Erasing mode makes the receiver ignore further bytes; the reboot returns it to
            // Normal.
            m_mode = Mode::Erasing; // ignore the rest of the acknowledgement until the reboot
            return;
        }
        // A host that found the checksum wrong starts a new pass with "POK".
        m_line.append(static_cast<char>(byte));
        if (m_line.endsWith(kCrLf)) {
            const QByteArray l = m_line.left(m_line.size() - 2);
            m_line.clear();
            if (l == "POK") {
                // BootEntry lets interpret accept "POK" and start a fresh pass.
                m_mode = Mode::BootEntry;
                onLine(t, l);
            }
        } else if (m_line.size() > 512) {
            m_line.clear();
        }
        return;
    }
    if (m_bootStalled)
        return;
    m_bootPair.append(static_cast<char>(byte));
    if (m_bootPair.size() < 2)
        return;
    const quint8 b = static_cast<quint8>(m_bootPair[0]);
    const quint8 complement = static_cast<quint8>(m_bootPair[1]);
    m_bootPair.clear();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A pair is accepted only if the second byte is the complement of the first, such as 0x3A then
    // 0xC5. Because the reject count resets on each acceptance, bootRejectFirst refuses the first
    // N tries of every byte.
    const bool reject = (b ^ complement) != 0xFF || m_bootRejects < m_config.bootRejectFirst
        || (m_config.bootRejectRate > 0 && unit(m_rng) < m_config.bootRejectRate);
    if (reject) {
        ++m_bootRejects;
        schedule(at, [this](qint64 ts) { send(ts, "F"); });
        return;
    }
    m_bootRejects = 0;
    // The checksum is the sum of accepted bytes modulo 256.
    m_bootSum = (m_bootSum + b) & 0xFF;
    ++m_bootCount;
    m_bootImage.append(static_cast<char>(b));
    if (m_config.bootStallAfter > 0 && m_bootCount >= m_config.bootStallAfter) {
        m_bootStalled = true; // accepted, then silence: no request for the next byte
        schedule(at, [this](qint64 ts) { send(ts, "P"); });
        return;
    }
    if (m_bootCount < m_config.firmwareBytes) {
        // "P" acknowledges the byte; "R" requests the next one.
        schedule(at, [this](qint64 ts) { send(ts, "PR"); });
        return;
    }
    m_mode = Mode::BootDone;
    // m_line is cleared so the acknowledgement or a "POK" line is read from a clean start.
    m_line.clear();
    const quint8 sum = static_cast<quint8>(m_bootSum + (m_config.wrongChecksum ? 1 : 0));
    schedule(at, [this, sum](qint64 ts) { send(ts, QByteArray("PC") + static_cast<char>(sum)); });
    // Neither acknowledgement nor a new pass: reboot all the same after a while.
    const quint64 generation = m_modeGeneration;
    // Acts only if the pass is still waiting with the same generation; an acknowledgement or a new
    // pass changes both.
    schedule(at + qint64(m_config.bootAckTimeoutMs) * 1000, [this, generation](qint64 ts) {
        if (m_mode == Mode::BootDone && m_modeGeneration == generation)
            reboot(ts);
    });
}

} // namespace trovik::emu
