/*
 * Drives DeviceQueries end to end over a ScriptedTransport that answers each expected command with
 * a canned reply and records every line sent. A reply can be delayed or set to repeat. Rig wires a
 * DeviceLink with a 5 ms tick to the queries and a fixed clock, so waits are short and
 * clock-derived values are known. The tests cover the six-block settings read with its repeats and
 * confirming second pass, and the status queries and how they toggle idle_poll. They also cover
 * the identity query, the retry rule shared by the read-only queries, and refresh_status writing
 * voltage, memory and clock state into main-window controls.
 */
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "operations/statusline.h"
#include "fakes/scriptedtransport.h"
#include "link/devicelink.h"
#include "settings/settingsimage.h"

#include <QtTest>

using namespace trovik;
using trovik::test::ScriptedTransport;

namespace {
// Builds a TR reply: 32 copies of fill, then the XOR of those bytes as check byte. When goodCheck
// is false, the check is flipped with 0x55 so the reply fails its check.
QByteArray blockReply(const char *address, char fill, bool goodCheck = true)
{
    const QByteArray data(32, fill);
    char check = static_cast<char>(xor_crc(data));
    if (!goodCheck)
        check ^= 0x55;
    return QByteArray("READ 0x") + address + ":<" + data + check + ">\r\nTRDY\r\n";
}

// A block whose first two bytes changed on the way so that their changes
// cancel out in the check byte: it passes as good.
QByteArray cancellingBlockReply(const char *address, char fill)
{
    QByteArray reply = blockReply(address, fill);
    // Flipping bit 0 of two data bytes changes the XOR by 0x01 twice, which cancels out, so the
    // check byte still matches the altered data.
    const qsizetype at = reply.indexOf('<') + 1;
    reply[at] = char(reply[at] ^ 0x01);
    reply[at + 1] = char(reply[at + 1] ^ 0x01);
    return reply;
}

QByteArray idReply(bool goodCheck = true)
{
    // The check byte is 0x0D XORed with the four payload bytes; flipping with 0x55 breaks it.
    char check = char(0x0D ^ 0x02 ^ 0x04 ^ 0x3E ^ 0x20);
    if (!goodCheck)
        check ^= 0x55;
    return QByteArray("ID\x02\x04\x3e\x20", 6) + check + "\r\nTRDY\r\n";
}

// Queries over a scripted port with a 5 ms tick; the clock is fixed at
// 2024-07-03 10:33:20 UTC.
struct Rig {
    // The queries get a clock that always returns the same UTC moment, so pc_seconds and the clock
    // comparison are known in advance.
    Rig() : link([] { return QStringLiteral("0"); }), queries(link, [] {
                return QDateTime(QDate(2024, 7, 3), QTime(10, 33, 20), Qt::UTC);
            })
    {
        // The link takes ownership of the transport, and fake stays a borrowed pointer that is
        // valid while the Rig's link holds it.
        auto t = std::make_unique<ScriptedTransport>();
        fake = t.get();
        link.setTransport(std::move(t));
        // A 5 ms tick keeps reply waits short; repeatedQueries counts on an 85 ms wait at this
        // tick.
        link.setTickMs(5);
        link.openPort();
        link.idle_poll = false; // as the callers of the block reads do
    }
    DeviceLink link;
    DeviceQueries queries;
    ScriptedTransport *fake = nullptr;
};
} // namespace

class TestQueriesExchange : public QObject
{
    Q_OBJECT
private slots:
    void settingsMemoryAllSixAlwaysSent()
    {
        // Six blocks in a fixed order: 1000 and 1020 fill image_a, 1080 and 10A0 fill image_b, and
        // 1040 and 1060 fill image_c. Each block takes 1-based positions 1 to 32 or 33 to 64.
        Rig rig;
        rig.fake->expect("TR1000", blockReply("1000", 'a'));
        rig.fake->expect("TR1020", blockReply("1020", 'b'));
        // The final argument makes this reply answer every request, so all three tries fail.
        rig.fake->expect("TR1080", blockReply("1080", 'c', false), 0, true); // bad check byte, every time
        rig.fake->expect("TR10A0", blockReply("10A0", 'd'));
        rig.fake->expect("TR1040", blockReply("1040", 'e'));
        rig.fake->expect("TR1060", blockReply("1060", 'f'));
        SettingsImage image;
        // One bad block makes the whole read return false, yet the remaining blocks are still
        // requested.
        QVERIFY(!rig.queries.read_settings_memory(image));
        // The bad block is asked for three times; after it each block once.
        QCOMPARE(rig.fake->lines(), (QList<QByteArray>{"TR1000", "TR1020", "TR1080", "TR1080", "TR1080", "TR10A0",
                                                       "TR1040", "TR1060"}));
        // Blocks taken before the failure stay in the image.
        QCOMPARE(image.image_a[1], quint8('a'));
        QCOMPARE(image.image_a[64], quint8('b'));
        // Nothing is copied after the first failure, good blocks included.
        QCOMPARE(image.image_b[1], quint8(0));
        QCOMPARE(image.image_b[33], quint8(0));
        QCOMPARE(image.image_c[1], quint8(0));
    }

