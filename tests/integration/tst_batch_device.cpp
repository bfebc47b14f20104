/*
 * Integration tests drive the batch dialog's run, BatchRun, against the virtual logger that
 * DeviceFixture holds, and check the results step by step. The Batch helper builds the standard
 * steps and wraps each one so that every step called is recorded by name in order. It can swap in
 * a given Read Data or Write Settings, records the main window's enabled state and how often the
 * dialog is shown or hidden, and opens the dialog in its constructor. Tests tick boxes on the
 * batch ControlModel and call set_batch_start, which they expect to return only after the run
 * ends. While a step waits, queued events such as zero-delay timers are delivered. The tests then
 * compare the recorded calls, the five status texts, prompts and beeps, logger memory, bytes
 * written and the CSV report lines. Some tests build BatchRun with Choices::Given, so BatchOptions
 * decide the run instead of the boxes.
 */
#include "operations/controlmodel.h"
#include "fakes/devicefixture.h"
#include "fakes/testenv.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/batchoptions.h"
#include "operations/batchreport.h"
#include "operations/batchrun.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "operations/writesettings.h"
#include "retrieval/exportformats.h"
#include "common/textnum.h"
#include "virtuallogger.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {

// A batch dialog on the fixture's state: the real Connect, Erase and
// Disconnect, the given Read Data and Write Settings, the main window's
// enabled state and the dialog's visibility recorded.
struct Batch {
    // For `realRead`: the read step is the real Read Data, whose result goes
    // into the report.
    static constexpr bool kRealRead = true;

    // The fixture is held by reference, so it must outlive the Batch; every test declares it
    // first.
    DeviceFixture &f;
    // Constructed before `calls` in declaration order, yet it receives `&calls`. This works
    // because steps() only stores the pointer and nothing is appended until a step runs after
    // construction, so steps() must never write through it.
    BatchRun run;
    bool mainEnabled = true;
    // Counts of showDialog and hideDialog emissions; opening gives shown == 1, and closing the
    // dialog raises hidden.
    int shown = 0;
    int hidden = 0;
    QStringList calls; // the steps run, in order

    // Starts from the standard steps and wraps each in a recorder. Read is the real Read Data only
    // when realRead is true, otherwise the given `read`. Write is always the given `write`, so an
    // empty one leaves the run with no write function at all.
    static BatchSteps steps(QStringList *calls, BatchSteps::Step read, BatchSteps::Step write, bool realRead)
    {
        BatchSteps s = BatchSteps::standard();
        // `name` is only ever a string literal, so keeping the raw pointer in the lambda stays
        // valid for the whole program.
        const auto record = [calls](const char *name, BatchSteps::Step fn) -> BatchSteps::Step {
            // An empty step stays empty instead of being wrapped, so the run sees exactly the
            // absence it would see unwrapped, and no name is recorded for it.
            if (!fn)
                return {};
            // The name is recorded before the step starts, so a step that fails or stops still
            // appears in `calls`.
            return [calls, name, fn](AppContext &c, BatchSteps::Done done) {
                *calls << QLatin1String(name);
                fn(c, std::move(done));
            };
        };
        s.connect = record("connect", s.connect);
        // With realRead false and no `read` given, the read step is empty, as in
        // onlyReadWithNothingConnected's setup, where a fake read is passed instead.
        s.readData = record("read", realRead ? s.readData : read);
        s.eraseData = record("erase", s.eraseData);
        s.writeSettings = record("write", write);
        s.disconnect = record("disconnect", s.disconnect);
        return s;
    }

    // Both step arguments default to empty: `Batch b(f)` runs only the real Connect, Erase and
    // Disconnect, and has no read and no write.
    explicit Batch(DeviceFixture &fixture, BatchSteps::Step read = {}, BatchSteps::Step write = {},
                   bool realRead = false)
        : f(fixture), run(fixture.ctx, steps(&calls, std::move(read), std::move(write), realRead))
    {
        // Reading settings on connect is replaced by a no-op here, so connecting has no effect
        // through the shell beyond what the fixture records.
        f.shell.onReadSettings = [] {};
        f.shell.onSetMainWindowEnabled = [this](bool on) { mainEnabled = on; };
        QObject::connect(&run, &BatchRun::showDialog, [this] { ++shown; });
        QObject::connect(&run, &BatchRun::hideDialog, [this] { ++hidden; });
        // Opens the dialog at once, so every test starts with it shown, the main window disabled
        // and the run idle.
        run.But_Batch_Click();
    }

