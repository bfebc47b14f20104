// Write Settings against the in-process virtual logger.
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "fakes/loopbackline.h"
#include "fakes/settingssnapshot.h"
#include "fakes/testenv.h"
#include "link/devicelink.h"
#include "demo/loopbacktransport.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readsettings.h"
#include "operations/settingsfiles.h"
#include "operations/writesettings.h"
#include "settings/loggersettings.h"
#include "operations/controls/settingscontrols.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"
#include "virtuallogger.h"

#include <QFile>

#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {

// A fixed host clock, so the clock command, the logged time and the device time are the same on
// every run.
const QDateTime kNow(QDate(2024, 5, 4), QTime(10, 33, 20), Qt::UTC);

// The virtual logger behind a line that stops taking bytes after a number of
// complete "TW" commands.
class BreakableTransport : public test::LoopbackLine
{
public:
    // `byteWrites` is how many complete "TW" commands may pass. `record` is the caller's buffer
    // and must outlive the line. Every accepted write is appended to it before being passed to the
    // logger.
    BreakableTransport(std::shared_ptr<emu::VirtualLogger> logger, QByteArray &record, int byteWrites)
        : LoopbackLine(std::move(logger)), m_record(record), m_writesLeft(byteWrites)
    {
    }
    bool write(const QByteArray &bytes) override
    {
        // Once the count reaches zero, every write fails, and the failed bytes are neither
        // recorded nor passed on. With 3, the third "TW" line still goes through whole and the
        // next write fails.
        if (m_writesLeft == 0)
            return false;
        m_record += bytes;
        m_line += bytes;
        // Bytes gather in `m_line` across partial writes, so a command counts only when its line
        // end arrives. Other commands clear the line without counting.
        if (m_line.endsWith("\r\n")) {
            if (m_line.startsWith("TW"))
                --m_writesLeft;
            m_line.clear();
        }
        return m_inner.write(bytes);
    }

private:
    QByteArray &m_record;
    QByteArray m_line;
    int m_writesLeft;
};

// The host's commands, one per line end.
QList<QByteArray> commands(const QByteArray &written)
{
    // Splits the written bytes at each "\r\n" and drops anything after the last one. For example,
    // "A\r\nB\r\nC" gives {A, B}.
    QList<QByteArray> out;
    int from = 0;
    for (int at = written.indexOf("\r\n"); at >= 0; at = written.indexOf("\r\n", from)) {
        out << written.mid(from, at - from);
        from = at + 2;
    }
    return out;
}

QByteArray bytesOf(const SettingsImage::Block &b)
{
    // Copies the 64 raw bytes that start at element 1. Element 0 of the block is not part of what
    // is written to the device.
    return QByteArray(reinterpret_cast<const char *>(&b[1]), 64);
}

QByteArray readCommands()
{
    QByteArray s;
    // One "TR<address>\r\n" per settings address, in table order, the same sequence Read Settings
    // sends.
    for (const char *a : DeviceQueries::kSettingsAddresses)
        s += "TR" + QByteArray(a) + "\r\n";
    return s;
}

QByteArray blockWrites(int base, const SettingsImage::Block &b)
{
    QByteArray s;
    // Element n goes to address base+n-1, so element 1 lands at `base`. For example, base 0x1000
    // covers 0x1000 to 0x103F.
    for (int n = 1; n <= 64; ++n)
        s += checkedCommand(writeByteText(base + n - 1, b[n]));
    return s;
}

// A fixture connected to its logger, with the host's clock at kNow.
struct Connected : DeviceFixture {
    // Connecting triggers Read Settings, as the window does. `written` and `prompts` are then
    // cleared, so each test sees only the traffic and messages of its own steps.
    explicit Connected(const emu::LoggerConfig &cfg = {}) : DeviceFixture(cfg)
    {
        queries->setClock([] { return kNow; });
        shell.onReadSettings = [this] { But_ReadSet_Click(ctx); }; // as the window connects
        But_Connect_Click(ctx);
        written.clear();
        prompts.clear();
    }
    QStringList texts() const { return prompts.texts(); }
};