    void settingsMemoryComplete()
    {
        Rig rig;
        const char *addresses[6] = {"1000", "1020", "1080", "10A0", "1040", "1060"};
        // Fills 'A' to 'F' mark each block so the checks below can tell which block landed where.
        for (int k = 0; k < 6; ++k)
            rig.fake->expect(QByteArray("TR") + addresses[k], blockReply(addresses[k], char('A' + k)));
        SettingsImage image;
        QVERIFY(rig.queries.read_settings_memory(image));
        // Position 32 is the last byte of block 1000 and 33 the first of block 1020.
        QCOMPARE(image.image_a[32], quint8('A'));
        QCOMPARE(image.image_a[33], quint8('B'));
        QCOMPARE(image.image_b[1], quint8('C'));
        QCOMPARE(image.image_b[64], quint8('D'));
        QCOMPARE(image.image_c[1], quint8('E'));
        QCOMPARE(image.image_c[64], quint8('F'));
    }

    // A block that needed a repeat shows a noisy line: every block is then
    // read once more and kept only when two reads agree, which catches a
    // block whose changes cancel out in its check byte. On a clean line the
    // same block is taken at once: nothing can tell it from a good one.
    void settingsMemoryConfirmedOnANoisyLine_data()
    {
        QTest::addColumn<bool>("noisy");
        QTest::newRow("a block needed a repeat") << true;
        QTest::newRow("clean line") << false;
    }
    void settingsMemoryConfirmedOnANoisyLine()
    {
        QFETCH(bool, noisy);
        Rig rig;
        QStringList logged;
        rig.queries.setRetryReport([&logged](const QString &line) { logged << line; });
        const char *addresses[6] = {"1000", "1020", "1080", "10A0", "1040", "1060"};
        // In the noisy case, a bad first reply for 1000 forces one repeat, which is what turns on
        // the second pass.
        if (noisy)
            rig.fake->expect("TR1000", blockReply("1000", 'A', false));
        // This one-time reply is queued before the repeating good one, so the first TR1020 gets
        // the cancelling block and later ones get the good block.
        rig.fake->expect("TR1020", cancellingBlockReply("1020", 'B'));
        for (int k = 0; k < 6; ++k)
            rig.fake->expect(QByteArray("TR") + addresses[k], blockReply(addresses[k], char('A' + k)), 0, true);
        SettingsImage image;
        QVERIFY(rig.queries.read_settings_memory(image));

        // On the clean line each block is read once, and the cancelling block for 1020 is kept.
        QList<QByteArray> expected{"TR1000", "TR1020", "TR1080", "TR10A0", "TR1040", "TR1060"};
        if (noisy) {
            // The repeat, then the second reads; the block that disagreed a third time.
            expected = {"TR1000", "TR1000", "TR1020", "TR1080", "TR10A0", "TR1040", "TR1060",
                        "TR1000", "TR1020", "TR1020", "TR1080", "TR10A0", "TR1040", "TR1060"};
        }
        QCOMPARE(rig.fake->lines(), expected);
        // Bytes 33 and 34 are the first two of block 1020. They are altered on the clean line, and
        // correct on the noisy line once two reads agreed.
        QCOMPARE(image.image_a[33], quint8(noisy ? 'B' : 'B' ^ 0x01));
        QCOMPARE(image.image_a[34], quint8(noisy ? 'B' : 'B' ^ 0x01));
        QCOMPARE(image.image_a[35], quint8('B'));
        QCOMPARE(image.image_c[64], quint8('F'));
        // The noisy line logs two lines: the repeat after the bad check, and the extra read when
        // the two reads of 1020 differ.
        const QStringList repeats = noisy ? QStringList{"Repeating TR1000 - try 2", "Repeating TR1020 - the reads disagree"}
                                          : QStringList{};
        QCOMPARE(logged, repeats);
    }