    // The batch dialog's control model lives in the fixture's context; BatchRun and the tests
    // share this one object.
    ControlModel &b() { return *f.ctx.batch; }
    // Only sets boxes to checked and never clears one; tests that need a box off call setChecked
    // directly.
    void tick(std::initializer_list<const char *> checks)
    {
        for (const char *c : checks)
            b().setChecked(QLatin1String(c), true);
    }
    // One text per step, in the run's step order Connect, Read, Erase, Write, Disconnect. A run of
    // connect and erase that fails at erase gives {"Done", "", "Failed", "", ""}.
    QStringList statuses()
    {
        QStringList s;
        for (int i = 0; i < BatchRun::StepCount; ++i)
            s << b().text(QLatin1String(BatchRun::stepStatus(i)));
        return s;
    }
};

// A Read Data stand-in that succeeds or fails.
BatchSteps::Step fakeStep(bool ok)
{
    // Calls `done` synchronously, before returning, with the given success flag and an empty
    // second field. It stands in for a read in some tests and for a write in others.
    return [ok](AppContext &, BatchSteps::Done done) { done({ok, {}}); };
}

// The real Write Settings.
BatchSteps::Step realWrite()
{
    // The real Write Settings from the standard steps; Batch otherwise gives the run no write
    // step.
    return BatchSteps::standard().writeSettings;
}

// Connects outside any batch run and then clears prompts and written bytes, so later checks see
// only what the batch itself does. The QVERIFY returns from this helper only, which is why callers
// wrap it.
void connectNow(DeviceFixture &f)
{
    f.shell.onReadSettings = [] {};
    But_Connect_Click(f.ctx);
    QVERIFY(f.ctx.logger.connected);
    f.prompts.clear();
    f.written.clear();
}

// cleanPath drops a trailing or doubled separator, then exactly one "/" is added and made native:
// "C:/app//" becomes "C:/app/", shown as "C:\app\" on Windows. This matches the form the run
// stores in batchOptions.folder.
QString withSeparator(const QString &folder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(folder) + "/");
}

// Returns an empty list when the report cannot be opened, so size checks fail instead of crashing.
QStringList reportLines(const BatchRun &run)
{
    QFile file(run.reportPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The report ends each line with CRLF; splitting leaves an empty string after the last one,
    // which the next line removes.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
}

} // namespace

class TestBatchDevice : public QObject
{
    Q_OBJECT
private slots:
    // The stale "Failed" status, the checked serial box and the main window's serial text are set
    // before opening, to show that opening clears the statuses, unticks Check_Serial and copies
    // Text_Ser into Serial.
    void opening()
    {
        DeviceFixture f(emu::LoggerConfig{});
        f.ctx.admin_mode = true;
        f.main.setText("Text_Ser", "1041");
        f.ctx.batch->setText("Stat_read", "Failed");
        f.ctx.batch->setChecked("Check_Serial", true);
        Batch b(f);
        QVERIFY(b.run.isOpen());
        QCOMPARE(b.shown, 1);
        QVERIFY(!b.mainEnabled);
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
        QCOMPARE(b.statuses(), QStringList(5, QString()));
        QCOMPARE(b.b().text("But_Start"), QString("Start"));
        QVERIFY(b.b().enabled("But_Start"));
        QVERIFY(!b.b().checked("Check_Serial"));
        QVERIFY(b.b().visible("Check_Serial"));
        QVERIFY(b.b().visible("Serial"));
        QCOMPARE(b.b().text("Serial"), QString("1041"));
        // Until Set Folder is used, files go to the application folder as CSV.
        QCOMPARE(f.ctx.batchOptions.folder, withSeparator(f.ctx.appFolder));
        QCOMPARE(f.ctx.batchOptions.suffix, QString(".csv"));

        // Without admin mode the serial controls stay hidden.
        b.run.set_batch_stop();
        f.ctx.admin_mode = false;
        b.run.But_Batch_Click();
        QVERIFY(!b.b().visible("Check_Serial"));
        QVERIFY(!b.b().visible("Serial"));
    }

    // Builds BatchRun directly without But_Batch_Click, so its constructor alone must wire the box
    // logic. Check_Keepn starts checked but disabled, is enabled only while Check_Settings is
    // checked, and unticking it writes straight into keepDeviceSpecifics.
    void keepSpecificsFollowsWriteSettings()
    {
        DeviceFixture f(emu::LoggerConfig{});
        BatchRun dialog(f.ctx, BatchSteps::standard()); // the window's, there from start-up
        ControlModel &m = *f.ctx.batch;
        QVERIFY(!m.enabled("Check_Keepn"));
        QVERIFY(m.checked("Check_Keepn"));
        m.setChecked("Check_Settings", true);
        QVERIFY(m.enabled("Check_Keepn"));
        m.setChecked("Check_Settings", false);
        QVERIFY(!m.enabled("Check_Keepn"));
        QVERIFY(f.ctx.batchOptions.keepDeviceSpecifics);
        m.setChecked("Check_Keepn", false);
        QVERIFY(!f.ctx.batchOptions.keepDeviceSpecifics);
    }

