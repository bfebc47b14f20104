/*
 * Drives a VirtualLogger through its serial protocol on a simulated clock and checks its replies
 * with the DeviceQueries parsers the host uses. Bench owns the logger and a microsecond counter
 * that the logger reads through two callbacks. exchange writes bytes at the bench's baud, and
 * collect steps the counter from one logger event to the next, reading whatever is sent. Tests
 * cover framing at mismatched speeds, identity, memory and clock replies, settings writes, paging,
 * erase, speed changes, the bootloader handshake and injected reply faults.
 */
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using namespace trovik::emu;

namespace {
// A logger on a hand-driven clock, with the host at `baud`.
struct Bench {
    // Both callbacks capture this and read now (microseconds) and utc on each call, so advancing
    // now moves both; the wall clock is utc plus now/1000 milliseconds. logger is declared last so
    // now and utc exist before it can call them.
    explicit Bench(LoggerConfig c = {}, QDateTime utcNow = QDateTime(QDate(2024, 7, 3), QTime(10, 0, 0), Qt::UTC))
        : utc(utcNow), logger(c, [this] { return now; }, [this] { return utc.addMSecs(now / 1000); })
    {
    }
    // Sends the bytes and collects everything the logger says until it has
    // been quiet for `quietMs` (events are followed one by one).
    QByteArray exchange(const QByteArray &bytes, int quietMs = 50)
    {
        // The bytes go out at the bench's baud, not the logger's, so a speed mismatch garbles what
        // the logger hears.
        logger.hostWrite(bytes, baud);
        return collect(quietMs);
    }
    QByteArray collect(int quietMs = 50)
    {
        QByteArray out;
        qint64 quietUntil = now + quietMs * 1000;
        while (true) {
            const qint64 next = logger.nextEventUs();
            // A negative nextEventUs means nothing is scheduled; an event past the window ends the
            // exchange without being consumed.
            if (next < 0 || next > quietUntil)
                break;
            // max keeps the clock from stepping back when the logger reports an event that is
            // already due.
            now = std::max(now, next);
            const QByteArray got = logger.hostRead(baud);
            if (!got.isEmpty()) {
                // firstByteAt and lastByteAt belong to this call: they mark its first and last
                // non-empty reads.
                if (out.isEmpty())
                    firstByteAt = now;
                lastByteAt = now;
                // Each received chunk pushes the window out again, so only a silence longer than
                // quietMs ends a reply.
                quietUntil = now + quietMs * 1000;
            }
            out += got;
        }
        // The clock always ends at the window's close, so even a silent collect advances time by
        // quietMs; the timeout tests rely on this.
        now = quietUntil;
        return out;
    }
    qint64 now = 0;
    QDateTime utc;
    int baud = 9600;
    qint64 firstByteAt = 0;
    qint64 lastByteAt = 0;
    VirtualLogger logger;
};

// Appends the xor_crc of the text as one raw byte, then CR LF, the framing the TE and TW commands
// check.
QByteArray withCheck(const QByteArray &text)
{
    return text + char(xor_crc(text)) + "\r\n";
}
} // namespace

class TestEmulatorProtocol : public QObject
{
    Q_OBJECT
private slots:
    void uartFrames_data()
    {
        QTest::addColumn<int>("txBaud");
        QTest::addColumn<int>("rxBaud");
        QTest::newRow("9600 read at 38400") << 9600 << 38400;
        QTest::newRow("38400 read at 9600") << 38400 << 9600;
        QTest::newRow("115200 read at 9600") << 115200 << 9600;
    }
    // decodeFrame gives the characters a receiver at rxBaud sees for one byte sent at txBaud;
    // equal speeds must reproduce the text and each mismatched row must not.
    void uartFrames()
    {
        QFETCH(int, txBaud);
        QFETCH(int, rxBaud);
        const QByteArray text("BDOK\r\n");
        QByteArray same, garbled;
        for (char c : text) {
            for (const UartChar &u : decodeFrame(quint8(c), txBaud, txBaud))
                same += char(u.byte);
            for (const UartChar &u : decodeFrame(quint8(c), txBaud, rxBaud))
                garbled += char(u.byte);
        }
        QCOMPARE(same, text);
        QVERIFY(garbled != text);
    }

