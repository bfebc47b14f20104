// Read Data against the in-process virtual logger, time scaled.
#include "operations/controlmodel.h"
#include "common/textnum.h"
#include "operations/controls/preferenceoptions.h"
#include "device/devicequeries.h"
#include "fakes/devicefixture.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "retrieval/recordexporter.h"
#include "track/track.h"
#include "fakes/gpxcheck.h"
#include "virtuallogger.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace trovik;
using test::DeviceFixture;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any expected content instead of failing here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's content. If the file cannot be opened it silently writes nothing, so a later
// read shows the failure.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

// The end message: the datapoints, then what the data checks flagged.
QString completed(qint64 count, const ReadDataResult &r)
{
    // Built the same way as the success box Read Data shows: CRLF breaks, and the flagged-fixes
    // lines added only when the checks flagged anything. It is compared whole against the shown
    // messages.
    QString text = QStringLiteral("Completed!\r\n\r\nNumber of datapoints read: %1").arg(count);
    // Uses the same formatting of the check results as the run itself, so only the counts can
    // differ between them.
    const QStringList flagged = flaggedFixesLines(r.checks, r.checkCounts);
    return flagged.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + flagged.join(QStringLiteral("\r\n"));
}

// Builds a virtual logger configuration from just the software version and the number of recorded
// positions. Every other field keeps its default, and callers set faults on the copy afterwards.
emu::LoggerConfig logger(int sw, int positions = 120)
{
    emu::LoggerConfig c;
    c.softwareVersion = sw;
    c.positions = positions;
    return c;
}

// Recognises a status record by the fixed values in bytes 5, 6 and 7, so the record needs at least
// eight bytes. Such records are left out of the byte dump.
bool isStatus(const QByteArray &r)
{
    return quint8(r[5]) == 200 && quint8(r[6]) == 201 && quint8(r[7]) == 202;
}

// A record counts as empty when every byte is 0x00 or 0xFF. A zero-length array also counts as
// empty, because the loop never returns false.
bool isEmpty(const QByteArray &r)
{
    for (char c : r)
        if (quint8(c) != 0x00 && quint8(c) != 0xFF)
            return false;
    return true;
}

// What the byte dump holds for the logger's records [from, to): one line per
// position record, the data bytes in decimal.
QByteArray binLines(const emu::VirtualLogger &l, int from, int to)
{
    // Example: a record with bytes 149, 4, 7 becomes the line "149 4 7" followed by CRLF. Empty
    // and status records add no line, so the line count can be lower than to - from.
    QByteArray out;
    for (int i = from; i < to; ++i) {
        const QByteArray r = l.data().record(i);
        if (isEmpty(r) || isStatus(r))
            continue;
        QByteArrayList numbers;
        for (char c : r)
            numbers << QByteArray::number(quint8(c));
        out += numbers.join(' ') + "\r\n";
    }
    return out;
}

// Counts every record that is not empty, status records included, unlike binLines. This is the
// count the datapoint figures are compared with.
int nonEmptyRecords(const emu::VirtualLogger &l, int from, int to)
{
    int n = 0;
    for (int i = from; i < to; ++i)
        n += isEmpty(l.data().record(i)) ? 0 : 1;
    return n;
}

// One connected logger, ready for Read Data, with everything the run reports.
struct Download {
    // The fixture builds the virtual logger from the given configuration. The steps below connect
    // to it and then wire the shell callbacks so each run can be observed.
    explicit Download(const emu::LoggerConfig &config) : f(config)
    {
        // Reading settings during connect is made a no-op in the shell, so connecting opens no
        // settings window.
        f.shell.onReadSettings = [] {};
        // A fixed clock, so names built from the current date, such as the suggested file name
        // checked in dialog() and batchRun(), are the same on every run.
        f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
        // Connects first, because Read Data needs a connected logger. The prompts and bytes
        // written during connect are then cleared, so counts and message checks see only the Read
        // Data run.
        But_Connect_Click(f.ctx);
        f.prompts.clear();
        f.written.clear();
        f.shell.onReadDataProgress = [this](const ReadDataProgress &p) {
            // Keeps a status only when it differs from the last one kept. Repeated progress
            // reports with the same text leave one entry, so counts such as "Page Read Error"
            // count separate occurrences.
            if (statuses.isEmpty() || statuses.last() != p.status)
                statuses << p.status;
            // A test may add its own hook. It runs on every report, duplicates included, after the
            // status is recorded.
            if (onProgress)
                onProgress(p);
        };
        f.shell.onSetMainWindowEnabled = [this](bool on) { mainEnabled << on; };
        f.shell.onShowReadDataWindow = [this](bool on) { windowShown << on; };
    }