// Settings unlike the virtual logger's own, each of which survives the way to
// the device and back.
void editEverything(SettingsModel &s)
{
    ControlModel &m = s.main();
    m.setText("Text_DevName", "Fox 12");
    m.setText("Text_T_A", "120");
    m.setText("Text_T_B", "900");
    m.setText("Text_Timeout", "75");
    m.setText("Text_Delay", "2");
    for (const char *b : {"Check_2nd", "Check_Black", "Check_Velo", "Check_LED", "Check_On", "Check_Log",
                          "Check_Schedul", "Check_Sync", "Check_DS", "Check_Recover", "Check_End"})
        m.setValue(b, 1);
    m.setValue("Check_3D", 0);
    m.setText("Text_Retry", "45");
    m.setText("Text_Black", "600");
    m.setText("Text_Knots", "25");
    m.setText("Text_T_Vel", "10");
    m.setText("Text_Rec_int", "300");
    m.select("Opt_keepa", 1);
    // Three date groups of four boxes each, all with different values, so a mix-up between groups
    // would show on the way back.
    const struct { const char *group; QStringList values; } dates[] = {
        {"ds", {"6", "1", "6", "24"}}, {"end", {"7", "2", "6", "24"}}, {"re", {"8", "3", "6", "24"}}};
    for (const auto &d : dates)
        for (int i = 0; i < 4; ++i)
            m.setText(SettingsControls::dateBoxes(QLatin1String(d.group))[i], d.values[i]);
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        m.setText(WeeklyScheduler::cell(i), i % 3 == 0 ? "A" : i % 3 == 1 ? "B" : "-");
    s.config().setValue("Check_GLONASS", 1);
    s.config().setValue("Check_Lowc", 1);
    s.config().setValue("Check_Logbat", 0);
    s.config().setValue("Check_Geo", 1);
    s.config().setValue("Check_Vib", 1);
    s.config().select("Option_vib", 0);
    s.config().setText("text_vib", "40");
    s.config().select("Option_Mode", 3);
    s.camera().select("Cam_Option1", 0);
    s.camera().setText("cam_phot_count", "5");
    s.camera().setText("cam_vid_time", "15");
    s.U1 = 184;
    s.U2 = 173;
    s.U3 = 163;
}

} // namespace

class WriteSettingsLoggerTest : public QObject
{
    Q_OBJECT
private slots:
    void writesReadsBackAndLogs();
    void clockCommand_data();
    void clockCommand();
    void failedExchanges_data();
    void failedExchanges();
    void lostAcknowledgementWritesAgain_data();
    void lostAcknowledgementWritesAgain();
    void sendErrorIsShownOnce();
    void stopsBeforeWriting_data();
    void stopsBeforeWriting();
    void plausibilityStopsWithoutTraffic();
    void valuesThatAreNoNumbers_data();
    void valuesThatAreNoNumbers();
    void adminWaivesTheChecks();
    void batchRunKeepsDeviceSpecifics();
};

void WriteSettingsLoggerTest::writesReadsBackAndLogs()
{
    Connected f;
    editEverything(*f.settings);

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{"Device successfully configured."});
    QCOMPARE(f.prompts.shown.first().title, QString("Success!"));
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Information);
    QVERIFY(outcome.ok());
    // After writing, the link has gone back to idle polling.
    QVERIFY(f.link->idle_poll);

    const SettingsImage &img = f.ctx.logger.image;
    // Block A is stored at 0x1000 and block B at 0x1080, 64 bytes each. `image_a`, the block read
    // back, must equal `write_a`, the block written.
    QCOMPARE(f.logger->memory(0x1000, 64), bytesOf(img.write_a));
    QCOMPARE(f.logger->memory(0x1080, 64), bytesOf(img.write_b));
    QCOMPARE(bytesOf(img.image_a), bytesOf(img.write_a));
    // "Fox 12" is six characters, so seven bytes include the terminating zero.
    QCOMPARE(f.logger->memory(0x1014, 7), QByteArray("Fox 12\0", 7));

    // Every command in order: first read, clock, erases, 128 writes, read-back, status line.
    const QByteArray expected = readCommands() + timeSetText("6.2", f.queries->utc) + "\r\n"
                                + checkedCommand("TE1000") + checkedCommand("TE1080")
                                + blockWrites(0x1000, img.write_a) + blockWrites(0x1080, img.write_b)
                                + readCommands() + "VCC\r\nMEM\r\nRDTM\r\n";
    QCOMPARE(f.written, expected);
    // The same by hand: check bytes, upper-case hex ("Fox" starts at 0x1014).
    QCOMPARE(f.written.mid(6 * 8, 10), QByteArray("TS\x27\x23\x22\x28\x3F\x32\r\n"));
    QCOMPARE(f.written.mid(6 * 8 + 10, 18), QByteArray("TE1000\x10\r\nTE1080\x18\r\n"));
    QCOMPARE(f.written.mid(6 * 8 + 28, 11), QByteArray("TW100005\x07\r\n"));
    QVERIFY(f.written.contains("\r\nTW10156F"));

    // Each log line is stripped of everything up to its first ": ", leaving the event text.
    const QStringList log = f.logText().split("\r\n", Qt::SkipEmptyParts);
    QStringList events;
    for (const QString &line : log)
        events << line.mid(line.indexOf(": ") + 2);
    const int first = static_cast<int>(events.indexOf("Write Device Serial: #4711"));
    // The write's entries must not be the first in the log; the connect and the first read log
    // before them.
    QVERIFY2(first > 0, qPrintable(events.join('\n')));
    QCOMPARE(events.mid(first), (QStringList{"Write Device Serial: #4711", "Write Device HW: 5.0",
                                             "Write Device SW: 6.2", "Write time: 954103320",
                                             "Write settings A: " + blockDigits(img.write_a),
                                             "Write settings B: " + blockDigits(img.write_b),
                                             "Write settings successfully"}));

    // Reading the device again shows the very same settings.
    const QStringList before = test::settingsSnapshot(*f.settings);
    // Read Settings is run again and must give the same snapshot of the settings model as after
    // the write.
    But_ReadSet_Click(f.ctx);
    QCOMPARE(test::settingsSnapshot(*f.settings), before);
}

