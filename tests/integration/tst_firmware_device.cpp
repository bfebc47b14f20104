/*
 * Integration tests drive FirmwareUpdate end to end against the virtual logger behind
 * DeviceFixture, or against a ScriptedTransport. They check what the user is asked, the exact
 * bytes the host writes, the progress signals, the status text and the final Outcome. UpdateRun
 * connects first and then clears the recorded prompts and bytes, so each check sees only the
 * update. A test queues its prompt answers, sometimes replaces a shell handler, and then calls
 * run() or FirmwareUpdate::run(). The cases cover cancelling, declining, rejection at entry,
 * completion with retries, checksum mismatch with repeats, wrong file size, command-line requests,
 * cancelling mid-transfer, short files, time-outs, a full image and a real serial port.
 */
#include "common/waits.h"
#include "fakes/devicefixture.h"
#include "fakes/scriptedtransport.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "link/serialtransport.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/firmwareupdate.h"
#include "virtuallogger.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace trovik;
using test::DeviceFixture;
using Outcome = FirmwareUpdate::Outcome;

// Registers Outcome with the meta-type system, so QTest::addColumn<Outcome> and QFETCH accept it
// as a data column.
Q_DECLARE_METATYPE(trovik::FirmwareUpdate::Outcome)

namespace {

// The exact question texts that questions() is compared to; a change in FirmwareUpdate's wording
// must be copied here.
const QString kEraseQuestion = QStringLiteral("Are you sure you want to start erasing and updating device?");
const QString kRepeatQuestion = QStringLiteral("Checksum mismatch. Repeat update process?");

// Builds the two wire bytes the host sends for one image byte: the byte, then its bitwise
// complement. For example, 0x5A gives 0x5A 0xA5. The tests build their expected write streams from
// it.
QByteArray pairOf(quint8 b)
{
    return QByteArray(1, char(b)) + char(b ^ 0xFF);
}

// One update run on a connected virtual logger (or on a scripted port), with
// everything it shows and sends recorded.
struct UpdateRun {
    // Construction order matters: connect first, then clear the connect exchange out of prompts
    // and written, then install the recorders, so that only the update's traffic is observed.
    explicit UpdateRun(const emu::LoggerConfig &config, double scale = 0.02) : f(config, scale)
    {
        // An empty handler is installed before connecting, so the connect click has a
        // settings-read callback that does nothing.
        f.shell.onReadSettings = [] {};
        But_Connect_Click(f.ctx);
        connected = f.ctx.logger.connected;
        // Without these two clears, the prompts and bytes of the connect exchange would show up in
        // questions(), afterConfirm() and the written-byte checks.
        f.prompts.clear();
        f.written.clear();
        // Records each enable or disable of the main window; a finished run is expected to leave
        // {false, true}.
        f.shell.onSetMainWindowEnabled = [this](bool on) { enabled << on; };
        // By default, showing the updater window presses Start at once. Tests that must not start
        // (cancel, request, repeated Start) replace this handler after construction.
        f.shell.onShowUpdaterWindow = [this] {
            ++shows;
            update.set_update_start();
        };
        // Collects every progress count, including the initial 0. Label2 is read only from the
        // first byte on, so lastProgress holds the text shown after the last accepted byte.
        QObject::connect(&update, &FirmwareUpdate::progressChanged, [this](int n, int sum) {
            counts << n;
            if (n > 0)
                lastProgress = update.model().text(QStringLiteral("Label2"));
            (void)sum;
        });
        // Keeps the history of Label1 texts, so that intermediate statuses can be checked after
        // the run has overwritten them.
        QObject::connect(&update.model(), &ControlModel::valueChanged, [this](const QString &name) {
            if (name == QLatin1String("Label1"))
                statuses << update.model().text(name);
        });
    }

    // The port answers from a script instead of the virtual logger.
    test::ScriptedTransport *useScript()
    {
        // The port is swapped after the connect exchange, so connecting still happened with the
        // virtual logger. Only the update talks to the script. The returned pointer stays owned by
        // the link.
        auto t = std::make_unique<test::ScriptedTransport>();
        test::ScriptedTransport *raw = t.get();
        f.link->setTransport(std::move(t));
        f.link->openPort();
        return raw;
    }

