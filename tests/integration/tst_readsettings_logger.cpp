// Read Settings against the in-process virtual logger.
#include "fakes/testenv.h"
#include "operations/controls/mainwindowcontrols.h"
#include "common/textnum.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "fakes/loopbackline.h"
#include "fakes/settingssnapshot.h"
#include "link/devicelink.h"
#include "demo/loopbacktransport.h"
#include "loggerconfig.h"
#include "operations/settingsform.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"
#include "operations/readsettings.h"
#include "operations/settingsfileform.h"
#include "settings/settingsfile.h"
#include "settings/settingsrules.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {

// The virtual logger behind a line that goes dead after a number of "TR" requests.
class DyingTransport : public test::LoopbackLine
{
public:
    // The count given is how many complete "TR" lines reach the logger. With 3, the first three
    // reads are answered. The fourth drives m_left to -1, and from then on every write is
    // swallowed.
    DyingTransport(std::shared_ptr<emu::VirtualLogger> logger, int answeredReads)
        : LoopbackLine(std::move(logger)), m_left(answeredReads)
    {
    }
    // Bytes are collected in m_line until a "\r\n" closes a command, because a command may arrive
    // over several writes. A "TR" command is counted only once its line is complete, so the first
    // pieces of the line that kills it still reach the logger.
    bool write(const QByteArray &bytes) override
    {
        m_line += bytes;
        if (m_line.endsWith("\r\n")) {
            if (m_line.startsWith("TR"))
                --m_left;
            // Clearing after each complete line makes the next command's first bytes the ones
            // tested by startsWith.
            m_line.clear();
        }
        // Returning true on a dead line reports the write as sent, so the link never sees a write
        // error, only a reply that never comes.
        return m_left < 0 ? true : m_inner.write(bytes); // silently lost on a dead line
    }

private:
    QByteArray m_line;
    // Remaining "TR" lines to pass through; it goes negative once the line is dead.
    int m_left;
};

// Sends one framed command: the text, the character xor_crc computes over it, and "\r\n". It
// succeeds only when wait_reply returns 1 and the reply contains `expect`. Clearing first keeps an
// earlier reply from matching.
bool exchange(DeviceLink &link, const QByteArray &command, const char *expect)
{
    link.clearReceived();
    link.send_command(command + char(xor_crc(command)) + "\r\n");
    const bool ok = link.wait_reply() == 1 && link.received().contains(expect);
    if (!ok)
        qWarning() << command << "answered" << link.received();
    return ok;
}

// Puts encoded blocks into the logger's settings memory the way the device is written.
void writeBlocks(DeviceLink &link, const SettingsImage &img)
{
    link.idle_poll = false; // as every exchange does: the idle poll would eat the replies
    // Both regions are erased before any byte is written, one command each, at 0x1000 for block A
    // and 0x1080 for block B.
    QVERIFY(exchange(link, "TE1000", "ERASE"));
    QVERIFY(exchange(link, "TE1080", "ERASE"));
    // write_a and write_b are used from index 1 to 64, so byte n goes to base + n - 1. For
    // example, n = 1 goes to 0x1000 and n = 64 to 0x103F. Each value is sent as two upper-case hex
    // digits, so 10 becomes "0A".
    for (int n = 1; n <= 64; ++n) {
        QVERIFY(exchange(link, "TW" + hexAddress(0x1000 + n - 1).toLatin1()
                                   + QByteArray::number(img.write_a[n], 16).rightJustified(2, '0').toUpper(),
                         "WRITE"));
        // Block B uses the same indexing from 0x1080, ending at 0x10BF for n = 64.
        QVERIFY(exchange(link, "TW" + hexAddress(0x1080 + n - 1).toLatin1()
                                   + QByteArray::number(img.write_b[n], 16).rightJustified(2, '0').toUpper(),
                         "WRITE"));
    }
}

