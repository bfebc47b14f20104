/*
 * Tests the connect button handler But_Connect_Click against a DeviceFixture that emulates a
 * logger built from an emu::LoggerConfig. Each test fills the config, builds the fixture, sets
 * fixture faults such as noPort, openError or unanswered commands before connecting, and often
 * hooks f.shell.onReadSettings to count settings reads. It then calls the handler and checks the
 * returned ConnectionEnd, the f.ctx.logger flags, widget text and enabled state in f.main, the
 * prompts recorded in f.prompts, the bytes in f.written and the log text. One test clicks a second
 * time to disconnect and checks that the window returns to its idle state.
 */
#include "operations/controlmodel.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/connection.h"

#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

// Each test slot is paired with a _data slot of the same name whose rows QFETCH reads back by
// column name and type.
class TestConnectDevice : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs the device's integer software version and hardware major number with the text
    // the window should show for them, plus the batch state to run under.
    void identifies_data()
    {
        QTest::addColumn<int>("software");
        QTest::addColumn<int>("hardwareMajor");
        QTest::addColumn<QString>("sw");
        QTest::addColumn<QString>("hw");
        QTest::addColumn<int>("batch");
        QTest::newRow("3.5 on 5.0") << 35 << 5 << "3.5" << "5.0" << 0;
        QTest::newRow("6.2 on 4.0") << 62 << 4 << "6.2" << "4.0" << 0;
        // Same device as the row above, but under batch state 2 the handler must connect without
        // reading settings (reads stays 0).
        QTest::newRow("batch run: settings not read") << 62 << 4 << "6.2" << "4.0" << 2;
    }
    void identifies()
    {
        QFETCH(int, software);
        QFETCH(int, hardwareMajor);
        QFETCH(QString, sw);
        QFETCH(QString, hw);
        QFETCH(int, batch);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = software;
        cfg.hardwareMajor = hardwareMajor; // identification byte 0x02 for 5.0
        // 0x8001 is 32769 in decimal, which is the text Text_Ser and the log are expected to show.
        cfg.serial = 0x8001;
        cfg.name = "Owl 7";
        DeviceFixture f(cfg);
        int reads = 0;
        // The lambda captures reads by reference, which holds because the fixture and the counter
        // both live until the end of this slot.
        f.shell.onReadSettings = [&] { ++reads; };
        // The int column is cast straight to BatchState, so the row values must match the enum's
        // numbering.
        f.ctx.batch_state = BatchState(batch);
        const ConnectionEnd end = But_Connect_Click(f.ctx);
        // On failure the message lists every prompt text joined with '|', showing which dialog
        // appeared unexpectedly.
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
        QVERIFY(f.ctx.logger.connected);
        QVERIFY(end == ConnectionEnd::Connected);
        QVERIFY(f.ctx.logger.identity_ok);
        QCOMPARE(f.main.text("Text_SW"), sw);
        QCOMPARE(f.main.text("Text_HW"), hw);
        QCOMPARE(f.main.text("Text_Ser"), QString("32769"));
        QCOMPARE(f.main.text("Text_DevName"), QString("Owl 7"));
        // While connected, the button reads Disconnect and stays enabled, and the exit, scan and
        // port combo controls are locked.
        QCOMPARE(f.main.text("But_Connect"), QString("Disconnect"));
        QVERIFY(!f.main.enabled("But_Exit"));
        QVERIFY(!f.main.enabled("But_Scan"));
        QVERIFY(!f.main.enabled("Combo1"));
        QVERIFY(f.main.enabled("But_Connect"));
        for (const char *b : {"But_ReadSet", "But_WriteSet", "But_EraseData", "But_ReadData", "But_Check_Time"})
            QVERIFY2(f.main.enabled(b), b);
        // Connecting reads settings exactly once, except under batch state 2.
        QCOMPARE(reads, batch == 2 ? 0 : 1);
        QVERIFY(f.link->idle_poll);
        const QString log = f.logText();
        QVERIFY(log.contains(": Connected Device HW: " + hw + "\r\n"));
        QVERIFY(log.contains(": Connected Device SW: " + sw + "\r\n"));
        QVERIFY(log.contains(": Connected Device Serial: 32769\r\n"));
        // This is a plain string comparison, so "3.5" skips the block and "6.2" runs it; the label
        // is checked only for the newer software.
        if (sw >= "3.9") { // older software has no status commands
            QVERIFY(f.main.visible("Label_memvolt"));
            QVERIFY(f.main.text("Label_memvolt").startsWith("Voltage 3.9V / Memory used "));
            QVERIFY(f.main.text("Label_memvolt").endsWith("% (4MB)"));
        }

        // Disconnect returns to idle.
        But_Connect_Click(f.ctx);
        QVERIFY(!f.ctx.logger.connected);
        QCOMPARE(f.main.text("Text_SW"), QString("n/a"));
        QCOMPARE(f.main.text("Text_Ser"), QString("n/a"));
        // After disconnecting, the name field is emptied while SW and serial show "n/a".
        QCOMPARE(f.main.text("Text_DevName"), QString());
        QCOMPARE(f.main.text("But_Connect"), QString("Connect"));
        QVERIFY(f.main.enabled("But_Exit"));
        QVERIFY(f.main.enabled("But_Scan"));
        QVERIFY(!f.main.enabled("But_ReadSet"));
        QVERIFY(!f.main.visible("Label_memvolt"));
        QVERIFY(!f.link->isOpen());
        QVERIFY(f.logText().contains(": Disconnected\r\n"));
    }

    // Rows map a software version to the TW command expected right after identification; 3.5
    // expects no TW at all.
    void repairWriteByVersion_data()
    {
        QTest::addColumn<int>("software");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("unanswered");
        QTest::newRow("3.0") << 30 << QByteArray("TW02AF00\r\n") << false;
        QTest::newRow("3.3") << 33 << QByteArray("TW02B600\r\n") << false;
        QTest::newRow("3.5") << 35 << QByteArray() << false;
        QTest::newRow("3.3, unanswered: connect goes on") << 33 << QByteArray("TW02B600\r\n") << true;
    }
    void repairWriteByVersion()
    {
        QFETCH(int, software);
        QFETCH(QByteArray, command);
        QFETCH(bool, unanswered);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = software;
        // Registering TW as a late command makes the emulated logger leave it unanswered, as the
        // row name says.
        if (unanswered)
            cfg.lateCommands.insert("TW", -1);
        DeviceFixture f(cfg);
        const ConnectionEnd end = But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        // "DID\r\n" is 5 bytes, so the expected command must start at did + 5, with nothing sent
        // in between.
        const int did = f.written.indexOf("DID\r\n");
        QVERIFY(did >= 0);
        if (command.isEmpty()) {
            QVERIFY(!f.written.contains("TW"));
        } else {
            // Right after identification.
            QCOMPARE(f.written.mid(did + 5, command.size()), command);
        }
        if (unanswered) {
            // An unanswered TW produces one untitled prompt, but the connection still ends as
            // Connected.
            QCOMPARE(f.prompts.texts(), QStringList{"Unbrick command not successfull."});
            QCOMPARE(f.prompts.shown[0].title, QString());
            QVERIFY(end == ConnectionEnd::Connected);
        } else {
            QVERIFY(f.prompts.shown.isEmpty());
        }
    }

    // A software version of 7 is rejected. The handler still connects, but it returns Unsupported,
    // disables Write Settings, skips reading settings and shows one error prompt.
    void unsupportedSoftware()
    {
        emu::LoggerConfig cfg;
        cfg.softwareVersion = 7;
        DeviceFixture f(cfg);
        // The update address is pasted verbatim into the compatibility prompt text checked below.
        f.ctx.updateUrl = "https://example.org/fw";
        int reads = 0;
        f.shell.onReadSettings = [&] { ++reads; };
        const ConnectionEnd end = But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        QCOMPARE(f.main.text("Text_SW"), QString("7.0"));
        QVERIFY(!f.main.enabled("But_WriteSet"));
        QVERIFY(end == ConnectionEnd::Unsupported);
        QCOMPARE(reads, 0);
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].title, QString("Software Compatibility Issue"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(f.prompts.shown[0].text,
                 QString("Device version not supported by this Control Center.\r\n\r\nCheck for updates at "
                         "https://example.org/fw\r\n\r\nOption Write Settings disabled, other functionality not guaranteed."));
    }

    // In admin mode the identity fields keep what was typed and stay editable. No settings are
    // read and no control is disabled by version, yet the log still records the device's own
    // version 22 as "2.2".
    void adminKeepsTypedIdentity()
    {
        emu::LoggerConfig cfg;
        cfg.softwareVersion = 22;
        DeviceFixture f(cfg);
        f.ctx.admin_mode = true;
        f.main.setText("Text_SW", "6.2");
        f.main.setText("Text_HW", "9.9");
        f.main.setText("Text_Ser", "123");
        int reads = 0;
        f.shell.onReadSettings = [&] { ++reads; };
        But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        QCOMPARE(f.main.text("Text_SW"), QString("6.2"));
        QCOMPARE(f.main.text("Text_HW"), QString("9.9"));
        QCOMPARE(f.main.text("Text_Ser"), QString("123"));
        QVERIFY(f.main.enabled("Text_SW"));
        QCOMPARE(reads, 0);
        QVERIFY(f.main.enabled("Check_Sync")); // nothing switched off by version
        QVERIFY(f.logText().contains("Connected Device SW: 2.2"));
    }

    // kind selects the fault: 0 no port, 1 the port fails to open, 2 no answer to "?", and 3 no
    // answer to "TR". messages lists the exact prompt texts in order.
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no port") << 0 << QStringList{"Error, no COM ports present?"};
        QTest::newRow("port will not open") << 1
            << QStringList{"Error, no COM ports present or settings incorrect\r\n\r\nPermission denied", "Failed to connect"};
        QTest::newRow("no answer to the probe") << 2 << QStringList{"Failed to connect"};
        QTest::newRow("settings memory unreadable") << 3
            << QStringList{"Could not read device information. Disconnect and try again.", "Failed to connect"};
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, messages);
        emu::LoggerConfig cfg;
        if (kind == 2)
            cfg.lateCommands.insert("?", -1);
        if (kind == 3)
            cfg.lateCommands.insert("TR", -1);
        DeviceFixture f(cfg);
        // Port faults are set on the fixture after construction but before the click, which is
        // when they take effect.
        f.noPort = kind == 0;
        if (kind == 1)
            f.openError = "Permission denied";
        int reads = 0;
        f.shell.onReadSettings = [&] { ++reads; };
        But_Connect_Click(f.ctx);
        QCOMPARE(f.prompts.texts(), messages);
        // Only rows ending in the generic failure prompt check its title and icon; the "no port"
        // row shows a single different prompt.
        if (messages.last() == "Failed to connect") {
            QCOMPARE(f.prompts.shown.last().title, QString("Error"));
            QCOMPARE(f.prompts.shown.last().icon, Prompts::Icon::Error);
        }
        // Every failure leaves the window idle: not connected, port closed, no settings read, and
        // connect, scan, port choice and exit all usable.
        QVERIFY(!f.ctx.logger.connected);
        QVERIFY(!f.link->isOpen());
        QCOMPARE(reads, 0);
        QCOMPARE(f.main.text("But_Connect"), QString("Connect"));
        QVERIFY(f.main.enabled("But_Connect"));
        QVERIFY(f.main.enabled("But_Scan"));
        QVERIFY(f.main.enabled("Combo1"));
        QVERIFY(f.main.enabled("But_Exit"));
        QVERIFY(f.link->idle_poll);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnectDevice)
#include "tst_connect_device.moc"