void WriteSettingsLoggerTest::clockCommand_data()
{
    QTest::addColumn<int>("software");
    // The time bytes are given with explicit lengths: 6 bytes for the minute-and-second form, 5
    // bytes for the slot form.
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QString>("logged");
    // 2024-05-04 10:33:20 UTC: year 9 after 2015 (code 39), month 35, day 34, hour 40.
    QTest::newRow("6.0: minute and second") << 60 << QByteArray("\x27\x23\x22\x28\x3F\x32", 6) << "954103320";
    QTest::newRow("3.1: minute and second") << 31 << QByteArray("\x27\x23\x22\x28\x3F\x32", 6) << "954103320";
    // 33 min 20 s = 2000 s = slot 125, code 155; the log shows the two-digit year.
    QTest::newRow("2.4: sixteen-second slot") << 24 << QByteArray("\x27\x23\x22\x28\x9B", 5) << "245410125";
    QTest::newRow("3.0: sixteen-second slot") << 30 << QByteArray("\x27\x23\x22\x28\x9B", 5) << "245410125";
}

void WriteSettingsLoggerTest::clockCommand()
{
    QFETCH(int, software);
    QFETCH(QByteArray, time);
    QFETCH(QString, logged);
    emu::LoggerConfig cfg;
    cfg.softwareVersion = software;
    Connected f(cfg);

    But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{"Device successfully configured."});
    const QList<QByteArray> sent = commands(f.written);
    // Index 6 is the command after the six read commands. value() returns an empty array if fewer
    // were sent, so the comparison then fails.
    QCOMPARE(sent.value(6), "TS" + time);
    QVERIFY(f.logText().contains(": Write time: " + logged + "\r\n"));
    // The logger took the host's clock.
    QVERIFY2(qAbs(kNow.secsTo(f.logger->deviceTime())) < 60, qPrintable(f.logger->deviceTime().toString()));
}

void WriteSettingsLoggerTest::failedExchanges_data()
{
    // Each row sets one of the two logger faults by address and gives -1 for the other.
    QTest::addColumn<int>("badWrite");
    QTest::addColumn<int>("nokWrite");
    QTest::addColumn<bool>("blockBWritten");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    // Block B stays erased when its writes are skipped, so the device differs.
    QTest::newRow("WRITE NOK in block A") << -1 << 0x1005 << false << "Compare failed. Try again."
                                          << "Write settings compare failed";
    // 0x10BF is 0x1080 + 63, the last byte of block B, so the whole of both blocks is written
    // before the refused byte.
    QTest::newRow("WRITE NOK on the last byte") << -1 << 0x10BF << true << "Positive response missing. Try again."
                                                << "Write settings postive response missing";
    QTest::newRow("acknowledged, stored differently") << 0x1010 << -1 << true << "Compare failed. Try again."
                                                      << "Write settings compare failed";
}