// The settings file of what was read is the same from the decoded values,
// with the field rules applied, as from the window's fields.
void sameFileFromValues(DeviceFixture &f)
{
    // The values are decoded straight from the two blocks that were read, bypassing the window,
    // and then go through the same field rules.
    LoggerSettings decoded = decodeSettings(f.ctx.logger.image.image_a, f.ctx.logger.image.image_b);
    normalise(decoded);
    // SettingsFile::text asks the callback for each entry's value text, so this file is built only
    // from `decoded`.
    const QByteArray fromValues =
        SettingsFile::text([&](const SettingsFile::Entry &e) { return SettingsFile::valueText(decoded, e); });
    // Both files are split on '\n' and compared line by line, so a failure names the first
    // differing setting instead of two whole files.
    const QList<QByteArray> values = fromValues.split('\n');
    const QList<QByteArray> window = SettingsFileForm::save(*f.settings).split('\n');
    QCOMPARE(values.size(), window.size());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(values[i] == window[i], qPrintable(values[i] + " from the values, " + window[i] + " in the window"));
}

} // namespace

class ReadSettingsLoggerTest : public QObject
{
    Q_OBJECT
private slots:
    void showsEveryField_data();
    void showsEveryField();
    void factorySettingsFileFromValues_data();
    void factorySettingsFileFromValues();
    void loggerFallsSilentMidRead();
    void identityReplacesVersionBytes_data();
    void identityReplacesVersionBytes();
};

// A logger as it leaves the factory, whose retry delay is longer than its
// interval: the window's rules shorten it, and so do the values' rules.
void ReadSettingsLoggerTest::factorySettingsFileFromValues_data()
{
    QTest::addColumn<int>("software");
    for (int software : {24, 30, 35, 50, 62, 68})
        QTest::newRow(qPrintable(QString::number(software))) << software;
}

// No blocks are written here, so the read sees whatever memory the virtual logger starts with for
// that software version.
void ReadSettingsLoggerTest::factorySettingsFileFromValues()
{
    QFETCH(int, software);
    emu::LoggerConfig cfg;
    cfg.softwareVersion = software;
    DeviceFixture f(cfg);
    f.link->setTransport(std::make_unique<LoopbackTransport>(f.logger));
    QVERIFY(f.link->openPort());
    // The idle poll is switched on as in normal use; the read itself has to stop and restore it.
    f.link->idle_poll = true;
    But_ReadSet_Click(f.ctx);
    // An empty prompt list means the read finished without an error dialog; otherwise the prompt
    // texts are printed.
    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
    TROVIK_CHECKED(sameFileFromValues(f));
}

void ReadSettingsLoggerTest::showsEveryField_data()
{
    QTest::addColumn<int>("software");
    QTest::newRow("3.5") << 35;
    QTest::newRow("6.2") << 62;
    QTest::newRow("2.4") << 24;
    QTest::newRow("3.0") << 30;
    QTest::newRow("5.0") << 50;
    QTest::newRow("6.8") << 68;
}