    // With the logger already connected, ticked Connect is not run: it emits stepSkipped with
    // Connect, keeps an empty status and is reported as "already connected". Disconnect still runs
    // and leaves the logger disconnected.
    void connectSkippedWhenConnectedDisconnectRuns()
    {
        DeviceFixture f(emu::LoggerConfig{});
        TROVIK_CHECKED(connectNow(f));
        Batch b(f);
        b.tick({"Check_Connect", "Check_Disconnect"});
        QSignalSpy skipped(&b.run, &BatchRun::stepSkipped);
        b.run.set_batch_start();
        QCOMPARE(b.calls, QStringList{"disconnect"});
        QCOMPARE(b.statuses(), (QStringList{"", "", "", "", "Done"}));
        QCOMPARE(skipped.count(), 1);
        QCOMPARE(skipped.first().first().toInt(), int(BatchRun::Connect));
        QVERIFY(!f.ctx.logger.connected);
        QVERIFY(!f.written.contains("?\r\n"));
        // One beep per finished run; its flag is false here, while runs that fail or are stopped
        // give {true}.
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
        // Ending a run does not close the dialog; the main window stays disabled until the dialog
        // closes.
        QVERIFY(!b.mainEnabled); // the dialog is still open
        QVERIFY(b.run.isOpen());
        QCOMPARE(b.b().text("But_Start"), QString("Start"));
        QVERIFY(b.b().enabled("But_Start"));
        // The report says why Connect did not run.
        const QStringList lines = reportLines(b.run);
        // The header plus one line for this single run.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].contains(",already connected,not run,not run,not run,Done,"), qPrintable(lines[1]));
    }

    // Read ticked alone with no logger connected: no step is called, no status set, nothing
    // prompted or written, yet the run still ends with one non-failure beep.
    void onlyReadWithNothingConnected()
    {
        DeviceFixture f(emu::LoggerConfig{});
        Batch b(f, fakeStep(true));
        b.tick({"Check_Read"});
        b.run.set_batch_start();
        QVERIFY(b.calls.isEmpty());
        QCOMPARE(b.statuses(), QStringList(5, QString()));
        QVERIFY(f.prompts.shown.isEmpty());
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        QVERIFY(f.written.isEmpty());
    }