void WriteSettingsLoggerTest::failedExchanges()
{
    QFETCH(int, badWrite);
    QFETCH(int, nokWrite);
    QFETCH(bool, blockBWritten);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    emu::LoggerConfig cfg;
    cfg.badWriteAddress = badWrite;
    cfg.nokWriteAddress = nokWrite;
    Connected f(cfg);

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{message});
    QCOMPARE(f.prompts.shown.first().title, QString("Problem occured"));
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Error);
    QVERIFY(!outcome.ok());
    QVERIFY(f.logText().contains(": " + logged + "\r\n"));
    const QList<QByteArray> sent = commands(f.written);
    int writesA = 0, writesB = 0;
    for (const QByteArray &c : sent) {
        // Characters 4 and 5 of a "TW10…" command are the low byte of the address. For example,
        // "TW100005" gives "00", which is block A, and "TW1080…" gives "80", which is block B.
        writesA += c.startsWith("TW10") && c.mid(4, 2).toInt(nullptr, 16) < 0x80;
        writesB += c.startsWith("TW10") && c.mid(4, 2).toInt(nullptr, 16) >= 0x80;
    }
    // A failed byte does not end its block; the whole write runs twice
    // before the message.
    QCOMPARE(writesA, 2 * 64);
    QCOMPARE(writesB, blockBWritten ? 2 * 64 : 0);
    // One erase of block A for each of the two tries.
    QCOMPARE(f.written.count(checkedCommand("TE1000")), 2);
    QVERIFY(f.logText().contains(": Repeating Write Settings - try 2\r\n"));
    // The six read-back commands come directly before the three final commands.
    QCOMPARE(sent.mid(sent.size() - 9, 6), commands(readCommands())); // read back in every case
}

void WriteSettingsLoggerTest::lostAcknowledgementWritesAgain_data()
{
    QTest::addColumn<int>("losses");
    QTest::addColumn<bool>("wholeWriteAgain");
    // One lost "W": the byte alone is written again.
    QTest::newRow("lost once") << 1 << false;
    // Lost on every try of the same byte: the whole write runs once more.
    QTest::newRow("lost three times in a row") << 3 << true;
}

void WriteSettingsLoggerTest::lostAcknowledgementWritesAgain()
{
    QFETCH(int, losses);
    QFETCH(bool, wholeWriteAgain);
    Connected f;
    editEverything(*f.settings);
    // The "W" of the first byte's "WRITE" is lost on the line, `losses` times.
    int lost = 0;
    // The filter removes the first 'W' from a reply only once any "TW" has been written, and at
    // most `losses` times. `lost` is captured by reference, so the count carries across replies.
    f.replyFilter = [&f, &lost, losses](const QByteArray &in) {
        QByteArray out = in;
        const qsizetype w = out.indexOf('W');
        if (lost < losses && w >= 0 && f.written.contains("TW")) {
            out.remove(w, 1);
            ++lost;
        }
        return out;
    };

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QCOMPARE(lost, losses);
    QCOMPARE(f.texts(), QStringList{"Device successfully configured."});
    QVERIFY(outcome.ok());
    const SettingsImage &img = f.ctx.logger.image;
    QCOMPARE(f.logger->memory(0x1000, 64), bytesOf(img.write_a));
    QCOMPARE(f.logger->memory(0x1080, 64), bytesOf(img.write_b));
    const QByteArray first = checkedCommand(writeByteText(0x1000, img.write_a[1]));
    const QString firstText = QString::fromLatin1(writeByteText(0x1000, img.write_a[1]));
    QVERIFY(f.logText().contains(": Repeating " + firstText + " - try 2\r\n"));
    QCOMPARE(f.logText().contains(": Repeating " + firstText + " - try 3\r\n"), losses >= 3);
    // Written again right away, and nothing in between.
    QVERIFY(f.written.contains(first + first));
    // Everything after the first byte write. The run must end with this sequence, so after the
    // repeats the write went on from the second byte of block A to the end.
    const QByteArray rest = blockWrites(0x1000, img.write_a).mid(first.size()) + blockWrites(0x1080, img.write_b)
                            + readCommands() + "VCC\r\nMEM\r\nRDTM\r\n";
    QVERIFY(f.written.endsWith(rest));
    QCOMPARE(f.written.count(checkedCommand("TE1000")), wholeWriteAgain ? 2 : 1);
    // Block B's writes appear exactly once, so a retried block A never left a block B write
    // behind.
    QCOMPARE(f.written.count(blockWrites(0x1080, img.write_b)), 1); // block B never followed a failed block A
    QCOMPARE(f.logText().contains(": Repeating Write Settings - try 2\r\n"), wholeWriteAgain);
    QVERIFY(f.logText().contains(": Write settings successfully\r\n"));
}

