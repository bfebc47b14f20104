// "Track View": opened from --open, from "View Track" and with a track in
// hand; plan, charts, summary and table agree on one cursor; the plan zooms
// and pans; "Export..." writes every format; bad files are said so.
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"

#include "operations/programpace.h"
#include "datamemory.h"
#include "operations/preferences.h"
#include "demo/transportfactory.h"
#include "retrieval/exportformats.h"
#include "track/trackfile.h"
#include "track/tracksummary.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/trackchart.h"
#include "ui/trackplanview.h"
#include "ui/trackview.h"
#include "ui/trackviewer.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

using namespace trovik;

namespace {

// The virtual logger's recorded track (the demo logger: software 6.2, long
// records, 600 positions with device events), as the BIN export writes it.
QString virtualLoggerDump()
{
    // Each call rebuilds the memory from a default LoggerConfig and rewrites virtual-logger.bin in
    // the test output folder, so each test that uses the dump reads a file it has just written.
    const emu::LoggerConfig config;
    const emu::DataMemory memory(config, 0);
    QByteArray text;
    for (int i = 0; i < memory.recordCount(); ++i) {
        const QByteArray r = memory.record(i);
        QByteArrayList values;
        // The quint8 cast prints each byte as a number from 0 to 255. A plain char can be signed,
        // so a byte of 200 would otherwise print as -56.
        for (char c : r)
            values << QByteArray::number(quint8(c));
        // Each record goes on its own line, with its numbers joined by single spaces and the line
        // ended by CRLF. This is the byte-dump layout that Track::load and the View Track reader
        // accept in the tests below.
        text += values.join(' ') + "\r\n";
    }
    const QString path = test::testOutputDir() + "/virtual-logger.bin";
    QFile f(path);
    // On a failed open the path comes back empty. Callers check it with QVERIFY(!dump.isEmpty()),
    // or let Track::load fail on it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

// Writes fixture text under the given name in the test output folder, truncating any earlier file.
// It returns the path, or an empty string when the file cannot be opened.
QString writeText(const QString &name, const QByteArray &text)
{
    const QString path = test::testOutputDir() + '/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

} // namespace

class TestTrackView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and every data row, so each row gets its own
    // test::freshAppFolder() call.
    void init() { test::freshAppFolder(); }
    // Puts the pace back to 1.0 after each test. showTrackAfterDownload sets 0.02, and a failing
    // check returns from that test before it could reset the pace itself.
    void cleanup() { setProgramPace(Pace(1.0)); }

    // After a download from the demo logger: "Show Track" beside the result
    // opens the records just read; OK leaves it at the message. The save
    // dialog offers KML and GeoJSON after the four formats.
    void showTrackAfterDownload_data()
    {
        // choose is queued as the answer to the result message: true picks Show Track and false
        // the plain OK.
        QTest::addColumn<bool>("choose");
        QTest::newRow("Show Track") << true;
        QTest::newRow("OK") << false;
    }
    void showTrackAfterDownload()
    {
        QFETCH(bool, choose);
        // A pace of 0.02 speeds up the demo logger's timing. The 120000 ms wait below still bounds
        // the whole read.
        setProgramPace(Pace(0.02));
        emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
        // 120 positions keep the download short, and the same count is checked against the opened
        // track's points.
        config.positions = 120;
        TransportFactory::setDemoConfig(config);
        test::ScriptedPrompts prompts;
        MainOptions options;
        options.demo = true;
        MainController c(&prompts, options);
        c.startup();
        test::press(c, "But_Connect");
        QVERIFY(c.context().logger.connected);
        prompts.clear();
        QTemporaryDir dir;
        const QString file = dir.filePath("trip.kml");
        // Queued answers are used in order: the file goes to the save dialog of Read Data and the
        // choice to the result message.
        prompts.files.enqueue({file, 0});
        prompts.choices.enqueue(choose);
        c.mainWindow()->button("But_ReadData")->click();
        // QTRY keeps processing events until the controller is no longer busy, and fails after two
        // minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!c.busy(), 120000);
        // The demo config is put back right after the read, so later tests that use the demo start
        // from its default rather than from 120 positions.
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());

        // Exactly two prompts appear, the save dialog and the result message, with no other
        // question between them.
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown[0].request.filter,
                 QString("CSV for Data Viewer (*.csv)|*.csv|Text Table with additional data (*.txt)|*.txt|"
                         "GPX Format (*.gpx)|*.gpx|Compressed Binary Format (*.bin)|*.bin|"
                         "KML for Google Earth (*.kml)|*.kml|GeoJSON for web maps and GIS (*.geojson)|*.geojson|"
                         "Movebank CSV (*.movebank.csv)|*.movebank.csv"));
        // csv stays the default extension even though the chosen name ends in .kml. The KML check
        // below shows that the name's ending decides what is written.
        QCOMPARE(prompts.shown[0].request.defaultExtension, QString("csv"));
        const auto &result = prompts.shown[1];
        // The expected message gives the count read, then the flagged-fix lines joined by CRLF,
        // the same line break the rest of the text uses.
        QCOMPARE(result.text, QString("Completed!\r\n\r\nNumber of datapoints read: %1\r\n\r\n%2")
                                  .arg(c.lastReadData().datapoint_count)
                                  .arg(flaggedFixesLines(c.lastReadData().checks, c.lastReadData().checkCounts)
                                           .join(QStringLiteral("\r\n"))));
        // Guards the comparison above: with no flagged checks, the second part of the message
        // would be empty and the comparison would prove less.
        QVERIFY(c.lastReadData().checks.any());
        QCOMPARE(result.title, QString("Success!"));
        // The value is Show Track in both rows, so this field holds the label of the extra button
        // rather than the answer given.
        QCOMPARE(result.choice, QString("Show Track"));
        QFile kml(file);
        QVERIFY(kml.open(QIODevice::ReadOnly));
        QVERIFY(kml.readAll().contains("<LineString>"));
        TrackView *w = c.trackViewer()->view();
        // With OK the viewer may never have built its window, so a null view also counts as not
        // shown.
        if (!choose) {
            QVERIFY(!w || !w->isVisible());
        } else {
            QVERIFY(w && w->isVisible());
            QCOMPARE(qint64(w->track().recordCount()), c.lastReadData().datapoint_count);
            QCOMPARE(int(w->track().points.size()), 120);
            // The source is compared with the chosen path in native separators.
            QCOMPARE(w->track().source, QDir::toNativeSeparators(file));
            QCOMPARE(w->track().deviceName, QString("Trovik Demo"));
        }
        // Pressing the same button again ends the connection made at the start.
        test::press(c, "But_Connect");
    }

    // --open FILE: the window shows the virtual logger's track, and looks right.
    void openedOnTheVirtualLoggerTrack()
    {
        // The dump holds 600 positions with device events and is opened through the --open option
        // before startup.
        const QString dump = virtualLoggerDump();
        QVERIFY(!dump.isEmpty());
        test::ScriptedPrompts prompts;
        MainOptions options;
        options.openFile = dump;
        MainController c(&prompts, options);
        // Times in the summary in the preferences' zone as well.
        c.preferences().model().setChecked(QStringLiteral("Check_Timezone"), true);
        c.preferences().model().setText(QStringLiteral("Text_Timezone"), QStringLiteral("2"));
        c.startup();
        // --open must open without any prompt. On failure, the prompt texts are printed.
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.texts().join('|')));
        TrackView *w = c.trackViewer()->view();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Track View"));
        QCOMPARE(int(w->track().points.size()), 600);
        QVERIFY(w->track().events.size() > 3);
        QVERIFY(w->summaryText().contains("Positions: 600"));
        QVERIFY2(w->summaryText().contains("First fix (UTC): 2024-05-04 07:00:00"), qPrintable(w->summaryText()));
        QVERIFY(w->summaryText().contains("First fix (UTC+2): 2024-05-04 09:00:00"));
        // The table has one row per record, device events included, so its row count matches
        // recordCount and not the number of points.
        QCOMPARE(w->table()->model()->rowCount(), w->track().recordCount());

        // One moment on every view: the charts' hover moves the plan's cursor.
        emit w->altitudeChart()->hovered(2.0); // two hours in
        // Two hours in lands on point 120. The plan, the other chart and the table must all follow
        // that one cursor.
        const int point = w->cursorPoint();
        QCOMPARE(point, 120);
        QCOMPARE(w->plan()->cursorPoint(), point);
        QCOMPARE(w->speedChart()->cursorX(), 2.0);
        // The current table row is the point's record index, which is not the point index because
        // device events are records too.
        QCOMPARE(w->table()->currentIndex().row(), w->track().points[size_t(point)].record);
        // The status line numbers the position as the table's "#" does.
        const QString number = w->table()->model()->index(w->table()->currentIndex().row(), 0).data().toString();
        QCOMPARE(number, QString::number(w->track().points[size_t(point)].record + 1));
        // Catches a status line that numbers points rather than records: device events recorded
        // earlier push the record number past point + 1.
        QVERIFY(number != QString::number(point + 1)); // device events stand before it
        // The label gives the fix time in UTC and then in the +2 zone, two hours later, so 09:00
        // becomes 11:00.
        QVERIFY2(w->cursorLabel()->text().startsWith("#" + number + ": 2024-05-04 09:00:00 UTC (2024-05-04 11:00:00 UTC+2)"),
                 qPrintable(w->cursorLabel()->text()));

        // A fixed size makes the saved screenshots and the column-width checks below depend on the
        // layout rather than on the default window size.
        w->resize(1180, 720);
        QApplication::processEvents();
        QVERIFY(w->grab().save(test::testOutputDir() + "/track-view.png"));
        // More than 100 drawn vertices shows that the plan painted the 600-point path at this
        // size.
        QVERIFY(w->plan()->lastVertexCount() > 100);
        auto *tabs = w->findChild<QTabWidget *>();
        // Switches to tab 1 so the table is laid out on screen before its widths are measured.
        tabs->setCurrentIndex(1);
        QApplication::processEvents();
        // The table shows the positions' columns whole, up to the longitude.
        QTableView *records = w->table();
        // Right edge of column 4, the longitude, in viewport coordinates. It must fit inside the
        // viewport without horizontal scrolling.
        const int lonRight = records->columnViewportPosition(4) + records->columnWidth(4);
        QVERIFY2(lonRight <= records->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(lonRight).arg(records->viewport()->width())));
        QVERIFY(w->grab().save(test::testOutputDir() + "/track-view-records.png"));
        // No column cuts its header or its values short.
        QTableView *table = w->table();
        for (int col = 0; col < table->model()->columnCount(); ++col) {
            QVERIFY2(table->columnWidth(col) >= table->horizontalHeader()->sectionSizeHint(col),
                     qPrintable(table->model()->headerData(col, Qt::Horizontal).toString()));
            // Only the first 60 rows of each column are measured, which bounds the number of
            // sizeHintForIndex calls.
            for (int row = 0; row < 60; ++row)
                QVERIFY2(table->columnWidth(col) >= table->sizeHintForIndex(table->model()->index(row, col)).width(),
                         qPrintable(table->model()->index(row, col).data().toString()));
        }

        // The charts' tooltip names the moment under the mouse, readable:
        // dark text on the tooltip's light ground.
        for (TrackChart *chart : {w->altitudeChart(), w->speedChart()}) {
            QToolTip::hideText();
            // The centre of the plot area, mapped from scene to view coordinates, is a point
            // inside the plotted range on either chart.
            const QPoint at = chart->mapFromScene(chart->chart()->plotArea().center());
            // A ToolTip help event sent directly makes the chart show its tooltip without waiting
            // for the hover delay.
            QHelpEvent help(QEvent::ToolTip, at, chart->viewport()->mapToGlobal(at));
            QApplication::sendEvent(chart->viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            // The shown text must equal what toolTipAt gives for the same point, and it must begin
            // with a record number after '#'.
            QCOMPARE(QToolTip::text(), chart->toolTipAt(at));
            QVERIFY2(QToolTip::text().startsWith("#"), qPrintable(QToolTip::text()));
            QWidget *tip = nullptr;
            // The tooltip window is found as the visible top-level widget that inherits QTipLabel,
            // the class Qt uses for tooltips.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel") && top->isVisible())
                    tip = top;
            QVERIFY(tip);
            const QImage image = tip->grab().toImage();
            // Sums the gray level of every pixel of the tooltip. The mean must be above 160 of
            // 255, which means a light ground behind the text.
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qGray(image.pixel(x, y));
            QVERIFY2(sum / (image.width() * image.height()) > 160, "a dark tooltip");
            if (chart == w->altitudeChart())
                QVERIFY(image.save(test::testOutputDir() + "/track-view-tooltip.png"));
        }
        // Hides the last tooltip so it does not stay open into the next test.
        QToolTip::hideText();
    }

    // "View Track" opens every file this program writes, the reader chosen by
    // the content; a file that is none of them is said so, plainly.
    void viewTrackButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("points"); // -1: not opened
        QTest::addColumn<QString>("message");
        QTest::newRow("byte dump") << "ok.bin" << QByteArray("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n")
                                   << 1 << "";
        // This CSV is named .bin on purpose. It must still open with 2 points, which shows the
        // reader is chosen by content, not by the name's ending.
        QTest::newRow("a CSV export, named .bin")
            << "csv.bin"
            << QByteArray("Name:Trovik\r\n\r\n\r\n\r\n\r\n--------\r\nDate, Time, Latitude, Longitude, Altitude, "
                          "Satellites, HDOP, PDOP, Temperature [C], Speed [km/h], TTFF, SNR AVG, SNR MAX\r\n"
                          "03/07/2016, 10:15:00, 48.1383417, 11.5, 542, 7, 1.2, 2.1, 21, 18.52, 35, 38, 44\r\n"
                          "03/07/2016, 10:16:00, 48.1393417, 11.501, 544, 7, 1.2, 2.1, 21, 18.52, 35, 38, 44\r\n")
            << 2 << "";
        QTest::newRow("GPX") << "trip.gpx"
                             << QByteArray("<?xml version=\"1.0\"?>\r\n<gpx><trk><trkseg>\r\n<trkpt lat=\"48.1\" lon=\"11.5\">"
                                           "<ele>542</ele><time>2016-03-07T10:15:00Z</time></trkpt>\r\n"
                                           "</trkseg></trk></gpx>\r\n")
                             << 1 << "";
        // The literal is split after \x7f so the hex escape ends there; written as one literal,
        // the E and F that follow would be read as more hex digits. The explicit length 11 covers
        // exactly the three bytes plus "ELF junk".
        QTest::newRow("random bytes") << "random.bin" << QByteArray("\x01\xfe\x7f" "ELF junk", 11) << -1
                                      << "random.bin is none of the files this program writes (CSV, text table, GPX, "
                                         "KML, GeoJSON or byte dump).";
    }
    void viewTrackButton()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(int, points);
        QFETCH(QString, message);
        const QString path = writeText(name, text);
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        QPushButton *b = c.mainWindow()->button("But_ViewTrack");
        QVERIFY(b && b->isVisible() && b->isEnabled());
        QCOMPARE(b->text(), QString("View Track"));
        QCOMPARE(b->toolTip(), QString("Show a downloaded track"));
        // The queued path answers the open dialog of the next click.
        prompts.files.enqueue({path, 0});
        b->click();
        QCOMPARE(prompts.shown.first().type, test::ScriptedPrompts::Shown::OpenFile);
        QCOMPARE(prompts.shown.first().request.filter,
                 QString("Tracks (*.csv *.txt *.gpx *.bin *.kml *.geojson)|*.csv;*.txt;*.gpx;*.bin;*.kml;*.geojson|"
                         "All files (*)|*"));
        // A count of zero or more means the file opens with no prompt besides the open dialog.
        if (points >= 0) {
            QCOMPARE(prompts.shown.size(), 1);
            QVERIFY(c.trackViewer()->view()->isVisible());
            QCOMPARE(int(c.trackViewer()->view()->track().points.size()), points);
        } else {
            QCOMPARE(prompts.shown.size(), 2);
            QCOMPARE(prompts.shown[1].text, message);
            QCOMPARE(prompts.shown[1].icon, Prompts::Icon::Error);
            QVERIFY(!c.trackViewer()->view() || !c.trackViewer()->view()->isVisible());
        }
        // Cancelled: nothing happens.
        prompts.clear();
        b->click();
        QCOMPARE(prompts.shown.size(), 1);
    }

    // "Export..." offers the whole format table; the name's ending picks the format.
    void exportEveryFormat()
    {
        test::ScriptedPrompts prompts;
        Track track;
        QString error;
        QVERIFY2(Track::load(virtualLoggerDump(), false, false, track, error), qPrintable(error));
        // The TrackView is built directly without a main controller, with a function returning
        // default export options and the test output folder.
        TrackView w(prompts, [] { return ExportOptions(); }, test::testOutputDir());
        w.setTrack(std::move(track));
        // One pass per entry of the format table: each pass asks for exported.<extension> and
        // writes it through the Export button.
        for (const ExportFormatInfo &f : exportFormats()) {
            const QString path = test::testOutputDir() + "/exported." + f.extension();
            // Removing the file first makes the open check below prove that this export wrote it.
            QFile::remove(path);
            prompts.clear();
            prompts.files.enqueue({path, 0});
            w.findChild<QPushButton *>("But_Export")->click();
            QCOMPARE(prompts.shown.size(), 1);
            const auto &request = prompts.shown[0].request;
            QCOMPARE(request.filter, exportDialogFilter());
            QCOMPARE(request.defaultExtension, QString("csv"));
            // The initial name comes from the loaded dump's base name, virtual-logger, not from
            // the format's extension.
            QCOMPARE(request.initialName, QString("virtual-logger"));
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray head = file.read(200);
            // KML, GeoJSON, Bin and Movebank must start with their own header. Every other format
            // is only checked to exist and open.
            if (f.format == ExportFormat::Kml)
                QVERIFY(head.contains("<kml"));
            else if (f.format == ExportFormat::GeoJson)
                QVERIFY(head.startsWith("{\"type\":\"FeatureCollection\""));
            else if (f.format == ExportFormat::Bin)
                QVERIFY(head.startsWith("149 4 7 0 0 47 "));
            else if (f.format == ExportFormat::Movebank)
                QVERIFY(head.startsWith("event-id,visible,timestamp,location-long,location-lat,"));
            QVERIFY(w.findChild<QLabel *>("Label_Status")->text().startsWith("Saved 6"));
        }
        // A folder that is not there: said so, nothing reported as saved.
        prompts.clear();
        // exportTo returns false for a missing folder, shows one "Cannot write" prompt and leaves
        // no file behind.
        QVERIFY(!w.exportTo(test::testOutputDir() + "/no/such/folder/x.kml"));
        QCOMPARE(prompts.shown.size(), 1);
        QVERIFY(prompts.shown[0].text.startsWith("Cannot write"));
        QVERIFY(!QFile::exists(test::testOutputDir() + "/no/such/folder/x.kml"));
    }

    // The title says the records' layout in words, and only what the file
    // tells: the same long-layout track never passes for short records.
    void layoutInWords()
    {
        test::ScriptedPrompts prompts;
        Track track;
        QString error;
        QVERIFY2(Track::load(virtualLoggerDump(), false, false, track, error), qPrintable(error));
        TrackView w(prompts, [] { return ExportOptions(); }, test::testOutputDir());
        w.setTrack(track);
        const QString longWords = QStringLiteral("long records (logger software 6.0 and later)");
        QVERIFY2(w.findChild<QLabel *>("Label_Track")->text().endsWith(longWords),
                 qPrintable(w.findChild<QLabel *>("Label_Track")->text()));
        // Each export is read back with TrackFile::load, which picks the reader by content, and
        // shown in a new view so its title can be checked.
        for (const ExportFormatInfo &f : exportFormats()) {
            const QString path = test::testOutputDir() + "/layout." + f.extension();
            QVERIFY(w.exportTo(path));
            Track again;
            QVERIFY2(TrackFile::load(path, again, error), qPrintable(error));
            TrackView v(prompts, [] { return ExportOptions(); }, test::testOutputDir());
            v.setTrack(std::move(again));
            const QString title = v.findChild<QLabel *>("Label_Track")->text();
            QVERIFY2(!title.contains(QLatin1String("short")), qPrintable(f.extension() + ": " + title));
            // A format may drop the layout, but then it must say so; it must never claim short
            // records.
            QVERIFY2(title.endsWith(longWords) || title.endsWith(QLatin1String("record layout not in the file")),
                     qPrintable(f.extension() + ": " + title));
            // Bin, CSV and the text table must carry the long layout through the round trip.
            if (f.format == ExportFormat::Bin || f.format == ExportFormat::Csv || f.format == ExportFormat::Txt)
                QVERIFY2(title.endsWith(longWords), qPrintable(f.extension() + ": " + title));
        }
        // A byte dump of short records.
        const QString shortDump = writeText("short.bin", "19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n");
        Track small;
        QVERIFY2(TrackFile::load(shortDump, small, error), qPrintable(error));
        // setTrack on the same view replaces the shown track, and the title must change with it.
        w.setTrack(std::move(small));
        QVERIFY(w.findChild<QLabel *>("Label_Track")->text().endsWith(
            QLatin1String("short records (logger software before 6.0)")));
    }

    // "Open..." in Track View asks for another track and shows it there.
    void openInTheWindow()
    {
        const QString first = virtualLoggerDump();
        const QString second = writeText("second.bin", "19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n");
        test::ScriptedPrompts prompts;
        MainController c(&prompts);
        c.startup();
        // openFile loads the first track directly without an open dialog, so the only prompt
        // counted afterwards comes from Open...
        QVERIFY(c.trackViewer()->openFile(first));
        TrackView *view = c.trackViewer()->view();
        QPushButton *open = view->findChild<QPushButton *>("But_Open");
        QVERIFY(open && open->isVisible());
        prompts.files.enqueue({second, 0});
        open->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().type, test::ScriptedPrompts::Shown::OpenFile);
        // One point: the second file has replaced the 600-point track in the same window.
        QCOMPARE(int(view->track().points.size()), 1);
        QCOMPARE(view->track().source, second);
    }

    // Wheel, drag, click, double click on the plan.
    void planMouse()
    {
        test::ScriptedPrompts prompts;
        Track track;
        QString error;
        QVERIFY(Track::load(virtualLoggerDump(), false, false, track, error));
        // An empty export-options function and an empty folder are enough here, because these
        // tests never export.
        TrackView w(prompts, {}, {});
        w.setTrack(std::move(track));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TrackPlanView *plan = w.plan();
        // The scale right after showing is the fitted one. A double click must bring back exactly
        // this value.
        const double fitted = plan->view().pixelsPerMetre;
        const QPointF middle(plan->width() / 2.0, plan->height() / 2.0);
        // A vertical angle delta of 240 at the middle. The test expects the scale to become 1.44
        // times the fitted one, within a relative 1e-9.
        QWheelEvent wheel(middle, plan->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(plan, &wheel);
        QVERIFY(std::fabs(plan->view().pixelsPerMetre - fitted * 1.44) < fitted * 1e-9);
        const QPointF centre = plan->view().centre;
        // Dragging 50 px to the right moves the centre left by 50 pixels' worth of metres. At 0.5
        // px per metre, for example, that is 100 m.
        QTest::mousePress(plan, Qt::LeftButton, {}, middle.toPoint());
        QTest::mouseMove(plan, middle.toPoint() + QPoint(50, 0));
        QTest::mouseRelease(plan, Qt::LeftButton, {}, middle.toPoint() + QPoint(50, 0));
        QVERIFY(std::fabs(plan->view().centre.x() - (centre.x() - 50 / plan->view().pixelsPerMetre)) < 1e-6);
        // Zoomed in on the start, a click there picks the first fix.
        const TrackProjection projection(w.track());
        // Zooms by 100 at the first fix's pixel, then recomputes that pixel so the click lands on
        // the fix wherever the zoom put it.
        plan->zoomAt(plan->view().toPixel(projection.x[0], projection.y[0]), 100);
        const QPointF start = plan->view().toPixel(projection.x[0], projection.y[0]);
        QTest::mouseClick(plan, Qt::LeftButton, {}, start.toPoint());
        QCOMPARE(w.cursorPoint(), 0);
        // A double click anywhere refits the view, and the scale is compared exactly with the
        // fitted value.
        QTest::mouseDClick(plan, Qt::LeftButton, {}, middle.toPoint());
        QCOMPARE(plan->view().pixelsPerMetre, fitted);
    }

    // The charts' cursor is drawn on the pixel column the pointer is on, one
    // solid dashed column, all across the plot; over the plot the pointer is
    // a cross hair.
    void chartCursorUnderThePointer()
    {
        test::ScriptedPrompts prompts;
        Track track;
        QString error;
        QVERIFY(Track::load(virtualLoggerDump(), false, false, track, error));
        TrackView w(prompts, {}, {});
        w.setTrack(std::move(track));
        w.resize(1180, 720);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Five fractions across the plot, with 0.1 and 0.97 near its edges, check that the cursor
        // follows the pointer over the whole width.
        for (TrackChart *chart : {w.altitudeChart(), w.speedChart()}) {
            const QRectF area = chart->chart()->plotArea();
            const QRect plot = chart->mapFromScene(area).boundingRect();
            for (double f : {0.1, 0.37, 0.5, 0.813, 0.97}) {
                const QPoint at = chart->mapFromScene(QPointF(area.left() + f * area.width(), area.center().y()));
                // A plain move with no button pressed, sent straight to the viewport, which is
                // where the chart receives mouse events.
                QMouseEvent move(QEvent::MouseMove, at, chart->viewport()->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(chart->viewport(), &move);
                QApplication::processEvents();
                QCOMPARE(chart->viewport()->cursor().shape(), Qt::CrossCursor);
                // The line on the screen: the column with the most black pixels of the plot.
                const QImage image = chart->viewport()->grab().toImage();
                int best = -1, bestCount = 0;
                // The bounds are clamped to the image, because the mapped plot rectangle may reach
                // past it.
                for (int x = std::max(0, plot.left()); x <= std::min(image.width() - 1, plot.right()); ++x) {
                    int count = 0;
                    for (int y = std::max(0, plot.top()); y <= std::min(image.height() - 1, plot.bottom()); ++y)
                        count += qGray(image.pixel(x, y)) < 60;
                    if (count > bestCount) {
                        bestCount = count;
                        best = x;
                    }
                }
                // Passes only when the darkest column is the pointer's own x and more than a third
                // of the plot height is dark there. The dashes leave gaps, so full height is not
                // required.
                QVERIFY2(best == at.x() && bestCount > plot.height() / 3,
                         qPrintable(QStringLiteral("pointer at %1, line at %2 (%3 dark pixels of %4)")
                                        .arg(at.x()).arg(best).arg(bestCount).arg(plot.height())));
            }
            // The point (2, 2) lies outside the plot, so the pointer must go back to the arrow.
            QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), chart->viewport()->mapToGlobal(QPointF(2, 2)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart->viewport(), &away);
            QCOMPARE(chart->viewport()->cursor().shape(), Qt::ArrowCursor);
        }
    }

    // Sorting the table by speed puts the fastest fix first; picking a row
    // moves the cursor there.
    void tableSortAndPick()
    {
        test::ScriptedPrompts prompts;
        Track track;
        QString error;
        QVERIFY(Track::load(virtualLoggerDump(), false, false, track, error));
        TrackView w(prompts, {}, {});
        w.setTrack(std::move(track));
        QTableView *table = w.table();
        // Column 6 holds the speed as text. Its top value is compared with the summary's maximum
        // within 0.05, to allow for the text's rounding.
        table->sortByColumn(6, Qt::DescendingOrder);
        const double top = table->model()->index(0, 6).data().toString().toDouble();
        const double max = TrackSummary::of(w.track()).maxSpeedKmh;
        QVERIFY(std::fabs(top - max) < 0.05);
        // Selecting row 0 and making it current moves the view's cursor to the point of that
        // record.
        table->selectRow(0);
        table->setCurrentIndex(table->model()->index(0, 0));
        QVERIFY(w.cursorPoint() >= 0);
        QVERIFY(std::fabs(w.track().points[size_t(w.cursorPoint())].speed - max) < 0.05);
        // Back in recorded order.
        table->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(table->model()->index(0, 0).data().toInt(), 1);
        QCOMPARE(table->model()->index(0, 9).data().toString(), QString("Switch ON manually"));
    }

    // A million fixes: the frame draws a bounded path, quickly.
    void millionFixes()
    {
        // One million records of kLongRecordBytes each are filled in place, without building them
        // one by one.
        const int n = 1000000;
        QByteArray records(qsizetype(n) * kLongRecordBytes, Qt::Uninitialized);
        for (int i = 0; i < n; ++i) {
            quint8 *r = reinterpret_cast<quint8 *>(records.data()) + qsizetype(i) * kLongRecordBytes;
            // s = i * 5 is split by 86400, 3600 and 60. For i = 1000, s = 5000 gives byte 1 = 1,
            // byte 2 = 1, byte 3 = 23 and byte 4 = 20.
            const int s = i * 5;
            const int day = s / 86400;
            r[0] = 0x95;
            r[1] = quint8(1 + day % 28);
            r[2] = quint8(s / 3600 % 24);
            r[3] = quint8(s / 60 % 60);
            r[4] = quint8(s % 60);
            r[5] = 47;
            // Bytes 6 to 8 take i's decimal digits in pairs, so i = 123456 gives 12, 34 and 56.
            // Bytes 10 to 12 do the same for i * 7.
            r[6] = quint8(i / 10000 % 60);
            r[7] = quint8(i / 100 % 100);
            r[8] = quint8(i % 100);
            r[9] = 8;
            r[10] = quint8((i * 7) / 10000 % 60);
            r[11] = quint8((i * 7) / 100 % 100);
            r[12] = quint8(i * 7 % 100);
            r[13] = 0x81;
            // quint8(i) wraps around every 256 records.
            r[14] = quint8(i);
            r[15] = 10;
            r[16] = 7 << 2;
            // The remaining bytes come from i % 23 + b, so they vary from record to record.
            for (int b = 17; b < kLongRecordBytes; ++b)
                r[b] = quint8(i % 23 + b);
        }
        test::ScriptedPrompts prompts;
        TrackView w(prompts, {}, {});
        w.setTrack(Track::fromRecords(RecordLayout::Long, false, false,
                                      reinterpret_cast<const quint8 *>(records.constData()), n));
        // Frees the source buffer before the frame is drawn.
        records = QByteArray();
        w.resize(1180, 720);
        // Only the grab is timed. The time is logged, not asserted; what is asserted is that the
        // vertex count stays within TrackPlanView::kMaxVertices.
        QElapsedTimer timer;
        timer.start();
        const QPixmap frame = w.plan()->grab();
        QVERIFY(!frame.isNull());
        QVERIFY(w.plan()->lastVertexCount() > 0);
        QVERIFY(w.plan()->lastVertexCount() <= TrackPlanView::kMaxVertices);
        qInfo("a frame of %d fixes: %d vertices, %lld ms", n, w.plan()->lastVertexCount(), timer.elapsed());
    }
};

QTEST_MAIN(TestTrackView)
#include "tst_track_view.moc"
