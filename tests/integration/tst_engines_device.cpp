/*
 * Runs the device engines (connect, settings, maintenance) directly against the virtual logger
 * from the device fixture and checks each result struct field by field. Every test builds a
 * LoggerConfig, optionally registers one command in lateCommands with -1, which the row names
 * treat as a command the logger leaves unanswered, then wraps it in Engines and calls one engine
 * method. The data rows pair each silenced command or injected fault with the outcome, attempt
 * count and callback sequence the engine is expected to report. repairCommand and unbrickCommand
 * are static lookups by software version and need no logger.
 */
#include "device/connectengine.h"
#include "device/devicequeries.h"
#include "device/maintenanceengine.h"
#include "device/settingsengine.h"
#include "fakes/devicefixture.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/appcontext.h"

#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

// QTest::addColumn and QFETCH need these enum types registered as metatypes before they can be
// carried in data columns.
Q_DECLARE_METATYPE(ConnectResult::Outcome)
Q_DECLARE_METATYPE(SettingsWriteResult::Outcome)
Q_DECLARE_METATYPE(EraseResult::Outcome)

namespace {

// The engines on their own: a link open to a virtual logger, no controls, no
// prompts, no event log; each result checked as the value it is.
struct Engines
{
    // The transport comes from the fixture context's selected port, and the link has to be open
    // before any engine sends a command through the queries.
    explicit Engines(const emu::LoggerConfig &cfg) : f(cfg)
    {
        f.link->setTransport(f.ctx.makeTransport(f.ctx.selectedPort()));
        f.link->openPort();
        f.link->idle_poll = false;
    }
    DeviceFixture f;
    DeviceQueries &q() { return *f.queries; }
};

using Kind = SettingsWriteEvent::Kind;

} // namespace