// A full set of values is built in a separate model, encoded and written into the logger's memory.
// Read Settings then has to bring every one of them back into the fixture's window.
void ReadSettingsLoggerTest::showsEveryField()
{
    QFETCH(int, software);
    emu::LoggerConfig cfg;
    cfg.softwareVersion = software;
    cfg.hardwareMajor = 5;
    DeviceFixture f(cfg);
    // The software field must show the text DeviceQueries gives for the configured version, or the
    // decoded version would differ from the source.
    const QString sw = DeviceQueries::softwareText(quint8(software));

    // What the device should hold, built as a window would hold it.
    ControlModel srcMain(QStringLiteral("hauptform"));
    defineMainWindowControls(srcMain);
    SettingsModel src(srcMain);
    src.load_defaults(true, QDate(2024, 3, 7));
    ControlModel &m = srcMain;
    m.setText("Text_HW", "5.0");
    m.setText("Text_SW", sw);
    m.setText("Text_Ser", "32769");
    m.setText("Text_DevName", "Fox 12");
    m.setText("Text_T_A", "12");
    m.setText("Text_T_B", "900");
    m.setText("Text_Timeout", "120");
    m.setText("Text_Delay", "3");
    m.setText("Text_Retry", "5");
    for (const char *b : {"Check_2nd", "Check_Black", "Check_Velo", "Check_LED", "Check_On", "Check_Log",
                          "Check_Schedul", "Check_Sync", "Check_DS", "Check_Recover", "Check_End"})
        m.setValue(b, 1);
    m.setValue("Check_3D", 0);
    m.setText("Text_Black", "600");
    m.setText("Text_Knots", "25");
    m.setText("Text_T_Vel", "10");
    m.setText("Text_Rec_int", "300");
    // The radio choices depend on the version threshold of 60, so each row sets a choice its
    // software can store.
    m.select("Option1", software < 60 ? 0 : 1);
    m.select("Option2", software < 60 ? 0 : 1);
    m.select("Opt_keepa", 0);
    // The twelve strings pair by position with `boxes`, e.g. "10" goes to Text_ds_h and "32" to
    // Text_end_y.
    const QStringList date{"10", "12", "5", "30", "14", "1", "6", "31", "20", "28", "2", "32"};
    const QStringList boxes{"Text_ds_h", "Text_ds_d", "Text_ds_m", "Text_ds_y", "Text_re_h", "Text_re_d",
                            "Text_re_m", "Text_re_y", "Text_end_h", "Text_end_d", "Text_end_m", "Text_end_y"};
    for (int i = 0; i < boxes.size(); ++i)
        m.setText(boxes[i], date[i]);
    // (i * 7 + i / 7) % 3 spreads "A", "B" and "-" over the grid. For example, i = 0 gives "A", i
    // = 1 gives 7 % 3 = 1, "B", and i = 7 gives 50 % 3 = 2, "-".
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        m.setText(WeeklyScheduler::cell(i), QStringList{"A", "B", "-"}.at((i * 7 + i / 7) % 3));
    for (const char *b : {"Check_Geo", "Check_GPSCHARGE", "Check_Charge", "Check_Eph", "Check_GLONASS", "Check_GLP",
                          "Check_Vib"})
        src.config().setValue(b, 1);
    src.config().setValue("Check_Logbat", 0);
    src.config().select("Option_vib", 0);
    src.config().setText("text_vib", "45");
    src.config().select("Option_Mode", 2);
    src.camera().select("Cam_Option1", 0);
    src.camera().setText("cam_phot_count", "7");
    src.camera().setText("cam_vid_time", "15");
    src.U1 = 184;
    src.U2 = 173;
    src.U3 = 163;

    SettingsImage written;
    // The encoded blocks are written with writeBlocks, so the device holds exactly what the source
    // model encodes to.
    encode_settings(src, written, {true, false, false});
    f.link->setTransport(std::make_unique<LoopbackTransport>(f.logger));
    QVERIFY(f.link->openPort());
    TROVIK_CHECKED(writeBlocks(*f.link, written));

    // These lists record every call to the shell hooks, in order, to check how the window is
    // disabled and the wait window shown around the read.
    QList<bool> enabled, waitShown;
    f.shell.onSetMainWindowEnabled = [&](bool on) { enabled << on; };
    f.shell.onShowWaitWindow = [&](bool on) { waitShown << on; };
    f.link->idle_poll = true;
    But_ReadSet_Click(f.ctx);

    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
    TROVIK_CHECKED(sameFileFromValues(f));
    // The window is disabled once and enabled once, and the wait window is shown and hidden in the
    // opposite order.
    QCOMPARE(enabled, (QList<bool>{false, true}));
    QCOMPARE(waitShown, (QList<bool>{true, false}));
    QVERIFY(f.link->idle_poll);
    QVERIFY(f.ctx.logger.identity_ok);
    // Blocks are indexed from 1, so the 64 bytes compared start at data() + 1 and leave element 0
    // out.
    auto bytes = [](const SettingsImage::Block &b) { return QByteArray(reinterpret_cast<const char *>(b.data() + 1), 64); };
    QCOMPARE(bytes(f.ctx.logger.image.image_a), f.logger->memory(0x1000, 64));
    QCOMPARE(bytes(f.ctx.logger.image.image_b), f.logger->memory(0x1080, 64));
    // The read also fills image_c from 0x1040, which writeBlocks never wrote; it must still match
    // the logger's memory there.
    QCOMPARE(bytes(f.ctx.logger.image.image_c), f.logger->memory(0x1040, 64));

    // The window shows what the device holds: the source's fields, grid included.
    QStringList fields{"Text_HW", "Text_SW", "Text_Ser", "Text_DevName", "Text_T_A", "Text_T_B", "Text_Timeout",
                       "Text_Delay", "Text_Retry", "Text_Black", "Text_Knots", "Text_T_Vel", "Text_Rec_int"};
    fields << boxes;
    for (const QString &n : fields)
        QVERIFY2(f.main.text(n) == m.text(n), qPrintable(n + ": " + f.main.text(n) + " vs " + m.text(n)));
    QStringList values{"Check_LED", "Check_3D", "Check_Schedul", "Check_On", "Check_2nd", "Check_Sync", "Check_Black",
                       "Check_Log", "Check_Velo", "Check_Advsync", "Check_DS", "Check_Recover", "Check_End",
                       "Option1(0)", "Option1(1)", "Option2(0)", "Option2(1)", "Opt_keepa(0)", "Opt_keepa(1)"};
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        QVERIFY2(f.main.text(WeeklyScheduler::cell(i)) == m.text(WeeklyScheduler::cell(i)), qPrintable(QString::number(i)));
    // Every row button shows "-" after the read, whatever the cells hold.
    for (int h = 0; h < WeeklyScheduler::Hours; ++h)
        QCOMPARE(f.main.text(WeeklyScheduler::rowButton(h)), QString("-"));
    for (const QString &n : values)
        QVERIFY2(f.main.value(n) == m.value(n), qPrintable(n));
    for (const QString &n : f.settings->config().names()) {
        if (n.startsWith("Geo_") || n.startsWith("Option_Lat") || n.startsWith("Option_Long")
            || n.startsWith("Option_geo") || n.startsWith("Text") || n == "Command1")
            continue; // no bytes: the dialog keeps them
        QVERIFY2(f.settings->config().control(n).value == src.config().control(n).value, qPrintable(n));
        QVERIFY2(f.settings->config().text(n) == src.config().text(n), qPrintable(n));
    }
    for (const QString &n : f.settings->camera().names())
        QVERIFY2(f.settings->camera().text(n) == src.camera().text(n)
                     && f.settings->camera().value(n) == src.camera().value(n), qPrintable(n));
    // U1 and U2 are compared as doubles and U3 as an int, each against the value set on the
    // source.
    QCOMPARE(f.settings->U1, 184.0);
    QCOMPARE(f.settings->U2, 173.0);
    QCOMPARE(f.settings->U3, 163);

    const QString log = f.logText();
    // The log records each block as blockDigits prints it, on its own "\r\n"-terminated line.
    QVERIFY(log.contains(": Reading settings A: " + blockDigits(f.ctx.logger.image.image_a) + "\r\n"));
    QVERIFY(log.contains(": Reading settings B: " + blockDigits(f.ctx.logger.image.image_b) + "\r\n"));
}