    // Writes the bytes to firmware.bin in the application folder, truncating it. Each call
    // overwrites the same file and returns its path.
    QString image(const QByteArray &bytes)
    {
        const QString path = f.ctx.appFolder + QStringLiteral("firmware.bin");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // A file of another size than an image is loaded anyway unless `sizeAnswer`
    // says No; the size question is left out of questions().
    void run(const QString &path)
    {
        // Queues the answer to the file dialog, so But_Updater_Click receives this path.
        f.prompts.files.enqueue({path, 0});
        // The size question comes only for an existing file whose size differs from kImageBytes.
        // Its answer is prepended because the test has already queued the erase answer, and the
        // size question is asked before erasing. A missing file gets no size answer.
        if (QFileInfo(path).exists() && QFileInfo(path).size() != FirmwareUpdate::kImageBytes)
            f.prompts.answers.prepend(sizeAnswer);
        update.But_Updater_Click(f.ctx);
    }
    // Yes by default, so tests with small images go on to the erase question.
    bool sizeAnswer = true;

    // Everything the host sent after the (first) "POK".
    QByteArray afterConfirm() const
    {
        // "POK\r\n" is 5 bytes, so mid(at + 5) starts at the first byte after it. With no POK, the
        // result is empty.
        const int at = int(f.written.indexOf("POK\r\n"));
        return at < 0 ? QByteArray() : f.written.mid(at + 5);
    }
    QString status() const { return update.model().text(QStringLiteral("Label1")); }
    // Leaves out the size question by its title, so tests can compare the update's own questions
    // whatever the file size.
    QStringList questions() const
    {
        QStringList out;
        for (const auto &s : f.prompts.shown)
            if (s.type == test::ScriptedPrompts::Shown::Question && s.title != FirmwareUpdate::wrongSizeTitle())
                out << s.text;
        return out;
    }
    // Points into prompts.shown and stays valid only while that list is not changed. Returns null
    // when no size question was shown.
    const test::ScriptedPrompts::Shown *sizeQuestion() const
    {
        for (const auto &s : f.prompts.shown)
            if (s.title == FirmwareUpdate::wrongSizeTitle())
                return &s;
        return nullptr;
    }

    // The fixture is declared before update, so it is built before the FirmwareUpdate and
    // destroyed after it.
    DeviceFixture f;
    FirmwareUpdate update;
    bool connected = false;
    int shows = 0;
    QList<bool> enabled;
    QList<int> counts;
    QString lastProgress;
    QStringList statuses;
};

// The logger asks for firmwareBytes bytes; a file with fewer ends in FileTooShort (see
// moreRequestsThanTheFileHolds). flashEraseMs is device time, shortened by the fixture's clock
// scale.
emu::LoggerConfig bootConfig(int firmwareBytes)
{
    emu::LoggerConfig c;
    c.positions = 10;
    c.firmwareBytes = firmwareBytes;
    c.flashEraseMs = 200;
    return c;
}

// The status of an update that failed once the flash was erased.
QString afterErase(QString status)
{
    if (!status.endsWith(QLatin1Char('.')))
        status += QLatin1Char('.');
    return status + QLatin1Char(' ') + FirmwareUpdate::bootloaderText();
}

// The values cycle with period 255, starting 11, 48, 85, …, so long images repeat every 255 bytes.
QByteArray someBytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 37 + 11) % 255)); // never 255: an acknowledgement stands out
    return b;
}

} // namespace