    // With both naming options off in Setup, a run with Read ticked is refused before any step. It
    // shows one prompt, gives a failure beep and marks lastRunFailed, while the statuses stay
    // empty.
    void readNeedsANameOption()
    {
        DeviceFixture f(emu::LoggerConfig{});
        f.prefs->model().setChecked("Check_Addserial", false);
        f.prefs->model().setChecked("Check_Addname", false);
        Batch b(f, fakeStep(true));
        b.tick({"Check_Connect", "Check_Read", "Check_Disconnect"});
        b.run.set_batch_start();
        QCOMPARE(f.prompts.texts(), QStringList{"Reading device data in Batchmode requires to set Option Add Serial "
                                                "or Add Devicename in Setup Dialog."});
        QVERIFY(b.calls.isEmpty());
        QVERIFY(f.written.isEmpty());
        QCOMPARE(b.statuses(), QStringList(5, QString()));
        QCOMPARE(f.prompts.beeps, QList<bool>{true});
        QVERIFY(b.run.lastRunFailed());

        // Either option is enough.
        f.prompts.clear();
        f.prefs->model().setChecked("Check_Addname", true);
        // The same Batch is started again; its earlier refusal left `calls` empty, so the list
        // holds this run's steps only.
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "read", "disconnect"}));
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
    }

    // "16 bits": 65535 + 1 wraps to 0. The trimmed " 1041x" gives the leading number 1041, then
    // 1042. A failed erase stops the run before Write Settings, so the serial text is not
    // advanced.
    void autoIncrement_data()
    {
        QTest::addColumn<bool>("eraseFails");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("after");
        QTest::newRow("1041") << false << "1041" << "1042";
        QTest::newRow("leading number of the trimmed text") << false << " 1041x" << "1042";
        QTest::newRow("16 bits") << false << "65535" << "0";
        QTest::newRow("failed step: no increment") << true << "1041" << "1041";
    }
    void autoIncrement()
    {
        QFETCH(bool, eraseFails);
        QFETCH(QString, start);
        QFETCH(QString, after);
        emu::LoggerConfig cfg;
        // An erase time of 0 makes the Erase step fail, as failedEraseStopsTheRun shows; 10000
        // lets it finish.
        cfg.eraseMs = eraseFails ? 0 : 10000;
        DeviceFixture f(cfg);
        f.ctx.admin_mode = true;
        // The administrator's identity fields, as connecting in admin mode leaves them alone.
        f.main.setText("Text_HW", "5.0");
        f.main.setText("Text_SW", "6.2");
        Batch b(f, {}, realWrite());
        b.tick({"Check_Connect", "Check_Erase", "Check_Settings", "Check_Disconnect", "Check_Serial"});
        b.b().setText("Serial", start);
        b.run.set_batch_start();
        QCOMPARE(b.b().text("Serial"), after);
        // The serial is stored big-endian in two bytes at 0x1004: 1041 is 0x0411, giving bytes
        // 0x04 and 0x11, and 4 * 256 + 17 = 1041.
        const QByteArray serialBytes = f.logger->memory(0x1004, 2);
        const int stored = quint8(serialBytes[0]) * 256 + quint8(serialBytes[1]);
        if (eraseFails) {
            // With the write not run, the logger keeps the serial it started with in the fixture.
            QCOMPARE(stored, 4711);
            QVERIFY(!b.calls.contains("write"));
        } else {
            // The stored serial is the start value; only the dialog's text is advanced afterwards,
            // so 65535 is stored while the text becomes 0.
            QCOMPARE(stored, int(leadingNumber(start.trimmed())));
            QCOMPARE(b.statuses(), (QStringList{"Done", "", "Done", "Done", "Done"}));
            QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|'))); // no success boxes
        }
    }

    // A failed erase ends the run: no write, no disconnect, so the logger stays connected. The
    // failure shows a prompt and a failure beep, and the report marks the later steps "not run".
    void failedEraseStopsTheRun()
    {
        emu::LoggerConfig cfg;
        cfg.eraseMs = 0; // "Erase time very short"
        DeviceFixture f(cfg);
        Batch b(f, {}, fakeStep(true));
        b.tick({"Check_Connect", "Check_Erase", "Check_Settings", "Check_Disconnect"});
        QSignalSpy skipped(&b.run, &BatchRun::stepSkipped);
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "erase"}));
        QCOMPARE(b.statuses(), (QStringList{"Done", "", "Failed", "", ""}));
        // Status colours come from BatchRun::statusColor, keyed by the status text.
        QCOMPARE(b.b().color("Stat_erase"), BatchRun::statusColor("Failed"));
        QCOMPARE(b.b().color("Stat_connect"), BatchRun::statusColor("Done"));
        QCOMPARE(skipped.count(), 2);
        QVERIFY(f.ctx.logger.connected);
        QCOMPARE(f.prompts.texts(), QStringList{"Erase time very short, check that memory is actually erased."});
        QCOMPARE(f.prompts.beeps, QList<bool>{true});
        QVERIFY(b.run.lastRunFailed());
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
        QVERIFY(b.run.isOpen());
        const QStringList lines = reportLines(b.run);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].contains(",Done,not run,Failed,not run,not run,"), qPrintable(lines[1]));
    }

    // The first Stop arrives while the erase waits. The erase still finishes as Done, but no later
    // step starts, no failure beep is given and the dialog stays open. A second Stop, now idle,
    // closes it.
    void cancelDuringARun()
    {
        emu::LoggerConfig cfg;
        cfg.eraseMs = 10000;
        DeviceFixture f(cfg);
        Batch b(f, {}, fakeStep(true));
        b.tick({"Check_Connect", "Check_Erase", "Check_Settings", "Check_Disconnect"});
        // Cancel pressed while the erase waits for the logger.
        QObject::connect(&b.run, &BatchRun::stepStarted, [&](int step) {
            if (step == BatchRun::EraseData)
                QTimer::singleShot(0, &b.run, &BatchRun::set_batch_stop);
        });
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "erase"}));
        QCOMPARE(b.statuses(), (QStringList{"Done", "", "Done", "", ""}));
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
        QVERIFY(b.run.isOpen());
        QCOMPARE(b.hidden, 0);
        QVERIFY(!b.mainEnabled);
        // The second Cancel closes the dialog and gives the main window back.
        b.run.set_batch_stop();
        QVERIFY(!b.run.isOpen());
        QCOMPARE(b.hidden, 1);
        QVERIFY(b.mainEnabled);
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
    }

    // Set Folder pressed during a run is ignored rather than queued: no file dialog appears and
    // the run finishes normally.
    void setFolderDuringARunDropsTheRequest()
    {
        DeviceFixture f(emu::LoggerConfig{});
        Batch b(f);
        b.tick({"Check_Connect", "Check_Disconnect"});
        QObject::connect(&b.run, &BatchRun::stepStarted, [&](int step) {
            if (step == BatchRun::Connect)
                QTimer::singleShot(0, &b.run, &BatchRun::set_target_folder);
        });
        b.run.set_batch_start();
        QCOMPARE(b.calls, QStringList{"connect"});
        QVERIFY(f.ctx.logger.connected);
        QVERIFY(f.prompts.shown.isEmpty()); // no folder dialog
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
    }

    // Closing the frame during a run lets the current step finish, after which no further step
    // runs. The dialog closes when the run ends, and the main window is enabled again.
    void frameClosedDuringARunClosesAtItsEnd()
    {
        emu::LoggerConfig cfg;
        cfg.eraseMs = 10000;
        DeviceFixture f(cfg);
        Batch b(f);
        b.tick({"Check_Connect", "Check_Erase", "Check_Disconnect"});
        QObject::connect(&b.run, &BatchRun::stepStarted, [&](int step) {
            if (step == BatchRun::EraseData)
                QTimer::singleShot(0, &b.run, &BatchRun::frameClosed);
        });
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "erase"}));
        QVERIFY(!b.run.isOpen());
        QCOMPARE(b.hidden, 1);
        QVERIFY(b.mainEnabled);
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);

        // Idle: the frame closes the dialog at once.
        b.run.But_Batch_Click();
        QVERIFY(!b.mainEnabled);
        b.run.frameClosed();
        QVERIFY(!b.run.isOpen());
        QVERIFY(b.mainEnabled);
    }

    // The suffix is the chosen name's extension in lower case, with ".movebank.csv" kept as a
    // two-part ending. A name with no extension gives ".csv", and a cancelled dialog gives ".csv"
    // with the application folder.
    void setFolder_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to a scratch folder; empty: cancelled
        QTest::addColumn<QString>("suffix");
        QTest::newRow("txt") << "logs/Select Target Folder.txt" << ".txt";
        QTest::newRow("upper-case GPX") << "logs/NAME.GPX" << ".gpx";
        QTest::newRow("bin") << "logs/x.bin" << ".bin";
        QTest::newRow("geojson") << "logs/x.geojson" << ".geojson";
        QTest::newRow("movebank: both parts of the ending") << "logs/x.Movebank.CSV" << ".movebank.csv";
        QTest::newRow("no extension: csv") << "logs/plain" << ".csv";
        QTest::newRow("cancelled") << "" << ".csv";
    }
    void setFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, suffix);
        DeviceFixture f(emu::LoggerConfig{});
        Batch b(f);
        const QString scratch = test::testOutputDir() + "/setfolder";
        QDir(scratch).mkpath("logs");
        // An empty path scripts a cancelled dialog; otherwise the full path inside the scratch
        // folder is answered.
        f.prompts.files.enqueue({chosen.isEmpty() ? QString() : scratch + "/" + chosen, 0});
        // A different folder is set first, so the checks below prove Set Folder replaces it, also
        // when cancelled.
        f.ctx.batchOptions.folder = "elsewhere/";
        b.run.set_target_folder();
        QCOMPARE(f.prompts.shown.size(), 1);
        const auto &request = f.prompts.shown.first().request;
        QCOMPARE(f.prompts.shown.first().type, test::ScriptedPrompts::Shown::SaveFile);
        QCOMPARE(request.title, QString("Select Name and Format to save GPS Data"));
        QCOMPARE(request.initialName, QString("Select Target Folder"));
        QCOMPARE(request.initialFolder, f.ctx.appFolder);
        // Read Data's formats, the four of old first.
        QCOMPARE(request.filter, exportDialogFilter());
        QVERIFY(request.filter.startsWith("CSV for Data Viewer (*.csv)|*.csv|Text Table with additional data "
                                          "(*.txt)|*.txt|GPX Format (*.gpx)|*.gpx|Compressed Binary Format "
                                          "(*.bin)|*.bin"));
        QCOMPARE(request.defaultExtension, QString("csv"));
        QVERIFY(request.overwritePrompt);
        // A cancelled dialog resets the folder to the application folder and does not keep
        // "elsewhere/".
        const QString folder = chosen.isEmpty() ? f.ctx.appFolder : scratch + "/logs";
        QCOMPARE(f.ctx.batchOptions.folder, withSeparator(folder));
        QCOMPARE(f.ctx.batchOptions.suffix, suffix);
        QCOMPARE(f.ctx.batch_state, BatchState::Idle);
        QVERIFY(b.run.isOpen());
        QVERIFY(b.b().text("Label_Target").contains(QDir::toNativeSeparators(folder)));
        // The report always lives in the target folder as batch-report.csv, so changing the folder
        // moves the report.
        QCOMPARE(b.run.reportPath(), QDir(folder).filePath("batch-report.csv"));
    }

    // The dates of the runs (a run may pass midnight UTC).
    static QStringList todayCodes(const QDateTime &before)
    {
        return {before.toString("yyMMdd"), QDateTime::currentDateTimeUtc().toString("yyMMdd")};
    }

    // Choosing a .txt name makes the run's download a text table named serial_name_date, for
    // example 1041_Dog_ followed by the date and ".txt". The folder then holds only that file and
    // the report.
    void setFolderWithATxtNameNamesTheDownload()
    {
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.name = "Dog";
        DeviceFixture f(cfg);
        f.prefs->model().setChecked("Check_Addserial", true);
        f.prefs->model().setChecked("Check_Addname", true);
        Batch b(f, {}, {}, Batch::kRealRead);
        const QString folder = test::testOutputDir() + "/batch-logs";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        f.prompts.files.enqueue({folder + "/Select Target Folder.txt", 2});
        b.run.set_target_folder();
        // Clears the Set Folder prompt, so the check after the run sees only the run's own
        // prompts.
        f.prompts.clear();

        b.tick({"Check_Connect", "Check_Read", "Check_Disconnect"});
        const QDateTime started = QDateTime::currentDateTimeUtc();
        b.run.set_batch_start();
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|'))); // no dialog, no box
        QCOMPARE(b.statuses(), (QStringList{"Done", "Done", "", "", "Done"}));
        QStringList names;
        for (const QString &day : todayCodes(started))
            names << QDir::toNativeSeparators(folder + "/1041_Dog_" + day + ".txt");
        const QString file = b.run.lastRecord().read.fileName;
        QVERIFY2(names.contains(file), qPrintable(file));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QFileInfo(file).fileName(), "batch-report.csv"}));
        QVERIFY(b.run.lastRecord().read.datapoints > 0);
    }

    // Naming given with the options (the command line's --add-serial and
    // --add-name) replaces Setup's for the run's downloads; Setup's boxes are
    // not touched.
    void givenNamingOverSetup_data()
    {
        QTest::addColumn<bool>("setupSerial");
        QTest::addColumn<bool>("setupName");
        QTest::addColumn<bool>("addSerial");
        QTest::addColumn<bool>("addName");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("nothing in Setup, name given") << false << false << false << true << "Dog_";
        QTest::newRow("both in Setup, serial given") << true << true << true << false << "1041_";
    }
    void givenNamingOverSetup()
    {
        QFETCH(bool, setupSerial);
        QFETCH(bool, setupName);
        QFETCH(bool, addSerial);
        QFETCH(bool, addName);
        QFETCH(QString, prefix);
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.name = "Dog";
        DeviceFixture f(cfg);
        f.shell.onReadSettings = [] {};
        ControlModel &setup = f.prefs->model();
        setup.setChecked("Check_Addserial", setupSerial);
        setup.setChecked("Check_Addname", setupName);
        const QString folder = test::testOutputDir() + "/batch-naming";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        BatchOptions &o = f.ctx.batchOptions;
        o.connect = o.readData = o.disconnect = true;
        o.folder = withSeparator(folder);
        o.suffix = ".csv";
        // namingGiven makes addSerial and addName count; the run never reads or changes Setup's
        // two boxes.
        o.namingGiven = true;
        o.addSerial = addSerial;
        o.addName = addName;
        QStringList calls;
        BatchRun run(f.ctx, Batch::steps(&calls, {}, {}, Batch::kRealRead), BatchRun::Choices::Given);
        const QDateTime started = QDateTime::currentDateTimeUtc();
        run.set_batch_start();

        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
        QCOMPARE(calls, (QStringList{"connect", "read", "disconnect"}));
        QStringList names;
        for (const QString &day : todayCodes(started))
            names << QDir::toNativeSeparators(folder + "/" + prefix + day + ".csv");
        const QString file = run.lastRecord().read.fileName;
        QVERIFY2(names.contains(file), qPrintable(file));
        QVERIFY(QFile::exists(file));
        QCOMPARE(setup.checked("Check_Addserial"), setupSerial);
        QCOMPARE(setup.checked("Check_Addname"), setupName);
    }

    // Runs every step with the real read and write against a logger with data: the file has one
    // line per position, the memory ends empty, the settings are written and the name is kept. The
    // report line carries every result.
    void wholeChain()
    {
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.name = "Dog";
        cfg.eraseMs = 10000;
        DeviceFixture f(cfg);
        const int recorded = f.logger->data().recordCount();
        QVERIFY(recorded > 0);
        Batch b(f, {}, realWrite(), Batch::kRealRead);
        const QString folder = test::testOutputDir() + "/batch-chain";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        f.prompts.files.enqueue({folder + "/x.csv", 0});
        b.run.set_target_folder();
        f.prompts.clear();
        // What goes to every logger: a new interval; the logger keeps its name.
        f.main.setText("Text_T_A", "77");
        f.main.setText("Text_DevName", "Cat");

        b.tick({"Check_Connect", "Check_Read", "Check_Erase", "Check_Settings", "Check_Disconnect"});
        QVERIFY(b.b().checked("Check_Keepn"));
        b.run.set_batch_start();
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
        QCOMPARE(b.calls, (QStringList{"connect", "read", "erase", "write", "disconnect"}));
        QCOMPARE(b.statuses(), QStringList(5, "Done"));
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        QVERIFY(!f.ctx.logger.connected);

        // The file: one line per recorded position (the track is of 2024).
        const BatchRecord &r = b.run.lastRecord();
        QVERIFY(r.read.datapoints > 0);
        QFile data(r.read.fileName);
        QVERIFY2(data.open(QIODevice::ReadOnly), qPrintable(r.read.fileName));
        QVERIFY(QFileInfo(r.read.fileName).fileName().startsWith("1041_"));
        QVERIFY(r.read.fileName.endsWith(".csv"));
        QCOMPARE(int(data.readAll().count("/2024, ")), cfg.positions);
        // The memory is erased.
        QCOMPARE(f.logger->data().recordCount(), 0);
        // The settings are the ones encoded, the logger's name kept.
        QCOMPARE(f.logger->memory(0x1000, 64), QByteArray(reinterpret_cast<const char *>(f.ctx.logger.image.write_a.data() + 1), 64));
        QCOMPARE(f.logger->memory(0x1080, 64), QByteArray(reinterpret_cast<const char *>(f.ctx.logger.image.write_b.data() + 1), 64));
        QCOMPARE(f.logger->memory(0x1014, 4), QByteArray("Dog\0", 4));
        // The order on the wire: download, erase, settings, then the port closed.
        const int xb = f.written.indexOf("XB");
        const int txer = f.written.indexOf("TXER");
        const int te = f.written.indexOf("TE1000");
        QVERIFY(xb > 0 && xb < txer && txer < te);
        // The report names the logger, each result, the datapoints and the
        // file, then what each data check flagged (Setup starts with all on).
        const QStringList lines = reportLines(b.run);
        QCOMPARE(lines.size(), 2);
        QStringList flagged;
        // The report lists each data rule's flagged count in rule order, joined by commas,
        // matching the join below.
        for (const qint64 n : r.read.checkCounts.perRule)
            flagged << QString::number(n);
        QVERIFY(r.read.checks.any());
        // Then the pages read, no serial given, the SHA-256 of the settings written, and the outcome.
        const QRegularExpression tail(QRegularExpression::escape(
                                          ",1041,Dog,6.2,Done,Done,Done,Done,Done," + QString::number(r.read.datapoints)
                                          + "," + r.read.fileName + "," + flagged.join(','))
                                      + ",[1-9][0-9]*,,[0-9a-f]{64},Done$");
        QVERIFY2(tail.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    }

    // Stop in the Read Data window of a batch run: the file keeps what was
    // read, and nothing after the read runs, the erase above all.
    void stoppedReadErasesNothing()
    {
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.positions = 400;
        cfg.eraseMs = 10000;
        DeviceFixture f(cfg);
        const int recorded = f.logger->data().recordCount();
        // fakeStep is passed as the write; it must never be called, since the run ends after the
        // read.
        Batch b(f, {}, fakeStep(true), Batch::kRealRead);
        const QString folder = test::testOutputDir() + "/batch-stopped";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        f.prompts.files.enqueue({folder + "/x.csv", 0});
        b.run.set_target_folder();
        f.prompts.clear();
        // The stop is requested from the read's own progress callback, so it arrives in the middle
        // of the download.
        f.shell.onReadDataProgress = [&f](const ReadDataProgress &p) {
            if (p.status == QLatin1String("Reading page 3"))
                set_stop(f.ctx);
        };
        b.tick({"Check_Connect", "Check_Read", "Check_Erase", "Check_Settings", "Check_Disconnect"});
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "read"}));
        QCOMPARE(b.statuses(), (QStringList{"Done", "Stopped", "", "", ""}));
        QVERIFY(!f.written.contains("TXER"));
        QCOMPARE(f.logger->data().recordCount(), recorded);
        const BatchRecord &r = b.run.lastRecord();
        QVERIFY(r.read.stopped);
        QVERIFY(r.read.datapoints > 0 && r.read.datapoints < recorded);
        const QString log = f.logText();
        QVERIFY2(log.contains(QStringLiteral(": Read data to file stopped by the user: %1 datapoints read\r\n")
                                  .arg(r.read.datapoints)),
                 qPrintable(log));
        QCOMPARE(f.prompts.beeps, QList<bool>{true});
        QVERIFY2(reportLines(b.run).value(1).contains(",Done,Stopped,not run,not run,not run,"),
                 qPrintable(reportLines(b.run).value(1)));
    }

    // Each run appends one line to the same report after a single header. A name containing a
    // comma is written quoted.
    void everyRunAddsAReportLine()
    {
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.name = "Dog, 2";
        cfg.eraseMs = 10000;
        DeviceFixture f(cfg);
        Batch b(f, fakeStep(true));
        b.tick({"Check_Connect", "Check_Erase", "Check_Disconnect"});
        b.run.set_batch_start();
        b.run.set_batch_start(); // Connect, Erase and Disconnect again
        const QStringList lines = reportLines(b.run);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], BatchReport::header());
        for (int i = 1; i < 3; ++i) {
            const QStringList parts = lines[i].split(',');
            // Only the first field is split out; the quoted name would break a plain comma split
            // further along.
            QVERIFY2(QDateTime::fromString(parts[0], Qt::ISODate).isValid(), qPrintable(parts[0]));
            QVERIFY2(lines[i].contains(",Virtual logger (demo),1041,\"Dog, 2\",6.2,Done,not run,Done,not run,Done,,"),
                     qPrintable(lines[i]));
        }
    }

    // The command-line tool's run: the options given decide, whatever the
    // dialog's boxes say, and not a box is read or changed.
    void givenOptionsOverruleTheBoxes()
    {
        emu::LoggerConfig cfg;
        cfg.serial = 1041;
        cfg.name = "Dog";
        DeviceFixture f(cfg);
        f.shell.onReadSettings = [] {};
        f.ctx.admin_mode = true;
        f.main.setText("Text_HW", "5.0");
        f.main.setText("Text_SW", "6.2");
        f.main.setText("Text_DevName", "Cat");
        // Read Data ticked without a name option would stop a run from the boxes at once.
        f.prefs->model().setChecked("Check_Addserial", false);
        f.prefs->model().setChecked("Check_Addname", false);
        ControlModel &m = *f.ctx.batch;
        for (const char *box : {"Check_Read", "Check_Erase", "Check_Serial"})
            m.setChecked(box, true);
        m.setChecked("Check_Keepn", false);
        m.setText("Serial", "9");
        // Snapshots each box and the serial field as name, value and text, so any change the run
        // makes to a control shows up in the comparison.
        const auto boxes = [&m] {
            QStringList values;
            for (const QString &name : m.names())
                if (name.startsWith("Check_") || name == "Serial")
                    values << name + "=" + QString::number(m.value(name)) + "," + m.text(name);
            return values;
        };
        const QStringList before = boxes();

        const QString folder = test::testOutputDir() + "/batch-given";
        // The folder is removed and not recreated here, so the report's two lines show the run
        // creates it when writing.
        QDir(folder).removeRecursively();
        BatchOptions &o = f.ctx.batchOptions;
        o.connect = o.writeSettings = o.disconnect = true;
        o.keepDeviceSpecifics = true;
        o.writeSerial = o.autoIncrementSerial = true;
        o.nextSerial = "2000";
        o.folder = withSeparator(folder);
        o.suffix = ".txt";
        QStringList calls;
        BatchRun run(f.ctx, Batch::steps(&calls, {}, realWrite(), false), BatchRun::Choices::Given);
        run.set_batch_start();

        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join('|')));
        QCOMPARE(calls, (QStringList{"connect", "write", "disconnect"}));
        QCOMPARE(f.prompts.beeps, QList<bool>{false});
        const QByteArray serialBytes = f.logger->memory(0x1004, 2);
        QCOMPARE(quint8(serialBytes[0]) * 256 + quint8(serialBytes[1]), 2000);
        QCOMPARE(o.nextSerial, QString("2001"));
        QCOMPARE(f.logger->memory(0x1014, 4), QByteArray("Dog\0", 4)); // kept, as the options say
        QCOMPARE(run.reportPath(), QDir(folder).filePath("batch-report.csv"));
        QCOMPARE(reportLines(run).size(), 2);
        QCOMPARE(boxes(), before);
    }

    // The window's run reads a box when its choice counts: one ticked while
    // an earlier step works counts for the steps still to come.
    void aBoxTickedDuringARunCounts()
    {
        DeviceFixture f(emu::LoggerConfig{});
        Batch b(f);
        b.tick({"Check_Connect"});
        QObject::connect(&b.run, &BatchRun::stepStarted, [&](int step) {
            if (step == BatchRun::Connect)
                QTimer::singleShot(0, [&] { b.tick({"Check_Disconnect"}); });
        });
        b.run.set_batch_start();
        QCOMPARE(b.calls, (QStringList{"connect", "disconnect"}));
        QVERIFY(f.ctx.batchOptions.disconnect);
        QVERIFY(!f.ctx.logger.connected);
    }
};

// A GUI-less main suffices because the dialog is driven through ControlModel and signals, not real
// widgets; the .moc include is needed for the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TestBatchDevice)
#include "tst_batch_device.moc"
