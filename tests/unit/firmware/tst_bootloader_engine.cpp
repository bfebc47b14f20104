// The bootloader exchange on its own: a virtual logger in its bootloader, no
// window, no questions; the typed result and the reported steps.
#include "operations/programpace.h"
#include "fakes/firmwarebytes.h"
#include "fakes/loopbacklogger.h"
#include "firmware/bootloaderengine.h"
#include "firmware/firmwareimage.h"
#include "virtuallogger.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace trovik;
using Outcome = FirmwareResult::Outcome;
using Step = BootloaderEngine::Step;

// Registering Outcome as a metatype lets addColumn and QFETCH carry it in the data rows of pass.
Q_DECLARE_METATYPE(trovik::FirmwareResult::Outcome)

class TestBootloaderEngine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Qt Test runs init before each test function and cleanup after it. The 0.02 pace set here for
    // the bootloader exchange is put back to 1.0 afterwards, so it does not carry into other test
    // classes' assumptions.
    void init() { setProgramPace(Pace(0.02)); }
    void cleanup() { setProgramPace(Pace(1.0)); }

    // Each row is one scenario, and -1 in stallAfter or stopAfter means that event never happens.
    // Only the first two rows reach Completed with all 8 bytes accepted, even though the second
    // has two rejected pairs per byte. A 5-byte file against a logger expecting 8 ends
    // FileTooShort with 5 accepted. A stop after 3 progress reports ends Stopped with 3 accepted,
    // and a stall after 2 bytes ends TimedOut with 2 accepted.
    void pass_data()
    {
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<int>("rejectFirst");   // each byte's first pairs answered "F"
        QTest::addColumn<bool>("wrongChecksum");
        QTest::addColumn<int>("stallAfter");    // the logger goes quiet after this many bytes
        QTest::addColumn<int>("stopAfter");     // the stop request after this many bytes
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("accepted");
        QTest::newRow("completed") << 8 << 0 << false << -1 << -1 << Outcome::Completed << 8;
        QTest::newRow("rejected pairs sent again") << 8 << 2 << false << -1 << -1 << Outcome::Completed << 8;
        QTest::newRow("checksum mismatch") << 8 << 0 << true << -1 << -1 << Outcome::Mismatch << 8;
        QTest::newRow("file too short") << 5 << 0 << false << -1 << -1 << Outcome::FileTooShort << 5;
        QTest::newRow("stopped") << 8 << 0 << false << -1 << 3 << Outcome::Stopped << 3;
        QTest::newRow("logger stops answering") << 8 << 0 << false << 2 << -1 << Outcome::TimedOut << 2;
    }
    void pass()
    {
        QFETCH(int, fileBytes);
        QFETCH(int, rejectFirst);
        QFETCH(bool, wrongChecksum);
        QFETCH(int, stallAfter);
        QFETCH(int, stopAfter);
        QFETCH(Outcome, outcome);
        QFETCH(int, accepted);

        emu::LoggerConfig config;
        config.positions = 10;
        // The logger expects 8 firmware bytes whatever the row's fileBytes is, which is how the
        // 5-byte file comes out too short.
        config.firmwareBytes = 8;
        config.flashEraseMs = 200;
        config.bootRejectFirst = rejectFirst;
        config.wrongChecksum = wrongChecksum;
        config.bootStallAfter = stallAfter;
        test::LoopbackLogger rig(config);

        const QByteArray bytes = test::firmwareBytes(fileBytes);
        // The same path in the one temporary folder is reused by every row. Truncate keeps a
        // longer earlier file from leaving bytes behind a shorter one.
        const QString path = m_dir.filePath(QStringLiteral("image.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        FirmwareImage image;
        QVERIFY(image.open(path));

        QList<QByteArray> commands;
        QList<Step> steps;
        QList<int> counts;
        int lastSum = -1;
        BootloaderEngine::Events events;
        events.commandSent = [&](const QByteArray &c) { commands << c; };
        events.step = [&](Step s) { steps << s; };
        events.progress = [&](int n, int sum) {
            counts << n;
            lastSum = sum;
        };
        // The engine asks this between bytes. With stopAfter 3 it turns true once three progress
        // reports have arrived.
        events.stopRequested = [&] { return stopAfter >= 0 && counts.size() >= stopAfter; };
        BootloaderEngine engine(rig.link, BootloaderLimits(), 1, events);

        QVERIFY(engine.enter());
        const FirmwareResult result = engine.runPass(image);
        QCOMPARE(result.outcome, outcome);
        // The flash is erased in every row, including the short file, the stop and the timeout.
        QVERIFY(result.erased);
        // Only these two commands pass through commandSent, in this order, in every outcome; the
        // data bytes are not reported there.
        QCOMPARE(commands, (QList<QByteArray>{"PRG\r\n", "POK\r\n"}));
        QCOMPARE(result.bytesAccepted, accepted);
        QCOMPARE(result.checksum, test::checksumOf(bytes.left(accepted)));
        // The logger holds exactly the accepted prefix, so bytes resent after a rejection are not
        // stored twice.
        QCOMPARE(rig.logger->bootReceived(), bytes.left(accepted));
        // One progress report per accepted byte, however often it was sent.
        QList<int> expectedCounts;
        // For example, 3 accepted bytes expect the reports 1, 2 and 3.
        for (int i = 1; i <= accepted; ++i)
            expectedCounts << i;
        QCOMPARE(counts, expectedCounts);
        // lastSum stays -1 when no report came, so it is compared only after at least one.
        if (accepted > 0)
            QCOMPARE(lastSum, result.checksum);

        QCOMPARE(steps.first(), Step::EraseStarted);
        // ReadyForData appears once per accepted byte, except for the short file. There it appears
        // once more, 6 times for 5 bytes, because the engine is asked for a byte the file no
        // longer has.
        QCOMPARE(int(steps.count(Step::ReadyForData)), outcome == Outcome::Stopped || outcome == Outcome::TimedOut
                                                           ? accepted
                                                           : outcome == Outcome::FileTooShort ? accepted + 1
                                                                                              : accepted);
        if (outcome == Outcome::Completed || outcome == Outcome::Mismatch) {
            // With wrongChecksum the device reports one more than the host sum, modulo 256. For
            // example, a host sum of 255 gives 0.
            QCOMPARE(result.deviceChecksum, wrongChecksum ? (result.checksum + 1) & 0xFF : result.checksum);
            QCOMPARE(steps.mid(steps.size() - 2),
                     (QList<Step>{Step::TransferCompleted,
                                  outcome == Outcome::Completed ? Step::Rebooting : Step::ChecksumMismatch}));
            // 255 acknowledges a matching checksum only.
            QCOMPARE(rig.logger->bootAcknowledgement(), outcome == Outcome::Completed ? 255 : -1);
        } else {
            // -1 marks that no device checksum came back, because the transfer never finished.
            QCOMPARE(result.deviceChecksum, -1);
            QVERIFY(!steps.contains(Step::TransferCompleted));
        }
    }

    void entryWithoutAnswer()
    {
        emu::LoggerConfig config;
        // PRG is listed in lateCommands with -1, and enter is expected to fail.
        config.lateCommands.insert("PRG", -1);
        test::LoopbackLogger rig(config);
        BootloaderEngine engine(rig.link, BootloaderLimits(), 1, {});
        QVERIFY(!engine.enter());
        // A failed entry still leaves idle polling off.
        QVERIFY(!rig.link.idle_poll); // held for the update, as the entry leaves it
    }
};

QTEST_GUILESS_MAIN(TestBootloaderEngine)
#include "tst_bootloader_engine.moc"