    // Runs Read Data with `path` chosen in the dialog; whether it read without error.
    bool run(const QString &path)
    {
        // The scripted file dialog answers with this path. An empty path makes the dialog count as
        // cancelled, as dialog() relies on.
        f.prompts.files.enqueue({path, 0});
        result = But_ReadData_Click(f.ctx);
        return result.ok;
    }
    // Runs Read Data into `path` with the given options, no dialog; whether it read without error.
    bool run(const QString &path, const ReadDataOptions &options)
    {
        // Passes the options and the path straight in, bypassing the Setup window and the file
        // dialog. optionsOverTheSetupWindow checks that this leaves the Setup values unchanged.
        result = readDataToFile(f.ctx, options, path);
        return result.ok;
    }
    ControlModel &prefs() { return f.prefs->model(); }
    // Reads up to the last used page only: keeps runs short where the end of
    // the recorded data is not what is tested. Software below 3.9 never asks
    // for the memory use, so the figures the logger would give are set here.
    Download &usedPagesOnly()
    {
        prefs().setChecked("Check_usemem", true);
        // mem_total stays 0 when connect never queried the memory use. Only then are the figures
        // copied from the virtual logger's data, so a logger that reported its own figures keeps
        // them.
        if (f.queries->mem_total == 0) {
            f.queries->mem_used = f.logger->data().usedPages();
            f.queries->mem_total = f.logger->data().totalPages();
        }
        return *this;
    }
    // Counts occurrences of the bytes anywhere in everything written. A prefix such as "XB" or
    // "XR" therefore counts every page or record request, and a full command with CRLF counts that
    // one request.
    int requests(const QByteArray &command) const { return int(f.written.count(command)); }
    // The message boxes shown, without the file dialog.
    QList<test::ScriptedPrompts::Shown> boxes() const
    {
        // Leaves out the file dialog entries, so the list holds only the boxes the run showed
        // (success, error, file error).
        QList<test::ScriptedPrompts::Shown> out;
        for (const auto &s : f.prompts.shown)
            if (s.type == test::ScriptedPrompts::Shown::Message)
                out << s;
        return out;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &s : boxes())
            out << s.text;
        return out;
    }
    // Only the retry statuses, in order. Because consecutive duplicates are dropped, each try
    // shows up once.
    QStringList repeats() const { return statuses.filter(QStringLiteral("Repeating read page")); }

    DeviceFixture f;
    // Overwritten by each run(), so after two runs it holds the second one.
    ReadDataResult result; // of the last run
    QStringList statuses;
    QList<bool> mainEnabled;
    QList<bool> windowShown;
    // Called from the progress callback set in the constructor. It may stop the run or look at
    // link and file state part-way through.
    std::function<void(const ReadDataProgress &)> onProgress;
};

// Compared with the title of the last prompt shown, which is the result box after a successful
// run.
const char *const kSuccessTitle = "Success!";
// The box text of a failed read, which is also shown in batch mode (batchRunShowsErrors).
const QString kErrorText = QStringLiteral("Error Reading Data.\r\n\r\nTry again with different settings.");

} // namespace

// Each test builds its own Download, and so its own logger and connection. The temporary folder is
// shared by all tests, so file names have to differ wherever a test writes more than one file.
class TestReadDataLogger : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Files live in the temporary folder, which is removed when the test object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The same download with nothing going wrong: what every fault must still give.
    QByteArray reference(const emu::LoggerConfig &config, const QString &name)
    {
        // A fresh, fault-free logger with the same configuration. Its records are the same as the
        // faulty run's, so the two files must be equal byte for byte.
        Download d(config);
        d.usedPagesOnly();
        const QString p = path(QStringLiteral("reference-") + name);
        // The result is not checked. If this run fails, the reference is whatever file it left, or
        // empty, and the comparison in the caller fails instead.
        d.run(p);
        return readFile(p);
    }