void WriteSettingsLoggerTest::sendErrorIsShownOnce()
{
    Connected f;
    // New connections use a line that breaks after three byte writes. Disconnecting and connecting
    // again puts it in place.
    f.ctx.makeTransport = [&f](const QString &) -> std::unique_ptr<Transport> {
        return std::make_unique<BreakableTransport>(f.logger, f.written, 3);
    };
    But_Connect_Click(f.ctx); // disconnect
    But_Connect_Click(f.ctx); // and again through the line that will break
    QVERIFY(f.ctx.logger.connected);
    f.prompts.clear();
    f.written.clear();

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    // The send error appears once, followed by the ordinary failure message.
    QCOMPARE(f.texts(), (QStringList{"Error while sending.", "Positive response missing. Try again."}));
    QCOMPARE(f.prompts.shown.first().title, QString("Problem occured"));
    QVERIFY(!outcome.ok());
    QVERIFY(f.link->idle_poll);
    // Failed writes are not recorded, so the count shows only that exactly three byte writes got
    // through before the line broke.
    QCOMPARE(f.written.count("TW"), 3);
}

void WriteSettingsLoggerTest::stopsBeforeWriting_data()
{
    QTest::addColumn<bool>("emptyScheduler");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("scheduler without active hours")
        << true << "Scheduler enabled but no active time window set. Either disable scheduler or select active time windows."
        << "Please check!";
    QTest::newRow("first read fails") << false << "Positive response missing. Try again." << "Problem occured";
}

void WriteSettingsLoggerTest::stopsBeforeWriting()
{
    QFETCH(bool, emptyScheduler);
    QFETCH(QString, message);
    QFETCH(QString, title);
    Connected f;
    // 0xC0 bytes from 0x1000 reach 0x10BF, covering both blocks.
    const QByteArray memoryBefore = f.logger->memory(0x1000, 0xC0);
    if (emptyScheduler) {
        f.main.setValue("Check_Schedul", 1);
        WeeklyScheduler::setAllCaptions(f.main, "-");
    } else {
        // Without a transport the first Read Settings fails, so the write stops before any clock,
        // erase or byte command.
        f.link->setTransport(nullptr); // the line is gone
    }
    bool disabled = false;
    // Records whether the window was ever disabled; the OR keeps it true once set.
    f.shell.onSetMainWindowEnabled = [&](bool on) { disabled = disabled || !on; };

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{message});
    QCOMPARE(f.prompts.shown.first().title, title);
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Error);
    // In both rows the window was disabled, so the scheduler check and the first read both come
    // after the window is locked.
    QVERIFY(disabled);
    QVERIFY(!outcome.ok()); // never "Done" in a batch run
    QVERIFY(!f.written.contains("TS"));
    QVERIFY(!f.written.contains("TE"));
    QCOMPARE(f.logger->memory(0x1000, 0xC0), memoryBefore);
    QVERIFY(!f.logText().contains("Write Device"));
    QVERIFY(f.link->idle_poll);
}

void WriteSettingsLoggerTest::plausibilityStopsWithoutTraffic()
{
    Connected f;
    f.main.setText("Text_Timeout", "25");
    f.main.setValue("Check_End", 1);
    // The stop date is also before today, yet only the timeout message is shown.
    f.main.setText("Text_end_y", "23"); // a stop before today
    bool touched = false;
    // Any call to enable or disable the window marks this true. The check stops the write before
    // the window is touched at all.
    f.shell.onSetMainWindowEnabled = [&](bool) { touched = true; };

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{"GPS Timeout to short. Minimum 30s, better 60-90s."});
    QCOMPARE(f.prompts.shown.first().title, QString());
    QVERIFY(f.written.isEmpty());
    QVERIFY(!touched);
    QVERIFY(!outcome.ok());
}

void WriteSettingsLoggerTest::valuesThatAreNoNumbers_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("user") << false;
    QTest::newRow("admin") << true; // admin waives the checks, not the numbers
}