    void identityIsConsistent_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<int>("memory");
        QTest::newRow("6.2 camera 4 MB") << 62 << true << 4;
        QTest::newRow("3.5 8 MB") << 35 << false << 8;
        QTest::newRow("7.0") << 7 << false << 2;
    }
    void identityIsConsistent()
    {
        QFETCH(int, sw);
        QFETCH(bool, camera);
        QFETCH(int, memory);
        LoggerConfig c;
        c.softwareVersion = sw;
        c.camera = camera;
        c.memoryMegabytes = memory;
        c.serial = 0x8001;
        c.name = "Fox 12";
        Bench b(c);
        const QByteArray reply = b.exchange("DID\r\n");
        std::array<quint8, 11> id{};
        QVERIFY(DeviceQueries::parseDeviceId(reply, id));
        QCOMPARE(DeviceQueries::softwareText(id[4]), c.softwareText());
        QCOMPARE(DeviceQueries::hardwareText(id[2]), QStringLiteral("5.0"));
        // Bits 0x1C of id[3] equal 4 only for a camera model; id[5] keeps the memory size in its
        // top five bits, so 8 MB gives id[5] in 64..71.
        QCOMPARE((id[3] & 0x1C) == 4, camera);
        QCOMPARE(id[5] >> 3, memory);
        QVERIFY(reply.endsWith("TRDY\r\n"));

        // TR reads one memory block at a hexadecimal address; parseMemBlock is given that address
        // as text and must report one block.
        const QByteArray block = b.exchange("TR1000\r\n");
        std::array<quint8, 65> mem{};
        QCOMPARE(DeviceQueries::parseMemBlock(block, QStringLiteral("1000"), mem), 1);
        QCOMPARE(mem[1], quint8(5));
        QCOMPARE(QString::number(mem[3]) + "." + QString::number(mem[4]), c.softwareText());
        // The serial is big-endian: 0x8001 gives mem[5] = 0x80 and mem[6] = 0x01; bytes 21..26
        // hold the name and byte 27 ends it with zero.
        QCOMPARE(mem[5] * 256 + mem[6], 0x8001);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&mem[21]), 6), QByteArray("Fox 12"));
        QCOMPARE(mem[27], quint8(0));
        // Older firmware closes a block without a check byte.
        QCOMPARE(block.contains(QByteArray(reinterpret_cast<const char *>(&mem[1]), 32) + ">"), !c.softwareAtLeast("3.0"));
    }

    void statusReplies()
    {
        LoggerConfig c;
        c.batteryRaw = 200;
        c.positions = 100;
        Bench b(c);
        QCOMPARE(DeviceQueries::voltageText(b.exchange("VCC\r\n")), QStringLiteral("3.9"));
        qint32 used = 0, total = 0;
        QVERIFY(DeviceQueries::parseMem(b.exchange("MEM\r\n"), used, total));
        // Used is rounded up in groups of 11 records: 23 records gives (23 + 10) / 11 = 3.
        QCOMPARE(used, (b.logger.data().recordCount() + 10) / 11);
        QCOMPARE(total, 4 * 4096);
        QVERIFY(b.exchange("?\r\n").contains("TRDY"));
        QVERIFY(b.exchange("FOO\r\n").startsWith("ERR\r\n"));
    }

    void lineTiming()
    {
        Bench b;
        b.logger.hostWrite("VCC\r\n", 9600);
        const qint64 sent = b.now;
        const QByteArray reply = b.collect();
        QCOMPARE(reply, QByteArray("Bat:200\r\nTRDY\r\n"));
        // One character takes 10 bit times (start, eight data, stop), about 1041.7 µs at 9600
        // baud.
        const double charUs = 10 * 1e6 / 9600;
        // The command counts when its fifth byte is through; 2 ms to answer;
        // each reply byte then takes its full line time.
        QVERIFY(qAbs(b.firstByteAt - sent - (5 * charUs + 2000 + charUs)) < 5);
        // For the 15-byte reply the first byte lands about 5 × 1041.7 + 2000 + 1041.7 ≈ 8250 µs
        // after the write, and the last 14 × 1041.7 ≈ 14583 µs after the first.
        QVERIFY(qAbs(b.lastByteAt - b.firstByteAt - (reply.size() - 1) * charUs) < 5);
    }

    void clockSetAndRead()
    {
        LoggerConfig c;
        c.softwareVersion = 62;
        Bench b(c);
        QByteArray ts("TS");
        // Each field is one byte of its value plus 30, in the order year, month, day, hour,
        // minute, second: 9 becomes 39, 59 becomes 89.
        for (int v : {9, 12, 24, 23, 59, 30})
            ts += char(v + 30);
        QVERIFY(b.exchange(ts + "\r\n").startsWith("TIMESET\r\n"));
        RdtmFields f;
        QVERIFY(DeviceQueries::parseRdtm(b.exchange("RDTM\r\n"), f));
        QCOMPARE(f.years, 9);
        QCOMPARE(f.month, 12.0);
        QCOMPARE(f.day, 24.0);
        QCOMPARE(f.hours, 23.0);
        QCOMPARE(f.minutes, 59.0);
        // Seconds get a range because every exchange advances the simulated clock by at least its
        // quiet window.
        QVERIFY(f.seconds >= 30 && f.seconds < 32);
        // A TS with a single field byte is refused.
        QVERIFY(b.exchange("TS\x27\r\n").startsWith("NOK"));
    }

    void clockOldFirmwareUsesSlots()
    {
        LoggerConfig c;
        c.softwareVersion = 24;
        Bench b(c);
        QByteArray ts("TS");
        // Software 24 takes five fields with the same plus-30 coding; RDTM then reports the values
        // checked below rather than the ones sent.
        for (int v : {9, 3, 1, 10, 125})
            ts += char(v + 30);
        QVERIFY(b.exchange(ts + "\r\n").startsWith("TIMESET"));
        RdtmFields f;
        QVERIFY(DeviceQueries::parseRdtm(b.exchange("RDTM\r\n"), f));
        QCOMPARE(f.years, 24); // two-digit year on old firmware
        QCOMPARE(f.minutes, 33.0);
        QCOMPARE(f.hours, 10.0);
    }

    void settingsWrites()
    {
        Bench b;
        QVERIFY(b.exchange(withCheck("TE1080")).startsWith("ERASE\r\n"));
        // TE erases 64 bytes from the given hexadecimal address to 0xFF; TW below writes one byte,
        // address then value.
        QCOMPARE(b.logger.memory(0x1080, 64), QByteArray(64, char(0xFF)));
        QVERIFY(b.exchange(withCheck("TW10802A")).startsWith("WRITE\r\n"));
        QCOMPARE(b.logger.memory(0x1080, 1), QByteArray("\x2A"));
        QByteArray bad = withCheck("TW10812B");
        // Index 8 is the check byte after the eight-character command; flipping its low bit fails
        // the check, so NOK comes back and 0x1081 stays erased.
        bad[8] = char(bad[8] ^ 1);
        QVERIFY(b.exchange(bad).startsWith("NOK\r\n"));
        QCOMPARE(b.logger.memory(0x1081, 1), QByteArray("\xFF"));
        QVERIFY(b.exchange("TE1000X\r\n").startsWith("NOK"));
        QVERIFY(b.exchange("TW02AF00\r\n").startsWith("WRITE")); // repair write, no check byte
    }

    void pageAndRecord_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("perPage");
        QTest::newRow("short layout") << 35 << 19 << 13;
        QTest::newRow("long layout") << 62 << 23 << 11;
    }
    void pageAndRecord()
    {
        QFETCH(int, sw);
        QFETCH(int, length);
        QFETCH(int, perPage);
        LoggerConfig c;
        c.softwareVersion = sw;
        c.positions = 40;
        Bench b(c);
        b.baud = 9600;
        // Page 1 starts at record perPage, since page 0 holds records 0..perPage-1.
        const QByteArray page = b.exchange("XB0001\r\n");
        QVERIFY(page.startsWith("0001:<"));
        QVERIFY(page.endsWith(">XX\r\nTRDY\r\n"));
        // Every record framed with its check byte.
        int at = page.indexOf('<');
        for (int r = 0; r < perPage; ++r) {
            const QByteArray data = page.mid(at + 1, length);
            QCOMPARE(data, b.logger.data().record(perPage + r));
            QCOMPARE(quint8(page[at + 1 + length]), quint8(xor_crc(data)));
            QCOMPARE(page.mid(at + 2 + length, 3), QByteArray(">XX"));
            // Each framed record takes length + 5 bytes: '<', the data, its check byte and ">XX";
            // 19-byte records step by 24.
            at += length + 5;
        }
        const QByteArray one = b.exchange("XR00012\r\n");
        // XR reads one record, page 0001 then record 2, framed without a check byte or XX.
        QVERIFY(one.startsWith("0001,2:<" + b.logger.data().record(perPage + 2)));
        QVERIFY(one.endsWith(">\r\nTRDY\r\n"));
        // Past the recorded data the memory is erased.
        const QByteArray empty = b.exchange("XB0100\r\n");
        QVERIFY(empty.contains("<" + QByteArray(length, char(0xFF))));
        // The first records: switched on, GPS on.
        QCOMPARE(b.logger.data().record(0).mid(5, 5), QByteArray("\xC8\xC9\xCA" "ON"));
    }

    void dataErase()
    {
        LoggerConfig c;
        c.eraseMs = 3000;
        Bench b(c);
        // ERASING comes at once; eraseMs 3000 then keeps the logger busy, so VCC below gets no
        // answer.
        QCOMPARE(b.exchange("TXER\r\n", 100), QByteArray("ERASING\r\n"));
        QCOMPARE(b.exchange("VCC\r\n", 100), QByteArray()); // busy
        // A 4 s window outlasts the 3 s erase, so DONE and TRDY arrive in this collect.
        const QByteArray done = b.collect(4000);
        QCOMPARE(done, QByteArray("DONE\r\nTRDY\r\n"));
        QCOMPARE(b.logger.data().recordCount(), 0);
        QVERIFY(b.exchange("MEM\r\n").startsWith("Mem:0000,4000"));
    }

    void speedChange()
    {
        Bench b;
        // BDH3 is answered at the old speed, then the logger switches to 115200 at once.
        QCOMPARE(b.exchange("BDH3\r\n"), QByteArray("BAUD 115200\r\n"));
        QCOMPARE(b.logger.deviceBaud(), 115200);
        // Still at 9600 the host speaks garbage to the logger and hears garbage.
        QVERIFY(!b.exchange("VCC\r\n").contains("Bat:"));
        b.baud = 115200;
        QCOMPARE(b.exchange("BDOK\r\n"), QByteArray("TRDY\r\n"));
        QVERIFY(b.exchange("VCC\r\n").startsWith("Bat:200"));
        QCOMPARE(b.exchange("BDLO\r\n"), QByteArray("BAUD 9600\r\n"));
        b.baud = 9600;
        QVERIFY(b.exchange("VCC\r\n").startsWith("Bat:200"));
    }

    void speedChangeNotConfirmedFallsBack()
    {
        Bench b;
        b.exchange("BDHI\r\n");
        QCOMPARE(b.logger.deviceBaud(), 38400);
        // Without a BDOK at the new speed, the logger returns to 9600 within this 6 s of silence.
        b.collect(6000);
        QCOMPARE(b.logger.deviceBaud(), 9600);
        QVERIFY(b.exchange("VCC\r\n").startsWith("Bat:"));
    }

    void speedChangeRefused()
    {
        LoggerConfig c;
        c.refuseSpeedChange = true;
        Bench b(c);
        QVERIFY(b.exchange("BDHI\r\n").startsWith("NOK"));
        QCOMPARE(b.logger.deviceBaud(), 9600);
    }

    void bootloader()
    {
        LoggerConfig c;
        c.firmwareBytes = 3;
        Bench b(c);
        // PRG asks for confirmation; POK starts the erase, whose ER reply gets a window of up to 2
        // s.
        QCOMPARE(b.exchange("PRG\r\n"), QByteArray("OK?\r\n"));
        QCOMPARE(b.exchange("POK\r\n", 2000), QByteArray("ER"));
        // Each firmware byte comes as a pair summing to 0xFF, value then complement; an accepted
        // pair gets PR asking for the next.
        QCOMPARE(b.exchange(QByteArray("\xC8\x37", 2)), QByteArray("PR"));
        QCOMPARE(b.exchange(QByteArray("\x64\x64", 2)), QByteArray("F")); // not a complement
        QCOMPARE(b.exchange(QByteArray("\x64\x9B", 2)), QByteArray("PR"));
        // 200 + 100 + 7 = 307: checksum 51.
        QCOMPARE(b.exchange(QByteArray("\x07\xF8", 2)), QByteArray("PC\x33"));
        // After the last byte the logger waits in BootDone until the host's 0xFF acknowledgement,
        // then answers TRDY in Normal mode.
        QCOMPARE(b.logger.mode(), VirtualLogger::Mode::BootDone);
        QCOMPARE(b.exchange(QByteArray("\xFF"), 1000), QByteArray("TRDY\r\n"));
        QCOMPARE(b.logger.mode(), VirtualLogger::Mode::Normal);
    }

    void bootloaderFaults()
    {
        LoggerConfig c;
        c.firmwareBytes = 1;
        c.wrongChecksum = true;
        Bench b(c);
        b.exchange("PRG\r\n");
        b.exchange("POK\r\n", 2000);
        QCOMPARE(b.exchange(QByteArray("\xFF\x00", 2)), QByteArray("PC\x00", 3)); // 255 + 1
        LoggerConfig r;
        r.bootRejectRate = 1.0;
        Bench rejecting(r);
        rejecting.exchange("PRG\r\n");
        rejecting.exchange("POK\r\n", 2000);
        QCOMPARE(rejecting.exchange(QByteArray("\x01\xFE", 2)), QByteArray("F"));
    }

    void bootloaderRepeatsAndKnobs()
    {
        LoggerConfig c;
        c.firmwareBytes = 2;
        // bootRejectFirst 1 refuses the first pair of each byte; the preamble is sent before ER.
        c.bootRejectFirst = 1;
        c.bootErasePreamble = "OK\r\n";
        Bench b(c);
        b.exchange("PRG\r\n");
        QCOMPARE(b.exchange("POK\r\n", 2000), QByteArray("OK\r\nER"));
        QCOMPARE(b.exchange(QByteArray("\x10\xEF", 2)), QByteArray("F")); // the first pair of each byte
        QCOMPARE(b.exchange(QByteArray("\x10\xEF", 2)), QByteArray("PR"));
        QCOMPARE(b.exchange(QByteArray("\x20\xDF", 2)), QByteArray("F"));
        // The checksum is the sum of accepted bytes: 0x10 + 0x20 = 0x30; refused pairs don't
        // count, as bootReceived shows.
        QCOMPARE(b.exchange(QByteArray("\x20\xDF", 2)), QByteArray("PC\x30"));
        QCOMPARE(b.logger.bootReceived(), QByteArray("\x10\x20"));
        // A host that found the checksum wrong starts again with "POK".
        QCOMPARE(b.exchange("POK\r\n", 2000), QByteArray("OK\r\nER"));
        QCOMPARE(b.logger.bootPasses(), 2);
        QVERIFY(b.logger.bootReceived().isEmpty());
        b.exchange(QByteArray("\x10\xEF", 2));
        b.exchange(QByteArray("\x10\xEF", 2));
        b.exchange(QByteArray("\x20\xDF", 2));
        QCOMPARE(b.exchange(QByteArray("\x20\xDF", 2)), QByteArray("PC\x30"));
        QCOMPARE(b.logger.bootAcknowledgement(), -1);
        QCOMPARE(b.exchange(QByteArray("\xFF"), 1000), QByteArray("TRDY\r\n"));
        QCOMPARE(b.logger.bootAcknowledgement(), 255);

        LoggerConfig s;
        // After bootStallAfter bytes the next reply stops after its first character and nothing
        // follows; 0 cuts the erase reply itself.
        s.bootStallAfter = 1;
        Bench stalling(s);
        stalling.exchange("PRG\r\n");
        QCOMPARE(stalling.exchange("POK\r\n", 2000), QByteArray("ER"));
        QCOMPARE(stalling.exchange(QByteArray("\x01\xFE", 2), 5000), QByteArray("P")); // then nothing
        QCOMPARE(stalling.exchange(QByteArray("\x02\xFD", 2), 5000), QByteArray());
        s.bootStallAfter = 0;
        Bench silent(s);
        silent.exchange("PRG\r\n");
        QCOMPARE(silent.exchange("POK\r\n", 5000), QByteArray("E")); // no request after the erase
    }

    void replyFaults()
    {
        LoggerConfig c;
        // lateCommands delays a reply by the given milliseconds; -1 leaves the command unanswered.
        c.lateCommands.insert("VCC", 400);
        c.lateCommands.insert("MEM", -1);
        c.dropRate = 0;
        Bench b(c);
        b.logger.hostWrite("VCC\r\n", 9600);
        const qint64 sent = b.now;
        QVERIFY(b.collect(1000).startsWith("Bat:"));
        QVERIFY(b.firstByteAt - sent > 400000);
        QCOMPARE(b.exchange("MEM\r\n", 2000), QByteArray());
        LoggerConfig d;
        d.dropRate = 1.0;
        Bench dropping(d);
        QCOMPARE(dropping.exchange("VCC\r\n"), QByteArray());
        LoggerConfig u;
        u.duplicateRate = 1.0;
        Bench doubling(u);
        // duplicateRate 1.0 sends every byte twice.
        QCOMPARE(doubling.exchange("VCC\r\n"), QByteArray("BBaatt::220000\r\r\n\nTTRRDDYY\r\r\n\n"));
    }
};

QTEST_GUILESS_MAIN(TestEmulatorProtocol)
#include "tst_emulator_protocol.moc"