    void settingsMemoryUnconfirmedFails()
    {
        // Every read of a block on a noisy line differs: it is not taken.
        Rig rig;
        rig.fake->expect("TR1000", blockReply("1000", 'A', false));
        // After the one bad reply, TR1000 answers good every time; this makes the line noisy while
        // block 1000 itself confirms.
        rig.fake->expect("TR1000", blockReply("1000", 'A'), 0, true);
        // Four different fills for 1020, so no two of its reads agree.
        for (char fill : {'1', '2', '3', '4'})
            rig.fake->expect("TR1020", blockReply("1020", fill));
        for (const char *a : {"1080", "10A0", "1040", "1060"})
            rig.fake->expect(QByteArray("TR") + a, blockReply(a, 'x'), 0, true);
        SettingsImage image;
        QVERIFY(!rig.queries.read_settings_memory(image));
        QCOMPARE(rig.fake->lines().count("TR1020"), 4); // the first read and three more
    }

    void statusCommandsToggleIdlePoll()
    {
        // idle_poll starts on here to show that a status query turns it off for the exchange and
        // back on afterwards.
        Rig rig;
        rig.link.idle_poll = true;
        bool seenFalse = true;
        // Each time the fake delivers reply bytes, this records whether idle_poll was off at that
        // moment.
        connect(rig.fake, &ScriptedTransport::received, &rig.link, [&] { seenFalse = seenFalse && !rig.link.idle_poll; });
        rig.fake->expect("VCC", "Bat:200\r\nTRDY\r\n");
        QCOMPARE(rig.queries.read_voltage(), QStringLiteral("3.9"));
        QVERIFY(seenFalse); // the "TRDY" of the reply is not cleared mid-exchange
        QVERIFY(rig.link.idle_poll);
        QCOMPARE(rig.queries.last_command, QByteArray("VCC\r\n"));
        // No reply: empty text, idle_poll back on.
        QCOMPARE(rig.queries.read_voltage(), QString());
        QVERIFY(rig.link.idle_poll);
        // With nothing queued, MEM also gets no reply and gives empty text.
        QCOMPARE(rig.queries.read_mem(), QString());
        rig.fake->expect("MEM", "Mem:0010,0100\r\nTRDY\r\n");
        // The Mem fields are hex: 0x0010 is 16 and 0x0100 is 256, and 16 / 256 is 6.25 percent.
        QCOMPARE(rig.queries.read_mem(), QStringLiteral("6.25"));
        QCOMPARE(rig.queries.mem_used, 16);
        QCOMPARE(rig.queries.mem_total, 256);
        // A reply without the Mem keyword gives "-"; the repeating reply also answers any retries.
        rig.fake->expect("MEM", "MEMORY?\r\nTRDY\r\n", 0, true);
        QCOMPARE(rig.queries.read_mem(), QStringLiteral("-"));
    }

    void datetimeKeepsPreviousOnTimeout()
    {
        Rig rig;
        // No RDTM is queued yet, so the first call times out and returns empty text.
        QCOMPARE(rig.queries.read_datetime(), QString());
        rig.fake->expect("RDTM", "TIME: 5,4,3,2,1,10a\r\nTRDY\r\n");
        const QString first = rig.queries.read_datetime();
        // The fields are seconds, minutes, hours, day, month, years. 10 years of 31536000 s, one
        // 30-day month, 2 days and 3:04:05 give 318135845.
        QCOMPARE(first, QStringLiteral("318135845"));
        // The fixed clock, 2024-07-03 10:33:20 UTC, becomes 9 years, 7 months and 3 days in the
        // same 365-day-year, 30-day-month units.
        QCOMPARE(rig.queries.pc_seconds, qint64(9) * 31536000 + 7 * 2592000 + 3 * 86400 + 10 * 3600 + 33 * 60 + 20);
        // A timeout after a good reading returns the earlier value, not empty text.
        QCOMPARE(rig.queries.read_datetime(), first);
        rig.fake->expect("RDTM", "CLOCK?\r\nTRDY\r\n", 0, true);
        // A reply without TIME: gives "0".
        QCOMPARE(rig.queries.read_datetime(), QStringLiteral("0"));
    }

    void deviceId()
    {
        Rig rig;
        // The payload bytes are 0x02, 0x04, 0x3E and 0x20. The checks below read them back as
        // hardware 5.0, a camera model, software 6.2 and 4 MB (0x20 >> 3).
        rig.fake->expect("DID", QByteArray("ID\x02\x04\x3e\x20", 6) + char(0x0D ^ 0x02 ^ 0x04 ^ 0x3E ^ 0x20) + "\r\nTRDY\r\n");
        QVERIFY(rig.queries.Device_ID());
        QCOMPARE(rig.queries.hardwareText(), QStringLiteral("5.0"));
        QCOMPARE(rig.queries.softwareText(), QStringLiteral("6.2"));
        QVERIFY(rig.queries.cameraModel());
        QCOMPARE(rig.queries.memoryMegabytes(), 4);
        QVERIFY(!rig.queries.Device_ID()); // no reply
    }