// A file that gives number fields letters or a sign: loading names each key
// and value and marks the fields; Write Settings names them and sends nothing.
void WriteSettingsLoggerTest::valuesThatAreNoNumbers()
{
    QFETCH(bool, admin);
    Connected f;
    f.ctx.admin_mode = admin;
    const QString path = test::freshAppFolder() + "letters.cfg";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "abc" is no number, "-50" is negative, 99999 is more than the field holds, and 3 is
        // valid.
        file.write("Text_T_A=abc\r\nText_T_B=-50\r\nText_Timeout=99999\r\nText_Delay=3\r\n");
    }
    const QByteArray memoryBefore = f.logger->memory(0x1000, 0xC0);
    f.prompts.files.enqueue({path, 0});

    But_LoadSet_Click(f.ctx);

    QCOMPARE(f.texts(), (QStringList{
        "Load Settings",
        "Some values of the file are no numbers the fields can hold:\r\n\r\n"
        "Text_Timeout=99999: more than the field holds, now 65535 (GPS Timeout)\r\n"
        "Text_T_A=abc: not a number (Capture Interval Time A/Main)\r\n"
        "Text_T_B=-50: not a number (Capture Interval Time B)\r\n\r\n"
        "Write Settings sends nothing while a field holds no number."}));
    QVERIFY(f.main.color("Text_T_A") != 0);
    QVERIFY(f.main.color("Text_T_B") != 0);
    // The clamped timeout (65535) is not marked; only the two values that are no number are.
    QCOMPARE(f.main.color("Text_Timeout"), 0u);
    QCOMPARE(f.main.color("Text_Delay"), 0u);

    f.prompts.clear();
    WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    // Only the two unmarked-number fields are named. The not-a-number check stops the write even
    // in the admin row, before the oversized timeout is judged.
    QCOMPARE(f.texts(), QStringList{"Not a whole number: Capture Interval Time A/Main (\"abc\"), Capture Interval "
                                    "Time B (\"-50\"). Nothing was written to the device; enter a number and write "
                                    "again."});
    QCOMPARE(f.prompts.shown.first().title, QString("Please check!"));
    QVERIFY(f.written.isEmpty());
    QVERIFY(!outcome.ok());
    QCOMPARE(f.logger->memory(0x1000, 0xC0), memoryBefore);

    // Corrected, the mark goes and the settings are written.
    f.main.setText("Text_T_A", "600");
    f.main.setText("Text_T_B", "50");
    f.main.setText("Text_Timeout", "90");
    f.prompts.clear();
    outcome = But_WriteSet_Click(f.ctx);
    QCOMPARE(f.texts(), QStringList{"Device successfully configured."});
    QCOMPARE(f.main.color("Text_T_A"), 0u);
    QVERIFY(outcome.ok());
}

void WriteSettingsLoggerTest::adminWaivesTheChecks()
{
    Connected f;
    f.ctx.admin_mode = true;
    // 10 s is below the 30 s minimum, yet admin mode writes it.
    f.main.setText("Text_Timeout", "10");

    But_WriteSet_Click(f.ctx);

    QCOMPARE(f.texts(), QStringList{"Device successfully configured."});
    // The timeout is stored high byte first: 10 is 0x00 0x0A.
    QCOMPARE(f.logger->memory(0x100C, 2), QByteArray("\x00\x0A", 2));
}

void WriteSettingsLoggerTest::batchRunKeepsDeviceSpecifics()
{
    Connected f;
    f.ctx.batch_state = BatchState::Running;
    // The option is already on when the fixture starts; the test does not set it.
    QVERIFY(f.ctx.batchOptions.keepDeviceSpecifics); // ticked from start-up
    f.main.setText("Text_DevName", "Other name");
    f.settings->U1 = 200;
    f.settings->U2 = 190;
    f.settings->U3 = 180;

    const WriteSettingsRun outcome = But_WriteSet_Click(f.ctx);

    QVERIFY(f.prompts.shown.isEmpty()); // no success box in a batch run
    QVERIFY(outcome.ok());
    // The device keeps its own name ("Trovik Demo", 11 characters plus the zero) and the three
    // bytes at 0x103D stay zero, despite the edited name and U values.
    QCOMPARE(f.logger->memory(0x1014, 12), QByteArray("Trovik Demo\0", 12));
    QCOMPARE(f.logger->memory(0x103D, 3), QByteArray(3, '\0'));
}

QTEST_GUILESS_MAIN(WriteSettingsLoggerTest)
#include "tst_writesettings_logger.moc"