class TestFirmwareDevice : public QObject
{
    Q_OBJECT
private slots:
    // With no file queued, the dialog returns nothing. The request fields are checked, and nothing
    // else may happen: no window, no bytes, no Outcome.
    void fileDialogAndCancelledDialog()
    {
        UpdateRun r(bootConfig(4));
        QVERIFY(r.connected);
        r.update.But_Updater_Click(r.f.ctx); // nothing chosen
        QCOMPARE(r.f.prompts.shown.size(), 1);
        const Prompts::FileRequest &q = r.f.prompts.shown.first().request;
        QCOMPARE(q.title, QStringLiteral("Load New Firmware"));
        QCOMPARE(q.initialName, QStringLiteral("sample.bin"));
        QCOMPARE(q.initialFolder, r.f.ctx.appFolder);
        QCOMPARE(q.filter, QStringLiteral("Firmware (*.bin)|*.bin"));
        QCOMPARE(q.defaultExtension, QStringLiteral("bin"));
        QCOMPARE(r.update.outcome(), Outcome::None);
        QVERIFY(r.enabled.isEmpty()); // the main window was never touched
        QCOMPARE(r.shows, 0);
        QVERIFY(r.f.written.isEmpty());
    }

    void nothingSentWithoutStartOrFile_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("Cancel before Start") << true << Outcome::Cancelled;
        QTest::newRow("file cannot be opened") << false << Outcome::FileError;
    }
    // Both rows stop before any byte is sent. The window is still shown and closed, which is why
    // enabled records {false, true}.
    void nothingSentWithoutStartOrFile()
    {
        QFETCH(bool, fileExists);
        QFETCH(Outcome, outcome);
        UpdateRun r(bootConfig(4));
        // Pressing Cancel as soon as the window appears stands for "Cancel before Start".
        r.f.shell.onShowUpdaterWindow = [&r] { r.update.set_update_cancel(); };
        const QString path = fileExists ? r.image(someBytes(4)) : r.f.ctx.appFolder + QStringLiteral("missing.bin");
        r.run(path);
        QCOMPARE(r.update.outcome(), outcome);
        QVERIFY(r.f.written.isEmpty());
        QVERIFY(r.questions().isEmpty());
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QCOMPARE(r.update.model().text(QStringLiteral("But_Cancel")), QStringLiteral("Close"));
        QVERIFY(!r.update.running());
        if (!fileExists)
            QVERIFY2(r.status().startsWith(QStringLiteral("Cannot open the firmware file missing.bin")),
                     qPrintable(r.status()));
    }

    void entry_data()
    {
        QTest::addColumn<int>("device"); // 0 virtual logger, 1 no answer, 2 another answer
        QTest::addColumn<QString>("status");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("OK? leads to the erase question") << 0 << "Update stopped" << Outcome::Declined;
        QTest::newRow("no answer") << 1 << "Device rejecting attempt." << Outcome::Rejected;
        QTest::newRow("an answer without OK?") << 2 << "Device rejecting attempt." << Outcome::Rejected;
    }
    // device selects the logger's behaviour after "PRG": the real prompt, silence, or an answer
    // without "OK?".
    void entry()
    {
        QFETCH(int, device);
        QFETCH(QString, status);
        QFETCH(Outcome, outcome);
        emu::LoggerConfig c = bootConfig(4);
        // This entry gives the "no answer" row its unanswered PRG.
        if (device == 1)
            c.lateCommands.insert("PRG", -1);
        UpdateRun r(c);
        test::ScriptedTransport *script = nullptr;
        if (device == 2) {
            script = r.useScript();
            // An answer that contains text but no "OK?" must count as a rejection, the same as
            // silence.
            script->expect("PRG", "ERR\r\nTRDY\r\n");
        }
        // Only the device 0 row reaches the erase question; in the other rows this answer stays
        // unused.
        r.f.prompts.answers.enqueue(false); // No to the erase question
        r.run(r.image(someBytes(4)));
        QCOMPARE(r.status(), status);
        QCOMPARE(r.update.outcome(), outcome);
        QCOMPARE(r.questions(), device == 0 ? QStringList{kEraseQuestion} : QStringList{});
        if (device == 0)
            QCOMPARE(r.f.prompts.shown.last().title, QStringLiteral("Erase Memory"));
        // The logger has received "PRG" only.
        QCOMPARE(script ? script->written() : r.f.written, QByteArray("PRG\r\n"));
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QVERIFY(!r.f.link->idle_poll); // stays off until the next status command
    }

    void completes_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("rejectFirst");
        QTest::addColumn<QByteArray>("preamble");
        QTest::newRow("bytes 255 and 1: checksum 0 matches a device byte 0") << QByteArray("\xFF\x01") << 0 << QByteArray();
        QTest::newRow("checksum byte equal to R") << QByteArray(1, char('R')) << 0 << QByteArray();
        QTest::newRow("F twice then P") << QByteArray("\x5A") << 2 << QByteArray();
        QTest::newRow("E in the second piece of the answer") << someBytes(4) << 0 << QByteArray("OK\r\n");
        QTest::newRow("300 bytes") << someBytes(300) << 0 << QByteArray();
    }
    // Each row must end in Completed with exactly the file delivered, whatever retries or extra
    // answer text came first.
    void completes()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, rejectFirst);
        QFETCH(QByteArray, preamble);
        // The logger asks for exactly as many bytes as the file holds, so nothing is short or left
        // over.
        emu::LoggerConfig c = bootConfig(int(image.size()));
        // The logger refuses each pair this many times before accepting it, so every pair goes out
        // rejectFirst + 1 times.
        c.bootRejectFirst = rejectFirst;
        c.bootErasePreamble = preamble;
        UpdateRun r(c);
        r.f.prompts.answers.enqueue(true);
        r.run(r.image(image));
        QCOMPARE(r.update.outcome(), Outcome::Completed);
        QCOMPARE(r.status(), QStringLiteral("Update completed, device is rebooting."));
        QCOMPARE(r.f.prompts.shown.last().text, QStringLiteral("Update Completed!"));
        QCOMPARE(r.f.prompts.shown.last().title, QString()); // the application's title

        // The logger took exactly the file, then the acknowledgement 255; every
        // rejected pair was sent again and nothing beyond the file went out.
        QCOMPARE(r.f.logger->bootReceived(), image);
        QCOMPARE(r.f.logger->bootAcknowledgement(), 255);
        QByteArray expected;
        quint8 sum = 0;
        // Example: image 0x5A with rejectFirst 2 expects 5A A5 three times, then the final 0xFF.
        for (char b : image) {
            for (int i = 0; i <= rejectFirst; ++i)
                expected += pairOf(quint8(b));
            // The checksum wraps at 256: in the first row, 0xFF + 0x01 = 0x100 gives 0.
            sum = quint8(sum + quint8(b));
        }
        QCOMPARE(r.afterConfirm(), expected + char(0xFF));
        QCOMPARE(r.f.written.count("PRG\r\n"), 1);

        // Count and checksum move once per accepted byte.
        QList<int> counts{0};
        // Retries add no progress signal: counts run 0, 1, …, size.
        for (int i = 1; i <= image.size(); ++i)
            counts << i;
        QCOMPARE(r.counts, counts);
        QCOMPARE(r.update.checksum(), int(sum));
        QCOMPARE(r.lastProgress, FirmwareUpdate::progressText(int(image.size()), sum));
        QVERIFY(r.statuses.contains(QStringLiteral("Entering Bootloader")));
        QVERIFY(r.statuses.contains(QStringLiteral("Flash Erase started")));
        QVERIFY(r.statuses.contains(QStringLiteral("Device ready to receive Flash data")));
        QVERIFY(r.statuses.contains(QStringLiteral("Transfer Completed")));
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QCOMPARE(r.update.model().text(QStringLiteral("But_Cancel")), QStringLiteral("Close"));
    }

    void mismatch_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("No to repeating") << QList<bool>{true, false} << QStringList{kEraseQuestion, kRepeatQuestion} << 1
                                         << afterErase("Update failed due to checksum mismatch.") << Outcome::Mismatch;
        QTest::newRow("Yes, then No at the erase question")
            << QList<bool>{true, true, false} << QStringList{kEraseQuestion, kRepeatQuestion, kEraseQuestion} << 1
            << afterErase("Update stopped") << Outcome::Declined;
        QTest::newRow("a repeated pass, then No")
            << QList<bool>{true, true, true, false}
            << QStringList{kEraseQuestion, kRepeatQuestion, kEraseQuestion, kRepeatQuestion} << 2
            << afterErase("Update failed due to checksum mismatch.") << Outcome::Mismatch;
    }
    // The logger reports a wrong checksum after every pass, so each pass ends at the repeat
    // question or stops.
    void mismatch()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, questions);
        QFETCH(int, passes);
        QFETCH(QString, status);
        QFETCH(Outcome, outcome);
        const QByteArray image = someBytes(3);
        emu::LoggerConfig c = bootConfig(int(image.size()));
        c.wrongChecksum = true;
        UpdateRun r(c);
        for (bool a : answers)
            r.f.prompts.answers.enqueue(a);
        r.run(r.image(image));
        QCOMPARE(r.questions(), questions);
        // Only the repeat question is checked for its title here; the erase question's title is
        // checked in entry.
        for (const auto &s : r.f.prompts.shown)
            if (s.text == kRepeatQuestion)
                QCOMPARE(s.title, QStringLiteral("Repeat Update"));
        QCOMPARE(r.status(), status);
        QCOMPARE(r.update.outcome(), outcome);
        QVERIFY(r.statuses.contains(QStringLiteral("Update failed due to checksum mismatch.")));
        QCOMPARE(r.f.logger->bootPasses(), passes);
        QCOMPARE(r.f.logger->bootAcknowledgement(), -1); // never acknowledged
        QCOMPARE(r.f.written.count("POK\r\n"), passes);
        // Every pass sends the image from its first byte, counting from 0.
        QCOMPARE(r.f.logger->bootReceived(), image);
        QList<int> counts;
        // Every pass resends counts 0 through 3 for the 3-byte image.
        for (int p = 0; p < passes; ++p)
            counts << 0 << 1 << 2 << 3;
        QCOMPARE(r.counts, counts);
        QByteArray onePass;
        for (char b : image)
            onePass += pairOf(quint8(b));
        // A repeated pass sends "POK" again and then the same pairs; afterConfirm() starts after
        // the first POK only.
        QCOMPARE(r.afterConfirm(), passes == 1 ? onePass : onePass + "POK\r\n" + onePass);
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
    }

    // A file of another size than an image: asked before anything is sent,
    // No by default; No sends nothing at all, Yes loads it.
    void wrongSize_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // A 100-byte file against the 16384-byte image size, with a logger that asks for 100, so a Yes
    // can still complete.
    void wrongSize()
    {
        QFETCH(bool, answer);
        UpdateRun r(bootConfig(100));
        r.sizeAnswer = answer;
        // run() prepends the size answer in front of this one, so this Yes is read at the erase
        // question.
        r.f.prompts.answers.enqueue(true); // Yes to erasing, when it comes to that
        const QByteArray image = someBytes(100);
        r.run(r.image(image));
        const test::ScriptedPrompts::Shown *q = r.sizeQuestion();
        QVERIFY(q);
        QCOMPARE(q->text, QStringLiteral("The file holds 100 bytes, a firmware image holds 16384. The logger's memory "
                                         "would be erased. Load it anyway?"));
        QVERIFY(q->defaultNo);
        QCOMPARE(q->icon, Prompts::Icon::Warning);
        // Index 0 is the file dialog, so the size question must be the very next prompt.
        QCOMPARE(r.f.prompts.shown.at(1).text, q->text); // right after the file dialog
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QCOMPARE(r.shows, 1);
        if (!answer) {
            QCOMPARE(r.update.outcome(), Outcome::WrongSize);
            QCOMPARE(r.f.written.size(), 0); // not a byte went to the logger
            QCOMPARE(r.f.logger->bootPasses(), 0);
            QVERIFY(r.questions().isEmpty());
            QCOMPARE(r.status(), QStringLiteral("Update stopped: the file holds 100 bytes, a firmware image holds "
                                                "16384. Nothing was sent."));
            QCOMPARE(r.update.model().text(QStringLiteral("But_Cancel")), QStringLiteral("Close"));
        } else {
            QCOMPARE(r.update.outcome(), Outcome::Completed);
            QCOMPARE(r.questions(), QStringList{kEraseQuestion});
            QCOMPARE(r.f.logger->bootReceived(), image);
        }
    }

    // A run on a request (the command-line tool's): the image is the
    // request's, it starts without Start, and only the questions the request
    // leaves open are asked.
    void request_data()
    {
        QTest::addColumn<bool>("wrongChecksum");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("anySize");
        QTest::addColumn<bool>("eraseConfirmed");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<int>("passes");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("mismatch, repeated once") << true << 1 << true << true << QStringList{} << 2
                                                 << Outcome::Mismatch;
        QTest::newRow("mismatch, not repeated") << true << 0 << true << true << QStringList{} << 1
                                                << Outcome::Mismatch;
        QTest::newRow("erase asked") << false << 0 << true << false << QStringList{kEraseQuestion} << 1
                                     << Outcome::Completed;
        QTest::newRow("another size refused") << false << 0 << false << true << QStringList{} << 0
                                              << Outcome::WrongSize;
    }
    // The request supplies the path, the repeat count and both confirmations, so no file dialog or
    // size question may appear.
    void request()
    {
        QFETCH(bool, wrongChecksum);
        QFETCH(int, repeats);
        QFETCH(bool, anySize);
        QFETCH(bool, eraseConfirmed);
        QFETCH(QStringList, questions);
        QFETCH(int, passes);
        QFETCH(Outcome, outcome);
        const QByteArray image = someBytes(3);
        emu::LoggerConfig c = bootConfig(int(image.size()));
        c.wrongChecksum = wrongChecksum;
        UpdateRun r(c);
        // Start is never pressed: a request run must start by itself.
        r.f.shell.onShowUpdaterWindow = [&r] { ++r.shows; }; // nobody presses Start
        // A Yes is queued only when the request leaves erasing unconfirmed.
        if (!eraseConfirmed)
            r.f.prompts.answers.enqueue(true);
        FirmwareUpdate::Request request;
        request.imagePath = r.image(image);
        // repeats counts extra passes: 1 gives two passes in the mismatch row, and 0 gives one.
        request.repeats = repeats;
        request.anySize = anySize;
        request.eraseConfirmed = eraseConfirmed;
        r.update.run(r.f.ctx, request);
        QCOMPARE(r.update.outcome(), outcome);
        QCOMPARE(r.questions(), questions);
        QVERIFY(!r.sizeQuestion());
        for (const auto &s : r.f.prompts.shown)
            QVERIFY(s.type != test::ScriptedPrompts::Shown::OpenFile); // no file dialog
        QCOMPARE(r.f.logger->bootPasses(), passes);
        QCOMPARE(r.f.written.count("POK\r\n"), passes);
        if (passes > 0)
            QCOMPARE(r.f.logger->bootReceived(), image);
        else
            QVERIFY(r.f.written.isEmpty());
        QCOMPARE(r.shows, 1);
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QVERIFY(!r.update.running());
    }

    void startPressedSeveralTimes()
    {
        UpdateRun r(bootConfig(3));
        // Start is pressed three times at once and again from the event loop. The progress hook
        // below presses it again on every byte. All these presses must still give one PRG and one
        // POK.
        r.f.shell.onShowUpdaterWindow = [&r] {
            for (int i = 0; i < 3; ++i)
                r.update.set_update_start();
            QTimer::singleShot(0, [&r] { r.update.set_update_start(); });
        };
        QObject::connect(&r.update, &FirmwareUpdate::progressChanged, [&r] { r.update.set_update_start(); });
        r.f.prompts.answers.enqueue(true);
        r.run(r.image(someBytes(3)));
        QCOMPARE(r.update.outcome(), Outcome::Completed);
        QCOMPARE(r.f.written.count("PRG\r\n"), 1);
        QCOMPARE(r.f.written.count("POK\r\n"), 1);
        QCOMPARE(r.questions().size(), 1);
        // Start stays disabled once the run is over.
        QVERIFY(!r.update.model().enabled(QStringLiteral("But_Start")));
    }

    void cancelDuringTransfer()
    {
        UpdateRun r(bootConfig(50));
        // Cancel is pressed at count 5, so exactly the first five bytes are delivered and nothing
        // more is written.
        QObject::connect(&r.update, &FirmwareUpdate::progressChanged, [&r](int n) {
            if (n == 5)
                r.update.set_update_cancel();
        });
        r.f.prompts.answers.enqueue(true);
        const QByteArray image = someBytes(50);
        r.run(r.image(image));
        QCOMPARE(r.update.outcome(), Outcome::Stopped);
        QCOMPARE(r.status(), afterErase("Update stopped"));
        QCOMPARE(r.f.logger->bootReceived(), image.left(5));
        QByteArray sent;
        for (int i = 0; i < 5; ++i)
            sent += pairOf(quint8(image[i]));
        QCOMPARE(r.afterConfirm(), sent);
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        // The end sequence must clear the flag, or the next run would stop at once.
        QVERIFY(!r.update.update_cancel_requested); // cleared by the end sequence
    }

    void moreRequestsThanTheFileHolds()
    {
        // The logger asks for 10 bytes but the file holds 4. All four pairs go out, and then the
        // run ends with FileTooShort.
        UpdateRun r(bootConfig(10));
        r.f.prompts.answers.enqueue(true);
        const QByteArray image = someBytes(4);
        r.run(r.image(image));
        QCOMPARE(r.update.outcome(), Outcome::FileTooShort);
        QCOMPARE(r.status(), afterErase(FirmwareUpdate::fileTooShortText()));
        QByteArray sent;
        for (char b : image)
            sent += pairOf(quint8(b));
        QCOMPARE(r.afterConfirm(), sent);
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
    }

    void silentLogger_data()
    {
        QTest::addColumn<int>("silence"); // 0 no "E", 1 no first "R", 2 no "R" after a "P", 3 no "P"/"F"
        QTest::addColumn<double>("limit");
        const FirmwareUpdate::Limits l;
        QTest::newRow("no E after POK") << 0 << l.erase;
        QTest::newRow("no R after the erase") << 1 << l.firstRequest;
        QTest::newRow("no R after P") << 2 << l.request;
        QTest::newRow("no answer to a byte pair") << 3 << l.answer;
    }
    // Each row silences the logger at one step; the run must end in TimedOut after at least that
    // step's limit.
    void silentLogger()
    {
        QFETCH(int, silence);
        QFETCH(double, limit);
        emu::LoggerConfig c = bootConfig(10);
        // This entry gives the "no E after POK" row its silent POK.
        if (silence == 0)
            c.lateCommands.insert("POK", -1);
        // Following the row names, a stall after 0 bytes gives "no R after the erase", and after 2
        // bytes gives "no R after P".
        if (silence == 1)
            c.bootStallAfter = 0;
        if (silence == 2)
            c.bootStallAfter = 2;
        const double scale = 0.02;
        UpdateRun r(c, scale);
        if (silence == 3) {
            test::ScriptedTransport *script = r.useScript();
            // The script answers POK with "E" and "R", then nothing, so the first byte pair goes
            // unanswered.
            script->expect("PRG", "OK?\r\n");
            script->expect("POK", "ER");
        }
        r.f.prompts.answers.enqueue(true);
        QElapsedTimer clock;
        clock.start();
        r.run(r.image(someBytes(10)));
        // Real milliseconds are converted to program seconds: for example, 300 ms at scale 0.02 is
        // 0.3 / 0.02 = 15 s.
        const double seconds = clock.elapsed() / 1000.0 / scale; // in the program's seconds
        QCOMPARE(r.update.outcome(), Outcome::TimedOut);
        QCOMPARE(r.status(), afterErase(FirmwareUpdate::stoppedAnsweringText()));
        QCOMPARE(r.enabled, (QList<bool>{false, true}));
        QVERIFY2(seconds >= limit, qPrintable(QString::number(seconds)));
        // The entry exchange and the erase take a few seconds on top.
        QVERIFY2(seconds < limit + 6, qPrintable(QString::number(seconds)));
    }

    // A full 16384-byte image on a fast clock: the progress line at the first,
    // the middle and the last byte.
    void fullImageProgress()
    {
        // Each byte equals its index modulo 256, so the image is 64 blocks of 0 to 255.
        emu::LoggerConfig c = bootConfig(FirmwareUpdate::kImageBytes);
        c.bootAckTimeoutMs = 2000000000; // device time flies: do not reboot before the acknowledgement
        // At this scale, the device's acknowledgement window passes almost at once, hence the huge
        // bootAckTimeoutMs.
        UpdateRun r(c, 1e-6);
        // On this clock scheduling hiccups are long in program time: no time-outs
        // here (1e8 s of program time are 100 s of real time, a busy machine
        // with the sanitizers included).
        r.update.setLimits({1e8, 1e8, 1e8, 1e8, 1e8});
        QMap<int, QString> seen;
        QObject::connect(&r.update, &FirmwareUpdate::progressChanged, [&](int n) {
            if (n == 1 || n == 8192 || n == 16384)
                seen.insert(n, r.update.model().text(QStringLiteral("Label2")));
        });
        QByteArray image(FirmwareUpdate::kImageBytes, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i & 0xFF);
        r.f.prompts.answers.enqueue(true);
        r.run(r.image(image));
        QCOMPARE(r.update.outcome(), Outcome::Completed);
        // 0 + 1 + ... + 255 = 32640 = 0x7F80 per 256 bytes: the sum is 0x80 per block.
        QCOMPARE(seen.value(1), QStringLiteral("Transfer progress: 0%   Chk:0"));
        QCOMPARE(seen.value(8192), QStringLiteral("Transfer progress: 50%   Chk:0"));
        QCOMPARE(seen.value(16384), QStringLiteral("Transfer progress: 100%   Chk:0"));
        QCOMPARE(r.f.logger->bootReceived(), image);
        QVERIFY(!r.sizeQuestion()); // an image's size is not asked about
    }

    // The real serial port against the virtual logger on a pseudo-terminal.
    void overPseudoTerminal()
    {
#if !defined(Q_OS_UNIX)
        // Fails, rather than skips, where POSIX pseudo-terminals are absent.
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        const QString exe = QStringLiteral(TROVIK_BINARY_DIR) + QStringLiteral("/emulator/trovik-virtual-logger");
        QProcess logger;
        // The emulator is asked for a 64-byte image and a refusal of the first boot pair, so a
        // retry also crosses the real port.
        logger.start(exe, {"--firmware-bytes", "64", "--reject-boot-first", "1"});
        QVERIFY(logger.waitForStarted(5000));
        QVERIFY(logger.waitForReadyRead(5000));
        // The emulator prints its pseudo-terminal's path as its first line of output.
        const QString path = QString::fromLocal8Bit(logger.readLine()).trimmed();

        // The logger runs in real time; the host's own waits are shortened.
        UpdateRun r(bootConfig(64), 0.2);
        // TX_latency is set to "1" in the preferences before the real serial transport is used.
        r.f.prefs->model().setText(QStringLiteral("TX_latency"), QStringLiteral("1"));
        r.f.link->setTransport(std::make_unique<SerialTransport>(path));
        QVERIFY2(r.f.link->openPort(), qPrintable(r.f.link->portError()));
        r.f.prompts.answers.enqueue(true);
        const QByteArray image = someBytes(64);
        r.run(r.image(image));
        QCOMPARE(r.update.outcome(), Outcome::Completed);
        QCOMPARE(r.lastProgress, FirmwareUpdate::progressText(64, r.update.checksum()));
        // Acknowledged: the logger rebooted and answers commands again.
        r.f.link->clearReceived();
        r.f.link->send_command("?\r\n");
        // After the acknowledgement, the logger must have rebooted and must answer a plain status
        // command again.
        QCOMPARE(r.f.link->wait_reply(), 1);
        QVERIFY2(r.f.link->received().contains("TROVIK"), r.f.link->received().constData());
        r.f.link->closePort();
        // The emulator never exits by itself, so it is killed and reaped.
        logger.kill();
        logger.waitForFinished(3000);
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFirmwareDevice)
#include "tst_firmware_device.moc"