// The line dies after three answered "TR" reads, so the read breaks off partway. Nothing read may
// reach the window, and the window state must be restored as on success.
void ReadSettingsLoggerTest::loggerFallsSilentMidRead()
{
    DeviceFixture f(emu::LoggerConfig{});
    f.link->setTransport(std::make_unique<DyingTransport>(f.logger, 3));
    QVERIFY(f.link->openPort());
    f.main.setText("Text_SW", "6.2");
    f.main.setText("Text_DevName", "Before");
    // The snapshot is taken after the two fields are set, so the comparison after the read catches
    // any field the failed read overwrote.
    const QStringList before = test::settingsSnapshot(*f.settings);

    QList<bool> enabled, waitShown;
    f.shell.onSetMainWindowEnabled = [&](bool on) { enabled << on; };
    f.shell.onShowWaitWindow = [&](bool on) { waitShown << on; };
    But_ReadSet_Click(f.ctx);

    // Exactly one prompt is shown, with no title and no icon.
    QCOMPARE(f.prompts.texts(), QStringList{"Error while transfering"});
    QCOMPARE(f.prompts.shown.first().title, QString());
    QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::None);
    QCOMPARE(test::settingsSnapshot(*f.settings), before);
    QCOMPARE(enabled, (QList<bool>{false, true}));
    QCOMPARE(waitShown, (QList<bool>{true, false}));
    // The idle poll is back on after the failure, just as after a successful read.
    QVERIFY(f.link->idle_poll);
    QVERIFY(f.logText().contains(": Read settings failed\r\n"));
    // No block line is logged, since the read fails before any block is shown.
    QVERIFY(!f.logText().contains("Reading settings A"));
}