class TestEnginesDevice : public QObject
{
    Q_OBJECT
private slots:
    void connect_data()
    {
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<ConnectResult::Outcome>("outcome");
        QTest::addColumn<bool>("identityAsked");
        QTest::newRow("identified") << QByteArray() << ConnectResult::Outcome::Identified << true;
        // Silencing "?" makes connection fail at the very first step, so identity is never asked
        // for.
        QTest::newRow("silent logger") << QByteArray("?") << ConnectResult::Outcome::NoAnswer << false;
        QTest::newRow("settings do not come") << QByteArray("TR") << ConnectResult::Outcome::SettingsUnreadable
                                              << false;
        // An unanswered "DID" still counts as Identified: identityAsked is true, but identity_ok
        // stays false (see the check at 184).
        QTest::newRow("identity does not come") << QByteArray("DID") << ConnectResult::Outcome::Identified << true;
    }
    void connect()
    {
        QFETCH(QByteArray, silent);
        QFETCH(ConnectResult::Outcome, outcome);
        QFETCH(bool, identityAsked);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = 35;
        cfg.hardwareMajor = 5;
        // With these values the expected strings follow: hardwareMajor 5 gives "5.0" and
        // softwareVersion 35 gives "3.5".
        cfg.serial = 0x8001;
        cfg.name = "Owl 7";
        if (!silent.isEmpty())
            cfg.lateCommands.insert(silent, -1);
        Engines e(cfg);
        SettingsImage image;
        const ConnectResult r = ConnectEngine(e.q()).identify(image);
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.ok(), outcome == ConnectResult::Outcome::Identified);
        QCOMPARE(r.identityAsked, identityAsked);
        QCOMPARE(r.identity_ok, identityAsked && silent.isEmpty());
        if (r.ok()) {
            QCOMPARE(r.hardware, QString("5.0"));
            QCOMPARE(r.software, QString("3.5"));
            QCOMPARE(r.serial, 0x8001);
            QCOMPARE(r.name, QString("Owl 7"));
            // Bytes 3 and 4 of settings block A are expected to hold the two digits of software
            // version 35, that is 3 and 5.
            QCOMPARE(int(image.image_a[3]), 3);
            QCOMPARE(int(image.image_a[4]), 5);
        }
        if (r.identity_ok)
            QCOMPARE(int(r.id_bytes[4]), 35);
    }

    void repairAndUnbrickCommands_data()
    {
        QTest::addColumn<QString>("sw");
        QTest::addColumn<QByteArray>("repair");
        QTest::addColumn<QByteArray>("unbrick");
        // The version table: 2.9 and 3.5 have neither command, 3.0 and 3.3 each use one TW command
        // for both repair and unbrick, and 3.6 has only an unbrick command.
        QTest::newRow("2.9") << "2.9" << QByteArray() << QByteArray();
        QTest::newRow("3.0") << "3.0" << QByteArray("TW02AF00\r\n") << QByteArray("TW02AF00\r\n");
        QTest::newRow("3.3") << "3.3" << QByteArray("TW02B600\r\n") << QByteArray("TW02B600\r\n");
        QTest::newRow("3.5") << "3.5" << QByteArray() << QByteArray();
        QTest::newRow("3.6") << "3.6" << QByteArray() << QByteArray("RST\r\n");
    }
    void repairAndUnbrickCommands()
    {
        QFETCH(QString, sw);
        QFETCH(QByteArray, repair);
        QFETCH(QByteArray, unbrick);
        QCOMPARE(ConnectEngine::repairCommand(sw), repair);
        QCOMPARE(MaintenanceEngine::unbrickCommand(sw), unbrick);
    }

    void readSettings_data()
    {
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("identityAsked");
        QTest::newRow("read") << QByteArray() << true << true;
        QTest::newRow("blocks do not come") << QByteArray("TR") << false << false;
        QTest::newRow("identity does not come") << QByteArray("DID") << true << true;
    }
    void readSettings()
    {
        QFETCH(QByteArray, silent);
        QFETCH(bool, ok);
        QFETCH(bool, identityAsked);
        emu::LoggerConfig cfg;
        cfg.serial = 0x1234;
        if (!silent.isEmpty())
            cfg.lateCommands.insert(silent, -1);
        Engines e(cfg);
        SettingsImage image;
        // The second constructor argument is passed as {true, "6.2"}; the same pair is used for
        // every SettingsEngine in this file.
        const SettingsReadResult r = SettingsEngine(e.q(), {true, "6.2"}).read(image);
        QCOMPARE(r.ok(), ok);
        QCOMPARE(r.outcome, ok ? SettingsReadResult::Outcome::Read : SettingsReadResult::Outcome::TransferFailed);
        QCOMPARE(r.identityAsked, identityAsked);
        QCOMPARE(r.identity_ok, identityAsked && silent.isEmpty());
        if (ok)
            QCOMPARE(image.image_a[5] * 256 + image.image_a[6], 0x1234);
    }

    void writeSettings_data()
    {
        QTest::addColumn<int>("badWrite");
        QTest::addColumn<int>("nokWrite");
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<SettingsWriteResult::Outcome>("outcome");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<char>("block");
        QTest::addColumn<int>("byte");
        using O = SettingsWriteResult::Outcome;
        // badWrite makes the logger store a different value at that address, and nokWrite makes it
        // answer the write with "WRITE NOK". Each faulty row expects a second attempt, and block
        // and byte give where the read-back comparison failed.
        QTest::newRow("written") << -1 << -1 << QByteArray() << O::Written << 1 << char(0) << 0;
        QTest::newRow("stored differently in A") << 0x1010 << -1 << QByteArray() << O::CompareMismatch << 2 << 'A' << 17;
        QTest::newRow("stored differently in B") << 0x1081 << -1 << QByteArray() << O::CompareMismatch << 2 << 'B' << 2;
        QTest::newRow("refused (WRITE NOK), stored") << -1 << 0x10BF << QByteArray() << O::NoAnswer << 2 << char(0) << 0;
        // Nothing written after an unanswered clock set: the read-back shows it.
        QTest::newRow("clock set unanswered") << -1 << -1 << QByteArray("TS") << O::CompareMismatch << 2 << 'A' << 21;
    }
    void writeSettings()
    {
        QFETCH(int, badWrite);
        QFETCH(int, nokWrite);
        QFETCH(QByteArray, silent);
        QFETCH(SettingsWriteResult::Outcome, outcome);
        QFETCH(int, attempts);
        QFETCH(char, block);
        QFETCH(int, byte);
        emu::LoggerConfig cfg;
        cfg.badWriteAddress = badWrite;
        cfg.nokWriteAddress = nokWrite;
        if (!silent.isEmpty())
            cfg.lateCommands.insert(silent, -1);
        Engines e(cfg);
        SettingsEngine engine(e.q(), {true, "6.2"});
        SettingsImage image;
        // The write is prepared from a successful read, so both write images start equal to what
        // the logger holds. Exactly two bytes then differ: index 21 of A and index 2 of B.
        QVERIFY(engine.read(image).ok());
        image.write_a = image.image_a;
        image.write_b = image.image_b;
        image.write_a[21] = 'Z'; // first letter of the name
        image.write_b[2] ^= 0x01;

        QList<Kind> events;
        // The callback records every event kind. A repeated write must report itself as attempt 2.
        const SettingsWriteResult r = engine.write(image, "6.2", [&](const SettingsWriteEvent &ev) {
            events << ev.kind;
            if (ev.kind == Kind::WriteRepeated)
                QCOMPARE(ev.attempt, 2);
        });
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.ok(), outcome == SettingsWriteResult::Outcome::Written);
        QCOMPARE(r.attempts, attempts);
        QCOMPARE(r.mismatchBlock, block);
        QCOMPARE(r.mismatchByte, byte);
        QVERIFY(!r.sendRefused);
        const QList<Kind> once{Kind::ClockSet};
        const QList<Kind> twice{Kind::ClockSet, Kind::WriteRepeated, Kind::ClockSet};
        // After a "WRITE NOK" the event sequence is not checked. Otherwise one attempt yields just
        // ClockSet, and two attempts yield ClockSet, WriteRepeated, ClockSet.
        if (nokWrite < 0) // a "WRITE NOK" is the logger's answer: not asked again
            QCOMPARE(events, attempts == 1 ? once : twice);
        // Only after a successful write must the image hold the new name letter and block B equal
        // what was written.
        if (r.ok()) {
            QCOMPARE(int(image.image_a[21]), int('Z'));
            QCOMPARE(image.image_b, image.write_b);
        }
    }

    void erase_data()
    {
        QTest::addColumn<int>("eraseMs");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<EraseResult::Outcome>("outcome");
        QTest::addColumn<int>("attempts");
        // An erase finishing after 500 ms is rejected as TooShort, and a silenced TXER as
        // NoConfirmation. Both failures use two attempts, while 5000 ms succeeds on the first.
        QTest::newRow("erased") << 5000 << false << EraseResult::Outcome::Erased << 1;
        QTest::newRow("over too soon") << 500 << false << EraseResult::Outcome::TooShort << 2;
        QTest::newRow("no answer") << 5000 << true << EraseResult::Outcome::NoConfirmation << 2;
    }
    void erase()
    {
        QFETCH(int, eraseMs);
        QFETCH(bool, silent);
        QFETCH(EraseResult::Outcome, outcome);
        QFETCH(int, attempts);
        emu::LoggerConfig cfg;
        cfg.eraseMs = eraseMs;
        if (silent)
            cfg.lateCommands.insert("TXER", -1);
        Engines e(cfg);
        QList<EraseStep> steps;
        const EraseResult r = MaintenanceEngine(e.q()).erase([&](EraseStep s) { steps << s; });
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.attempts, attempts);
        const QList<EraseStep> one{EraseStep::AttemptStarting, EraseStep::Erasing, EraseStep::AttemptEnded};
        // Each attempt reports the same three steps, so two attempts give the six-step sequence
        // one + one.
        QCOMPARE(steps, attempts == 1 ? one : one + one);
    }

    void readClock_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answered") << false;
        QTest::newRow("unanswered") << true;
    }
    void readClock()
    {
        QFETCH(bool, silent);
        emu::LoggerConfig cfg;
        // The virtual logger's clock runs two days (2 * 86400 seconds) ahead of the computer.
        cfg.clockOffsetSeconds = 2 * 86400;
        if (silent)
            cfg.lateCommands.insert("RDTM", -1);
        Engines e(cfg);
        const ClockReading r = MaintenanceEngine(e.q()).readClock("6.2");
        QCOMPARE(r.read, !silent);
        if (r.read) {
            // The computer's year field is counted from 2015, and the device's years field must
            // use the same base.
            QCOMPARE(r.computer.year, r.computerUtc.date().year() - 2015);
            QCOMPARE(r.device.years, r.computer.year);
            // Two days ahead, unless a month or year ends in between.
            QVERIFY(r.device.day == r.computer.day + 2 || r.device.day < r.computer.day);
        }
    }
};

QTEST_GUILESS_MAIN(TestEnginesDevice)
#include "tst_engines_device.moc"