private slots:
    // Every path() would be meaningless without the temporary folder, so the whole suite stops
    // here if it could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The file equals trovikctl convert of the same records: one decoder, two roads.
    void wholeMemory_data()
    {
        QTest::addColumn<int>("sw");
        QTest::newRow("6.2: 23-byte records, 11 per page") << 62;
        QTest::newRow("3.5: 19-byte records, 13 per page") << 35;
    }
    void wholeMemory()
    {
        QFETCH(int, sw);
        // One folder per software version, holding data.* from the download and convert/data.*
        // from trovikctl for the same records.
        const QString dir = path(QStringLiteral("whole%1/").arg(sw));
        QDir().mkpath(dir + "convert");
        for (const char *ext : {"bin", "csv", "txt", "gpx"}) {
            // A new connection and logger for each format, so each file comes from its own
            // complete download of identical records.
            Download d(logger(sw));
            d.usedPagesOnly();
            d.prefs().select("Opt_Data", 0); // a byte dump holds no status records
            const QString file = dir + "data." + ext;
            QVERIFY(d.run(file));
            const emu::VirtualLogger &l = *d.f.logger;
            // Counted over every record the logger holds, because the datapoint count includes all
            // non-empty records.
            const int count = nonEmptyRecords(l, 0, l.data().recordCount());
            // Setup starts with the data checks on: they count what they flag, in every format.
            QVERIFY(d.result.checks == DataCheckSettings());
            QCOMPARE(d.messages(), QStringList{completed(count, d.result)});
            QVERIFY(d.messages().value(0).contains(QStringLiteral("\r\n\r\nFlagged fixes (kept in the file): %1\r\nFewer than 4 satellites: ")
                                                       .arg(d.result.checkCounts.flagged)));
            QCOMPARE(d.f.prompts.shown.last().title, QString(kSuccessTitle));
            QCOMPARE(d.f.prompts.shown.last().icon, Prompts::Icon::Information);
            QCOMPARE(d.result.datapoint_count, count);
            QCOMPARE(d.result.fileName, QDir::toNativeSeparators(file));
            if (QByteArray(ext) == "bin") {
                // Only the byte dump can be compared record by record with the logger's memory.
                // The other formats are checked against the converted files below.
                QCOMPARE(readFile(file), binLines(l, 0, l.data().recordCount()));
                // The counts are those of the same records as a track.
                Track t;
                QString error;
                // The two bits of block A byte 11 are the same flags the convert step below passes
                // as options. The records are read back from the dump with them, and the checks
                // run again on the loaded track.
                QVERIFY2(Track::load(file, d.f.ctx.logger.image.image_a[11] & 0x10, d.f.ctx.logger.image.image_a[11] & 0x08,
                                     t, error), qPrintable(error));
                // The default check settings, the same ones the run was shown to use, so any
                // difference in counts comes from the decoding and not from the settings.
                t.applyChecks(DataCheckSettings());
                QCOMPARE(d.result.checkCounts.perRule, t.checkCounts.perRule);
                QCOMPARE(d.result.checkCounts.flagged, t.checkCounts.flagged);
            }
        }
        for (const char *ext : {"csv", "txt", "gpx"}) {
            // Converts the downloaded byte dump with the command line tool. The layout is chosen
            // by software version, matching the record lengths of the two rows.
            QStringList args{"convert", dir + "data.bin", dir + "convert/data." + ext, "--name", "Trovik Demo",
                             "--positions-only", "--layout", sw >= 60 ? "long" : "short"};
            if (sw < 60)
                args << "--temperature-logged" << "--speed-logged"; // block A byte 11 = 0x18
            QProcess p;
            p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), args);
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            const QByteArray downloaded = readFile(dir + "data." + ext);
            // Guards against two equally empty or truncated files comparing equal: the download
            // must hold more than 50 lines.
            QVERIFY(downloaded.count("\r\n") > 50);
            QCOMPARE(downloaded, readFile(dir + "convert/data." + ext));
        }
        // Only the downloaded GPX is validated. The converted one is byte-identical to it, so it
        // passes as well.
        TROVIK_VERIFY_GPX(dir + "data.gpx");
    }

    void pageReplyMissingARecord()
    {
        // Software 6.2 gives 11 records per page, so each page has record indices 0 to A in hex.
        emu::LoggerConfig c = logger(62);
        const QByteArray good = reference(c, "short-page.csv");
        // Page 3's page reply comes back missing a record. The reference was taken before this was
        // set, so it has no fault.
        c.shortPages = {3};
        Download d(c);
        d.usedPagesOnly();
        QVERIFY(d.run(path("short-page.csv")));
        QCOMPARE(d.statuses.count(QStringLiteral("Page Read Error")), 1);
        // The error has to come while page 3 is being read, so it is the status just before it.
        QCOMPARE(d.statuses.at(d.statuses.indexOf("Page Read Error") - 1), QString("Reading page 3"));
        // A page that needed a retry is read twice: the page again (short
        // again), then every record once more, each agreeing with the first.
        QCOMPARE(d.requests("XB0003\r\n"), 2);
        // Every record request is one of page 3's: 11 records asked twice, and no other record
        // requests at all.
        QCOMPARE(d.requests("XR"), 2 * 11);
        QCOMPARE(d.requests("XR0003"), 2 * 11);
        for (int r = 0; r < 11; ++r)
            QCOMPARE(d.requests("XR0003" + QByteArray::number(r, 16).toUpper() + "\r\n"), 2);
        QVERIFY(d.repeats().isEmpty());
        QCOMPARE(readFile(path("short-page.csv")), good);
    }

    void pageReplyMissingOneOf13()
    {
        // Page 2 is short here. With 13 records per page that gives 26 record requests, all of
        // them for page 2.
        emu::LoggerConfig c = logger(39); // 3.9: page mode with 13 short records
        const QByteArray good = reference(c, "short-page-13.bin");
        c.shortPages = {2};
        Download d(c);
        d.usedPagesOnly();
        QVERIFY(d.run(path("short-page-13.bin")));
        QCOMPARE(d.statuses.count(QStringLiteral("Page Read Error")), 1);
        QCOMPARE(d.requests("XR"), 2 * 13);
        QCOMPARE(d.requests("XR0002"), 2 * 13);
        QCOMPARE(readFile(path("short-page-13.bin")), good);
    }

    // A record whose check byte is wrong for its first K transmissions.
    void wrongCheckByte_data()
    {
        QTest::addColumn<bool>("pageMode");
        QTest::addColumn<int>("times");
        QTest::addColumn<QStringList>("tries");
        QTest::addColumn<bool>("ok");
        const QString t = QStringLiteral("Repeating read page 2 - try %1");
        QTest::newRow("records: wrong three times") << false << 3 << QStringList{t.arg(1), t.arg(2), t.arg(3)} << true;
        QTest::newRow("records: wrong four times") << false << 4
                                                   << QStringList{t.arg(1), t.arg(2), t.arg(3), t.arg(4)} << false;
        QTest::newRow("pages: the page falls back") << true << 1 << QStringList{} << true;
        QTest::newRow("pages: then three records") << true << 4 << QStringList{t.arg(1), t.arg(2), t.arg(3)} << true;
    }
    void wrongCheckByte()
    {
        QFETCH(bool, pageMode);
        QFETCH(int, times);
        QFETCH(QStringList, tries);
        QFETCH(bool, ok);
        emu::LoggerConfig c = logger(35); // 3.5: check bytes, 13 records per page
        const QString name = QStringLiteral("check-%1-%2.bin").arg(pageMode).arg(times);
        const QByteArray good = reference(c, name);
        // Record 30 is page 2 (13 records per page), record 4, so it is asked as "XR0002" plus
        // "4", the command "XR00024".
        const int bad = 2 * 13 + 4;
        // The logger sends a wrong check byte for this record the first `times` times it sends it.
        c.badCheckRecords.insert(bad, times);
        Download d(c);
        d.usedPagesOnly();
        // 3.5 reads record by record; page mode only on request.
        QCOMPARE(d.prefs().checked("Check_No_Pageread"), true);
        if (pageMode) {
            d.f.ctx.logger.page_read_mode = true;
            d.prefs().setChecked("Check_No_Pageread", false);
        }
        QCOMPARE(d.run(path(name)), ok);
        // Each wrong reply of the record gives one "Repeating read page 2 - try n" status. With
        // four wrong replies there is no fifth try, so the read fails.
        QCOMPARE(d.repeats(), tries);
        // Then the page is confirmed: by a second page reply, or record by
        // record, which asks for the bad record once more.
        QCOMPARE(d.requests("XR00024\r\n"), qMin(times, 4) + (ok ? 1 : 0) - (pageMode ? 1 : 0) + (ok && !pageMode ? 1 : 0));
        const emu::VirtualLogger &l = *d.f.logger;
        if (ok) {
            QCOMPARE(readFile(path(name)), good);
            QCOMPARE(d.f.prompts.shown.last().title, QString(kSuccessTitle));
            return;
        }
        QCOMPARE(d.statuses.last(), QString("Error reading data"));
        QCOMPARE(d.messages(), QStringList{kErrorText});
        QCOMPARE(d.f.prompts.shown.last().title, QString("Error!"));
        QCOMPARE(d.f.prompts.shown.last().icon, Prompts::Icon::Information);
        QVERIFY(d.f.logText().contains("Error reading data to file\r\n"));
        // After the failure nothing of page 3 is asked for: the read stops at the bad record.
        QVERIFY(!d.f.written.contains("XR0003"));
        // The records read before are in the file, which is complete.
        QCOMPARE(readFile(path(name)), binLines(l, 0, bad));
        QCOMPARE(d.result.datapoint_count, nonEmptyRecords(l, 0, bad));
    }

    void erasedMemory_data()
    {
        QTest::addColumn<int>("positions");
        QTest::addColumn<bool>("usedOnly");
        QTest::newRow("nothing recorded") << 0 << false;
        QTest::newRow("some records") << 200 << false;
        QTest::newRow("used pages only") << 200 << true;
    }
    void erasedMemory()
    {
        QFETCH(int, positions);
        QFETCH(bool, usedOnly);
        Download d(logger(62, positions));
        d.prefs().setChecked("Check_usemem", usedOnly);
        QVERIFY(d.run(path("erased.txt")));
        const emu::VirtualLogger &l = *d.f.logger;
        // Every record of the logger is read, so the datapoint count matches the logger's record
        // count even with 0 positions.
        const int records = l.data().recordCount();
        QCOMPARE(d.result.datapoint_count, records);
        // Pages go on until 1665 empty records in a row have been seen.
        const int pages = usedOnly ? l.data().usedPages() + 1 : (1665 + records + 10) / 11;
        QCOMPARE(d.requests("XB"), pages);
        // The last page asked for is pages - 1, and the next page is never asked for, so the count
        // above is exact and not just a total.
        QCOMPARE(d.requests("XB" + hexAddress(pages - 1).toLatin1() + "\r\n"), 1);
        QCOMPARE(d.requests("XB" + hexAddress(pages).toLatin1() + "\r\n"), 0);
        // No records at all still gives a file with just the TXT header line.
        if (positions == 0) // the header alone
            QCOMPARE(readFile(path("erased.txt")),
                     QByteArray("Date, Time, Latitude, Longitude, Altitude, Satellites, HDOP, PDOP, "
                                "Temperature [C], Speed [km/h], TTFF, SNR AVG, SNR MAX\r\n"));
    }

    void stopDuringPage10()
    {
        Download d(logger(35, 400));
        // Stopping while page 10 is reported lets that page finish, then the run ends before page
        // 11.
        d.onProgress = [&d](const ReadDataProgress &p) {
            if (p.status == QLatin1String("Reading page 10"))
                set_stop(d.f.ctx);
        };
        const QString gpx = path("stopped.gpx");
        QVERIFY(d.run(gpx));
        // Pages 0 to 10 with 13 records each, so 143 record requests. Page 11 (hex B) is never
        // asked for.
        QCOMPARE(d.requests("XR"), 11 * 13);
        QVERIFY(!d.f.written.contains("XR000B"));
        QVERIFY(d.result.stopped);
        const emu::VirtualLogger &l = *d.f.logger;
        const int count = nonEmptyRecords(l, 0, 11 * 13);
        // The count and "Completed!" stay; one more line says the file is not
        // the whole memory, before what the data checks flagged.
        const QString whole = completed(count, d.result);
        const QString head = QStringLiteral("Completed!\r\n\r\nNumber of datapoints read: %1").arg(count);
        QCOMPARE(d.messages(), QStringList{head + QStringLiteral("\r\n\r\nThe read was stopped before the end of "
                                                                 "the memory: later records are not in the file.")
                                           + whole.mid(head.size())});
        const QString log = d.f.logText();
        QVERIFY2(log.endsWith(QStringLiteral(": Read data to file stopped by the user: %1 datapoints read\r\n").arg(count)),
                 qPrintable(log));
        // A stopped run logs the stop line instead of the completion line.
        QVERIFY(!log.contains("Read data to file completed"));
        const QByteArray file = readFile(gpx);
        // The GPX is closed properly even though the read stopped, and has one track point per
        // record that the byte dump would hold.
        QVERIFY(file.endsWith("</trkseg>\r\n</trk>\r\n</gpx>\r\n"));
        QCOMPARE(int(file.count("<trkpt ")), int(binLines(l, 0, 11 * 13).count("\r\n")));
        TROVIK_VERIFY_GPX(gpx);
    }

    void formatByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("start");
        // The format comes from the extension regardless of case. An unknown extension or no
        // extension falls back to CSV.
        QTest::newRow("upper-case BIN") << "DATA.BIN" << "BIN" << QByteArray("149 4 7 0 0 ");
        QTest::newRow("unknown extension") << "data.log" << "CSV" << QByteArray("Name:Trovik Demo\r\n");
        QTest::newRow("no extension") << "data" << "CSV" << QByteArray("Name:Trovik Demo\r\n");
        QTest::newRow("mixed-case gpx") << "data.Gpx" << "GPX" << QByteArray("<?xml version=\"1.0\"?>\r\n");
        QTest::newRow("txt") << "data.txt" << "TXT" << QByteArray("Date, Time, Latitude");
    }
    void formatByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QByteArray, start);
        Download d(logger(62, 30));
        d.usedPagesOnly();
        QVERIFY(d.run(path(name)));
        // No Read Data form is set up in the fixture, so the first run must work without one and
        // must not create one.
        QCOMPARE(d.f.ctx.readDataForm, nullptr);
        QVERIFY2(readFile(path(name)).startsWith(start), readFile(path(name)).left(60).constData());
        ControlModel form(QStringLiteral("Form_ReadData"));
        defineReadDataControls(form);
        // With a form attached, the second run fills in its format, file name and datapoint
        // fields.
        d.f.ctx.readDataForm = &form;
        QVERIFY(d.run(path(name)));
        QCOMPARE(form.text("Text_Format"), shown);
        // The form shows at most the last 80 characters of the native path.
        QCOMPARE(form.text("Text_Filename"), QDir::toNativeSeparators(path(name)).right(80));
        QCOMPARE(form.text("Text_Datapoints"), QString::number(d.result.datapoint_count));
    }

    void softwareWithoutCheckByte()
    {
        Download d(logger(23, 60));
        d.usedPagesOnly();
        QVERIFY(d.run(path("sw23.bin")));
        // Software 2.3 gets no page requests. It is read record by record, with more than one
        // page's worth of record requests.
        QCOMPARE(d.requests("XB"), 0);
        QVERIFY(d.requests("XR") > 13);
        const emu::VirtualLogger &l = *d.f.logger;
        QCOMPARE(readFile(path("sw23.bin")), binLines(l, 0, l.data().recordCount()));
        QVERIFY(d.repeats().isEmpty());
    }

    void speedChange_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("pageLine");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("unconfirmed");
        // The speed choice index and the command it sends. The last two rows ask for the highest
        // speed, but the line stays at 9600 for the pages.
        QTest::newRow("38400") << 0 << QByteArray("BDHI") << "38400,N,8,1" << false << false;
        QTest::newRow("57600") << 1 << QByteArray("BDH2") << "57600,N,8,1" << false << false;
        QTest::newRow("115200") << 2 << QByteArray("BDH3") << "115200,N,8,1" << false << false;
        QTest::newRow("BDOK never confirmed") << 2 << QByteArray("BDH3") << "9600,N,8,1" << false << true;
        QTest::newRow("speed change refused") << 2 << QByteArray("BDH3") << "9600,N,8,1" << true << false;
    }
    void speedChange()
    {
        QFETCH(int, speed);
        QFETCH(QByteArray, command);
        QFETCH(QString, pageLine);
        QFETCH(bool, refuse);
        QFETCH(bool, unconfirmed);
        emu::LoggerConfig c = logger(62, 60);
        const QByteArray good = reference(c, "speed.csv");
        c.refuseSpeedChange = refuse;
        c.ignoreSpeedConfirm = unconfirmed;
        Download d(c);
        d.usedPagesOnly();
        d.prefs().select("Speed", speed);
        QString lineDuringPages;
        int loggerBaud = 0;
        d.onProgress = [&](const ReadDataProgress &p) {
            if (p.status == QLatin1String("Reading page 0")) {
                // Sampled while the first page is read: the line speed on this side and the one
                // the logger uses.
                lineDuringPages = d.f.link->transport()->lineSettings();
                loggerBaud = d.f.logger->deviceBaud();
            }
        };
        QVERIFY(d.run(path("speed.csv")));
        const bool raised = !refuse && !unconfirmed;
        // Status 0 is "Waiting". The next two report the attempt and its outcome.
        QCOMPARE(d.statuses.mid(1, 2),
                 (QStringList{"Attempting to increase transfer speed",
                              raised ? "Speed increased successfully" : "Speed increase failed"}));
        // BDOK follows the speed command even when the logger refuses or never confirms.
        QVERIFY(d.f.written.startsWith(command + "\r\nBDOK\r\n"));
        QCOMPARE(lineDuringPages, pageLine);
        QCOMPARE(QString::number(loggerBaud) + ",N,8,1", pageLine);
        // The run always ends with BDLO, and the line is back at 9600, whether or not the speed
        // was raised.
        QVERIFY(d.f.written.endsWith("BDLO\r\n"));
        QCOMPARE(d.f.link->transport()->lineSettings(), QString("9600,N,8,1"));
        QCOMPARE(readFile(path("speed.csv")), good);
    }

    void keepSpeed()
    {
        Download d(logger(62, 20));
        d.usedPagesOnly();
        ReadDataOptions options = readDataOptions(*d.f.prefs);
        // With keepSpeed the run starts straight with the first page request and no speed change.
        options.keepSpeed = true;
        QVERIFY(d.run(path("keep.csv"), options));
        QVERIFY(!d.f.written.contains("BDH"));
        QVERIFY(!d.f.written.contains("BDOK"));
        QVERIFY(d.f.written.startsWith("XB0000\r\n"));
    }

    // Options handed to the run rather than read from the Setup window: the
    // file is the one the window writes when Setup itself says so, and the
    // Setup values stay as they were.
    void optionsOverTheSetupWindow_data()
    {
        QTest::addColumn<int>("setup"); // Opt_Sepa and Opt_Date in the Setup window
        QTest::addColumn<int>("asked"); // the same in the options
        QTest::newRow("semicolon and yy-mm-dd asked, Setup comma and mm/dd/yy") << 0 << 1;
        QTest::newRow("comma and mm/dd/yy asked, Setup semicolon and yy-mm-dd") << 1 << 0;
    }
    void optionsOverTheSetupWindow()
    {
        QFETCH(int, setup);
        QFETCH(int, asked);
        const QString tag = QString::number(asked);
        Download window(logger(62, 20));
        window.usedPagesOnly();
        // The first download sets Setup itself to the asked values. Its file is the expected
        // output for the options-only run below.
        window.prefs().select("Opt_Sepa", asked);
        window.prefs().select("Opt_Date", asked);
        QVERIFY(window.run(path("setup-" + tag + ".txt")));
        const QByteArray expected = readFile(path("setup-" + tag + ".txt"));
        // Both the separator and the date form are checked, so a file using the wrong one of
        // either cannot pass.
        QVERIFY(expected.contains(asked ? "; " : ", "));
        QVERIFY(!expected.contains(asked ? ", " : "; "));
        const QRegularExpression date(asked ? R"(\n\d{2,4}-\d\d-\d\d; )" : R"(\n\d\d/\d\d/\d{2,4}, )");
        QVERIFY2(date.match(QString::fromLatin1(expected)).hasMatch(), expected.left(200).constData());

        Download d(logger(62, 20));
        d.usedPagesOnly();
        d.prefs().select("Opt_Sepa", setup);
        d.prefs().select("Opt_Date", setup);
        // Taken after the Setup changes. The options run must leave this text and both selections
        // as they are.
        const QByteArray setupBefore = d.f.prefs->setupText();
        ReadDataOptions options = readDataOptions(*d.f.prefs);
        options.separator = asked ? ';' : ',';
        ExportOptions exportOptions = exportOptionsFrom(*d.f.prefs);
        exportOptions.semicolon = asked == 1;
        exportOptions.dateYmd = asked == 1;
        // The separator and the export options are set apart, and both must match the asked values
        // for the file to match.
        options.exportOptions = RecordExporter::fixedOptions(exportOptions);
        const QString file = path("options-" + tag + ".txt");
        QVERIFY(d.run(file, options));
        QCOMPARE(readFile(file), expected);
        QCOMPARE(d.result.fileName, QDir::toNativeSeparators(file));
        // No dialog: the one box is the result.
        QCOMPARE(d.f.prompts.shown.size(), 1);
        QCOMPARE(d.f.prompts.shown.first().type, test::ScriptedPrompts::Shown::Message);
        QCOMPARE(d.f.prefs->setupText(), setupBefore);
        QCOMPARE(d.prefs().selected("Opt_Sepa"), setup);
        QCOMPARE(d.prefs().selected("Opt_Date"), setup);
    }

    void dialog()
    {
        Download d(logger(62, 20));
        d.prefs().setChecked("Check_Addname", true);
        // The empty path cancels the dialog, so the run reports failure without sending anything.
        QVERIFY(!d.run(QString())); // cancelled
        QCOMPARE(d.f.prompts.shown.size(), 1);
        const Prompts::FileRequest &r = d.f.prompts.shown.first().request;
        QCOMPARE(d.f.prompts.shown.first().type, test::ScriptedPrompts::Shown::SaveFile);
        QCOMPARE(r.title, QString("Select Name and Format to save GPS Data"));
        // The suggested name is the serial, the name and the date from the fixed clock. The name
        // part is there because Check_Addname is on.
        QCOMPARE(r.initialName, QString("4711_Trovik Demo_161207"));
        QCOMPARE(r.initialFolder, d.f.ctx.appFolder);
        // Further formats may follow the four.
        QVERIFY(r.filter.startsWith("CSV for Data Viewer (*.csv)|*.csv|Text Table with additional data (*.txt)|*.txt|"
                                    "GPX Format (*.gpx)|*.gpx|Compressed Binary Format (*.bin)|*.bin"));
        QCOMPARE(r.defaultExtension, QString("csv"));
        QVERIFY(r.overwritePrompt);
        // Nothing sent, nothing shown, the window usable again.
        QVERIFY(d.f.written.isEmpty());
        QVERIFY(d.windowShown.isEmpty());
        // The main window is disabled for the dialog and enabled again after the cancel. Nothing
        // else happens to it.
        QCOMPARE(d.mainEnabled, (QList<bool>{false, true}));
        QVERIFY(!d.f.logText().contains("Read data"));
    }

    void windowAndLog()
    {
        Download d(logger(62, 20));
        d.usedPagesOnly();
        bool timerDuring = true;
        bool idleDuring = true;
        d.onProgress = [&](const ReadDataProgress &p) {
            if (p.status == QLatin1String("Reading page 1")) {
                // Both the idle timer and idle polling are off during the pages and back on after
                // the run.
                timerDuring = d.f.link->idleTimerActive();
                idleDuring = d.f.link->idle_poll;
            }
        };
        const QString file = path("log.csv");
        QVERIFY(d.run(file));
        QVERIFY(!timerDuring);
        QVERIFY(!idleDuring);
        QVERIFY(d.f.link->idleTimerActive());
        QVERIFY(d.f.link->idle_poll);
        // The Read Data window is shown and then hidden once, and the main window is disabled and
        // enabled once.
        QCOMPARE(d.windowShown, (QList<bool>{true, false}));
        QCOMPARE(d.mainEnabled, (QList<bool>{false, true}));
        QCOMPARE(d.statuses.first(), QString("Waiting"));
        const QString log = d.f.logText();
        const QString native = QDir::toNativeSeparators(file);
        QVERIFY2(log.contains(": Read data of 4711\r\n"), qPrintable(log));
        QVERIFY(log.contains(": Read data to file: " + native + "\r\n"));
        QVERIFY(log.endsWith(": Read data to file completed\r\n"));
    }

    // "Show Track" is offered only where the shell can show a track; chosen,
    // the records read are handed over with where they went.
    void showTrackOffer_data()
    {
        QTest::addColumn<bool>("canShow");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("no track window") << false << true;
        QTest::newRow("offered, chosen") << true << true;
        QTest::newRow("offered, declined") << true << false;
    }
    void showTrackOffer()
    {
        QFETCH(bool, canShow);
        QFETCH(bool, chosen);
        Download d(logger(62, 20));
        d.usedPagesOnly();
        QList<Track> shown;
        // Without a track handler in the shell the success box offers no choice, so the queued
        // choice is left unused.
        if (canShow)
            d.f.shell.onShowTrack = [&](Track track) { shown << std::move(track); };
        d.f.prompts.choices.enqueue(chosen);
        const QString file = path("offer.csv");
        QVERIFY(d.run(file));
        QCOMPARE(d.boxes().last().choice, canShow ? QString("Show Track") : QString());
        QCOMPARE(shown.size(), canShow && chosen ? 1 : 0);
        if (!shown.isEmpty()) {
            // The handed-over track holds as many records as the datapoints counted, and carries
            // the file path and the serial.
            QCOMPARE(shown[0].recordCount(), int(d.result.datapoint_count));
            QCOMPARE(shown[0].source, QDir::toNativeSeparators(file));
            QCOMPARE(shown[0].serial, QString("4711"));
        }
    }

    void accelerationQuestion_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("pages");
        QTest::newRow("6.2, yes: pages") << 62 << true << true << true;
        QTest::newRow("6.2, no: records") << 62 << true << false << false;
        QTest::newRow("3.6: records, no question") << 36 << false << true << false;
    }
    void accelerationQuestion()
    {
        QFETCH(int, sw);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QFETCH(bool, pages);
        Download d(logger(sw, 20));
        d.usedPagesOnly();
        // Page reads are off in Setup. Software 6.2 then asks whether to turn them on for this
        // run, and the answer decides between page and record requests.
        d.prefs().setChecked("Check_No_Pageread", true);
        d.f.prompts.answers.enqueue(yes);
        QVERIFY(d.run(path("question.csv")));
        const bool wasAsked = !d.f.prompts.shown.isEmpty() && d.f.prompts.shown.first().type == test::ScriptedPrompts::Shown::Question;
        QCOMPARE(wasAsked, asked);
        if (asked) {
            QCOMPARE(d.f.prompts.shown.first().title, QString("Data Read Acceleration"));
            QCOMPARE(d.f.prompts.shown.first().text,
                     QString("Currently slow data read mode is set (Setup -> Page Read command disabled), but device "
                             "SW supports faster mode. Turn fast read mode on?"));
        }
        QCOMPARE(d.requests("XB") > 0, pages);
        QCOMPARE(d.requests("XR") > 0, !pages);
        // Answering yes uses page reads for this run only. The Setup option stays checked.
        QVERIFY(d.prefs().checked("Check_No_Pageread")); // the option itself stays
    }

    void batchRun_data()
    {
        QTest::addColumn<bool>("folderSet");
        QTest::newRow("after Set Folder") << true;
        QTest::newRow("before Set Folder") << false;
    }
    void batchRun()
    {
        QFETCH(bool, folderSet);
        Download d(logger(62, 20));
        d.usedPagesOnly();
        d.prefs().setChecked("Check_Addname", true);
        // In a running batch Read Data shows no dialog and no success box, and builds the file
        // name itself.
        d.f.ctx.batch_state = BatchState::Running;
        const QString folder = QDir::toNativeSeparators(path("batch")) + QDir::separator();
        QDir().mkpath(folder);
        if (folderSet) {
            d.f.ctx.batchOptions.folder = folder;
            d.f.ctx.batchOptions.suffix = QStringLiteral(".txt");
        }
        d.result = But_ReadData_Click(d.f.ctx);
        QVERIFY(d.result.ok);
        QVERIFY(d.f.prompts.shown.isEmpty()); // no dialog, no success box
        // With a folder set, the name goes there with the batch suffix. Without one, the
        // application folder and the CSV extension are used.
        const QString expected = folderSet ? folder + "4711_Trovik Demo_161207.txt"
                                           : QDir::toNativeSeparators(d.f.ctx.appFolder) + "4711_Trovik Demo_161207.csv";
        QCOMPARE(d.result.fileName, expected);
        QVERIFY(d.result.fileWritten);
        // The start of the file tells TXT from CSV, so the suffix really decides the format.
        QVERIFY(readFile(expected).startsWith(folderSet ? "Date, Time" : "Name:Trovik Demo"));
    }

    void batchRunShowsErrors()
    {
        emu::LoggerConfig c = logger(62, 20);
        // Record 3 stays wrong for 100 sends, more than any number of retries, so the read fails.
        c.badCheckRecords.insert(3, 100);
        Download d(c);
        d.f.ctx.batch_state = BatchState::Running;
        d.f.ctx.batchOptions.folder = QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
        d.f.ctx.batchOptions.suffix = QStringLiteral(".csv");
        const ReadDataResult read = But_ReadData_Click(d.f.ctx);
        QVERIFY(!read.ok);
        QCOMPARE(d.messages(), QStringList{kErrorText});
    }

    void fileCannotBeWritten()
    {
        Download d(logger(62, 20));
        // The folder does not exist, so the file cannot be created. The run fails before any page
        // is read.
        QVERIFY(!d.run(path("no-such-folder/data.csv")));
        QCOMPARE(d.messages(), (QStringList{"File error occured", kErrorText}));
        QCOMPARE(d.boxes().first().title, QString()); // the application's title
        QVERIFY(!d.f.written.contains("XB"));
        // The speed is still raised and lowered around the failed file step.
        QVERIFY(d.f.written.endsWith("BDOK\r\nBDLO\r\n"));
        QVERIFY(!d.f.logText().contains("completed"));
        QVERIFY(!d.result.fileWritten);
        // The run must not create the missing folder.
        QVERIFY(!QFile::exists(path("no-such-folder")));
    }

    // The file of the chosen name is replaced only when the run ends.
    void existingFileStaysUntilTheEnd_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("download completes") << false;
        QTest::newRow("download fails") << true;
    }
    void existingFileStaysUntilTheEnd()
    {
        QFETCH(bool, fails);
        emu::LoggerConfig c = logger(62, 200);
        // Record 90, that is page 8 record 2, always fails, so the failing row stops after pages 0
        // to 7.
        if (fails)
            c.badCheckRecords.insert(11 * 8 + 2, 100);
        Download d(c);
        d.usedPagesOnly();
        const QString file = path("existing.csv");
        writeFile(file, "an older download\r\n");
        QByteArray during;
        d.onProgress = [&](const ReadDataProgress &p) {
            if (p.status == QLatin1String("Reading page 5"))
                during = readFile(file);
        };
        QCOMPARE(d.run(file), !fails);
        QCOMPARE(during, QByteArray("an older download\r\n"));
        // At the end the file holds what was read, as the window always did.
        const QByteArray now = readFile(file);
        QVERIFY(now.startsWith("Name:Trovik Demo\r\n"));
        // Even the failed run replaces the file, with more than 86 lines holding the pages read
        // before the bad record.
        QCOMPARE(int(now.count("\r\n")) > 6 + 80, true);
        // Only the target file remains, hidden files included, so no other file starting with that
        // name is left behind.
        QCOMPARE(QDir(m_dir.path()).entryList({"existing.csv*"}, QDir::Files | QDir::Hidden), QStringList{"existing.csv"});
    }
};

// Runs the tests without a GUI application object, because the shell is scripted.
QTEST_GUILESS_MAIN(TestReadDataLogger)
#include "tst_readdata_logger.moc"