    // Every read-only query is asked again when its reply fails its own
    // check; the first good reply counts, each repeat is one log line.
    void repeatedQueries_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<int>("badDelayMs");
        QTest::addColumn<QByteArray>("good");
        QTest::addColumn<QString>("value");       // the good reply's
        QTest::addColumn<QString>("failedValue"); // after the last bad try
        QTest::addColumn<int>("tries");           // when every try is bad

        // 400 ms: after the wait (85 ms at a 5 ms tick) and the repeat's wait as well.
        const int late = 400;
        // Each query has a good reply and its value, and three bad replies: a byte lost, a byte
        // changed, and another query's reply. It also has the value each bad kind leaves after the
        // last try. silentValue is for a reply that never arrives in time.
        struct Query {
            const char *name;
            QByteArray good;
            QString value;
            QByteArray dropped, corrupted, other;
            QString droppedValue, corruptedValue, otherValue, silentValue;
        };
        const QByteArray block = blockReply("1020", 'b');
        QByteArray shortBlock = block;
        // Removing one data byte leaves 31 data bytes, so the check byte moves into the data area
        // and ">" into the check byte's place.
        shortBlock.remove(shortBlock.indexOf('<') + 5, 1);
        const Query queries[] = {
            {"DID", idReply(), "6.2", idReply().remove(5, 1), idReply(false), "Bat:200\r\nTRDY\r\n",
             "false", "false", "false", "false"},
            {"VCC", "Bat:200\r\nTRDY\r\n", "3.9", "Bat:20\r\nTRDY\r\n", "Bat:2O0\r\nTRDY\r\n",
             "Mem:0010,0100\r\nTRDY\r\n", "0.3", "0.0", "0", ""},
            {"MEM", "Mem:0010,0100\r\nTRDY\r\n", "6.25", "Mem:001,0100\r\nTRDY\r\n",
             "Mem:00G0,0100\r\nTRDY\r\n", "Bat:200\r\nTRDY\r\n", "0.39", "0", "-", ""},
            {"RDTM", "TIME: 5,4,3,2,1,10a\r\nTRDY\r\n", "318135845", "TIME: 5,4,3,2,110a\r\nTRDY\r\n",
             "TIME: 5,4,3,2,1,10b\r\nTRDY\r\n", "Bat:200\r\nTRDY\r\n", "0", "0", "0", ""},
            {"TR1020", block, "98", shortBlock, blockReply("1020", 'b', false), blockReply("1000", 'b'),
             "0", "0", "0", "0"},
        };
        for (const Query &q : queries) {
            const QByteArray name(q.name);
            QTest::addRow("%s, dropped byte", q.name) << name << q.dropped << 0 << q.good << q.value << q.droppedValue << 3;
            QTest::addRow("%s, corrupted", q.name) << name << q.corrupted << 0 << q.good << q.value << q.corruptedValue << 3;
            // The late row queues the good reply with a 400 ms delay. When every try is late, it
            // expects two lines sent rather than three.
            QTest::addRow("%s, late reply", q.name) << name << q.good << late << q.good << q.value << q.silentValue << 2;
            QTest::addRow("%s, another's reply", q.name) << name << q.other << 0 << q.good << q.value << q.otherValue << 3;
        }
    }
    void repeatedQueries()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, bad);
        QFETCH(int, badDelayMs);
        QFETCH(QByteArray, good);
        QFETCH(QString, value);
        QFETCH(QString, failedValue);
        QFETCH(int, tries);
        // Maps each command to the public call that sends it and turns the result into text, so
        // every row compares the same way.
        auto ask = [&command](DeviceQueries &q) -> QString {
            if (command == "DID")
                return q.Device_ID() ? q.softwareText() : QStringLiteral("false");
            if (command == "VCC")
                return q.read_voltage();
            if (command == "MEM")
                return q.read_mem();
            if (command == "RDTM")
                return q.read_datetime();
            // Software 3.0 on: a lost byte that puts ">" where the check byte belongs is no block.
            return q.device_mem_read(QStringLiteral("1020"), true) ? QString::number(q.mem_block[1])
                                                                   : QStringLiteral("0");
        };

        // Each row runs twice on a fresh rig: once recovering after one bad reply, and once with
        // every try bad.
        for (const bool recovers : {true, false}) {
            Rig rig;
            QStringList logged;
            rig.queries.setRetryReport([&logged](const QString &line) { logged << line; });
            // Replies are used in queue order, so the bad one comes first.
            rig.fake->expect(command, bad, badDelayMs);
            if (recovers) {
                rig.fake->expect(command, good);
            } else {
                rig.fake->expect(command, bad, badDelayMs);
                rig.fake->expect(command, bad, badDelayMs);
            }
            const QString got = ask(rig.queries);
            QStringList repeats;
            // Log lines start at try 2, since the first send is not a repeat.
            for (int t = 2; t <= (recovers ? 2 : tries); ++t)
                repeats << QStringLiteral("Repeating %1 - try %2").arg(QString::fromLatin1(command)).arg(t);
            QCOMPARE(logged, repeats);
            // Recovering sends the bad and the good line; otherwise as many lines as the row's
            // tries.
            QCOMPARE(rig.fake->lines().size(), recovers ? 2 : tries);
            QCOMPARE(got, recovers ? value : failedValue);
        }
    }

    // A good first reply is taken without any repeat or log line.
    void goodReplyIsAskedOnce()
    {
        Rig rig;
        QStringList logged;
        rig.queries.setRetryReport([&logged](const QString &line) { logged << line; });
        rig.fake->expect("DID", idReply());
        QVERIFY(rig.queries.Device_ID());
        QCOMPARE(rig.fake->lines(), QList<QByteArray>{"DID"});
        QVERIFY(logged.isEmpty());
    }

    void refreshStatus_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("warning");
        // The PC is at 9 years, 7 months, 3 days, 10:33:20 in device units.
        QTest::newRow("in sync") << "3.9" << QByteArray("TIME: 20,33,10,3,7,9a") << true
                                 << "Voltage 3.9V / Memory used 6.25% (4MB)" << false;
        // Two hours ahead of the PC clock and with no identity: the warning label shows, and the
        // caption ends in a space where the memory size would be.
        QTest::newRow("out of sync, no identity") << "6.2" << QByteArray("TIME: 20,33,12,3,7,9a") << false
                                                  << "Voltage 3.9V / Memory used 6.25% " << true;
    }
    void refreshStatus()
    {
        QFETCH(QString, software);
        QFETCH(QByteArray, time);
        QFETCH(bool, identity);
        QFETCH(QString, caption);
        QFETCH(bool, warning);
        Rig rig;
        ControlModel main(QStringLiteral("hauptform"));
        defineMainWindowControls(main);
        main.setVisible(QStringLiteral("Label_devicetime"), true);
        // An id_bytes[5] of 0x20 gives 0x20 >> 3 = 4, the "(4MB)" in the in-sync caption.
        rig.queries.id_bytes[5] = 0x20;
        rig.fake->expect("VCC", "Bat:200\r\nTRDY\r\n");
        rig.fake->expect("MEM", "Mem:0010,0100\r\nTRDY\r\n");
        rig.fake->expect("RDTM", time + "\r\nTRDY\r\n");
        // Uses the VCC, MEM and RDTM replies queued above and writes the results into the
        // controls.
        refresh_status(rig.queries, main, software, identity);
        QCOMPARE(main.text(QStringLiteral("Label_memvolt")), caption);
        QVERIFY(main.visible(QStringLiteral("Label_memvolt")));
        QCOMPARE(main.visible(QStringLiteral("Label_devicetime")), warning);
        if (warning) {
            QCOMPARE(main.text(QStringLiteral("Label_devicetime")), QStringLiteral("Device clock out of sync!"));
            // 0xFF0000 is red in RGB.
            QCOMPARE(main.color(QStringLiteral("Label_devicetime")), quint32(0xFF0000));
        }
    }

    void refreshStatusOldSoftwareSendsNothing()
    {
        Rig rig;
        ControlModel main(QStringLiteral("hauptform"));
        defineMainWindowControls(main);
        const QString before = main.text(QStringLiteral("Label_memvolt"));
        // Software 3.8 sends nothing, unlike 3.9 above, so the port sees no writes and the label
        // keeps its text.
        refresh_status(rig.queries, main, QStringLiteral("3.8"), true);
        QVERIFY(rig.fake->writes().isEmpty());
        QCOMPARE(main.text(QStringLiteral("Label_memvolt")), before);
    }
};

QTEST_GUILESS_MAIN(TestQueriesExchange)
#include "tst_queries_exchange.moc"