void ReadSettingsLoggerTest::identityReplacesVersionBytes_data()
{
    QTest::addColumn<bool>("identifies");
    QTest::addColumn<QString>("hw");
    QTest::addColumn<QString>("sw");
    QTest::addColumn<QString>("stopYear");
    // The memory says 9.1 / 2.4, the logger identifies as 5.0 / 6.2; the stop
    // year byte 17 is read by whichever software version is shown.
    QTest::newRow("identified") << true << "5.0" << "6.2" << "32";
    QTest::newRow("no identity") << false << "9.1" << "2.4" << "17";
}

void ReadSettingsLoggerTest::identityReplacesVersionBytes()
{
    QFETCH(bool, identifies);
    QFETCH(QString, hw);
    QFETCH(QString, sw);
    QFETCH(QString, stopYear);
    emu::LoggerConfig cfg;
    cfg.hardwareMajor = 5;
    cfg.softwareVersion = 62;
    // In the "no identity" row, DID is entered in lateCommands with -1, and identity_ok is
    // expected to be false.
    if (!identifies)
        cfg.lateCommands.insert("DID", -1);
    DeviceFixture f(cfg);

    SettingsImage img;
    // The memory's version bytes are 9, 1, 2 and 4, which the window shows only when no identity
    // replaces them.
    img.write_a[1] = 9;
    img.write_a[2] = 1;
    img.write_a[3] = 2;
    img.write_a[4] = 4;
    // Check_End is expected ticked after the read, and byte 64 of block B supplies the stop year
    // in both rows.
    img.write_b[61] = 13;
    img.write_b[62] = 5;
    img.write_b[63] = 6;
    img.write_b[64] = 17;
    f.link->setTransport(std::make_unique<LoopbackTransport>(f.logger));
    QVERIFY(f.link->openPort());
    TROVIK_CHECKED(writeBlocks(*f.link, img));

    f.link->idle_poll = true;
    But_ReadSet_Click(f.ctx);

    QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|'))); // a missing identity is not reported
    QCOMPARE(f.ctx.logger.identity_ok, identifies);
    QCOMPARE(f.main.text("Text_HW"), hw);
    QCOMPARE(f.main.text("Text_SW"), sw);
    QVERIFY(f.main.checked("Check_End"));
    QCOMPARE(f.main.text("Text_end_y"), stopYear);
    // The log shows the bytes as they were shown.
    QVERIFY(f.logText().contains(": Reading settings A: " + blockDigits(f.ctx.logger.image.image_a) + "\r\n"));
    // Byte 1 of block A holds the identified hardware major, 5, when identity succeeds, and the
    // memory's 9 otherwise. This is why the log line above checks digits taken from the image as
    // shown.
    QCOMPARE(int(f.ctx.logger.image.image_a[1]), identifies ? 5 : 9);
}

QTEST_MAIN(ReadSettingsLoggerTest)
#include "tst_readsettings_logger.moc"
