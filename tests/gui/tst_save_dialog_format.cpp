// The file type chosen in the save dialogs of Read Data, of Batch Mode's Set
// Folder and of Track View's Export decides the format when the name has no
// ending of its own, as the platforms' own dialogs do, an ending of two parts
// ("movebank.csv") included; the real dialogs, answered as a user would.
#include "operations/programpace.h"
#include "fakes/modaldriver.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "demo/transportfactory.h"
#include "loggerconfig.h"
#include "operations/batchrun.h"
#include "ui/formbatch.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"
#include "ui/qtprompts.h"
#include "ui/trackview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace trovik;

namespace {

// The name typed into the dialog's name box, as a user does.
void typeName(QFileDialog *d, const QString &name)
{
    // The name box is found by its object name, which only the widget-based dialog has; QVERIFY
    // here leaves only this helper on failure.
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

// The program with real dialogs and the virtual logger selected.
struct Program {
    QtPrompts prompts;
    // Built from demo() so the virtual logger is selected from the start.
    MainController c{&prompts, demo()};
    test::ModalDriver driver;

    static MainOptions demo()
    {
        MainOptions o;
        o.demo = true;
        return o;
    }
    Program()
    {
        c.startup();
        QComboBox *combo = c.mainWindow()->portCombo();
        combo->setCurrentIndex(0);
        emit combo->activated(0);
    }
    // Picks the file type `type` and a name in `folder` (the proposed one when
    // `name` is empty), then presses Save.
    void answerSave(const QString &folder, const QString &type, const QString &name, const QString &shot = {})
    {
        // Captured by value because the handler runs later, when the program opens its dialog,
        // after answerSave has returned.
        driver.onFileDialog = [=](QFileDialog *d) {
            d->setDirectory(folder);
            // filter keeps every type whose text contains `type`; the first match is chosen, so
            // each label must match the intended type first.
            const QStringList types = d->nameFilters().filter(type);
            QVERIFY2(!types.isEmpty(), qPrintable(type));
            d->selectNameFilter(types.first());
            if (!name.isEmpty())
                typeName(d, name);
            if (!shot.isEmpty())
                QVERIFY(d->grab().save(test::testOutputDir() + QLatin1Char('/') + shot));
            test::ModalDriver::pressAccept(d);
        };
    }
};

} // namespace

class TestSaveDialogFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setProgramPace(Pace(0.02));
        emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
        config.positions = 30;
        TransportFactory::setDemoConfig(config);
    }
    void cleanupTestCase()
    {
        setProgramPace(Pace(1.0));
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }

    void readData_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");   // typed over the proposed one; empty: kept
        QTest::addColumn<QString>("ending"); // of the file written
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("GPX chosen, proposed name") << "GPX Format" << "" << ".gpx" << QByteArray("<?xml");
        QTest::newRow("TXT chosen, proposed name") << "Text Table" << "" << ".txt" << QByteArray();
        QTest::newRow("byte dump chosen, a name of one's own") << "Compressed Binary" << "dog" << ".bin" << QByteArray();
        QTest::newRow("CSV as proposed") << "CSV for Data Viewer" << "" << ".csv" << QByteArray();
        QTest::newRow("KML chosen, proposed name") << "KML for Google Earth" << "" << ".kml" << QByteArray("<?xml");
        QTest::newRow("GeoJSON chosen, proposed name")
            << "GeoJSON" << "" << ".geojson" << QByteArray("{\"type\":\"FeatureCollection\"");
        QTest::newRow("Movebank chosen, proposed name")
            << "Movebank CSV" << "" << ".movebank.csv" << QByteArray("event-id,visible,timestamp,");
        QTest::newRow("Movebank chosen, a name of one's own")
            << "Movebank CSV" << "dog" << ".movebank.csv" << QByteArray("event-id,visible,timestamp,");
        QTest::newRow("a typed ending wins over the type") << "GPX Format" << "dog.txt" << ".txt" << QByteArray();
        // ".2024" is no known ending, so the chosen type's ".gpx" is added after it.
        QTest::newRow("a point in the name is no ending")
            << "GPX Format" << "trip.2024" << "trip.2024.gpx" << QByteArray("<?xml");
        // A known ending is kept in its own case and decides the format over the chosen type; KML
        // starts with "<?xml" as GPX does.
        QTest::newRow("an ending of another type wins, any case")
            << "GPX Format" << "dog.KML" << "dog.KML" << QByteArray("<?xml");
    }
    void readData()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, ending);
        QFETCH(QByteArray, start);
        test::freshAppFolder();
        Program p;
        test::press(p.c, "But_Connect");
        QVERIFY(p.c.context().logger.connected);
        QTemporaryDir dir;
        const QByteArray tag = QTest::currentDataTag();
        // Only two rows save a picture of the dialog; the others pass an empty name and save none.
        const QString shot = tag == "GPX chosen, proposed name"        ? QStringLiteral("read-data-save-gpx.png")
                             : tag == "Movebank chosen, proposed name" ? QStringLiteral("read-data-save-movebank.png")
                                                                       : QString();
        p.answerSave(dir.path(), type, name, shot);
        p.c.mainWindow()->button("But_ReadData")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.c.busy(), 120000);
        // Exactly one dialog, with this title, so no second prompt was needed.
        QCOMPARE(p.driver.fileDialogs, QStringList{"Select Name and Format to save GPS Data"});

        const QStringList written = QDir(dir.path()).entryList(QDir::Files);
        // Exactly one file is written, so no second file with another ending was left beside it.
        QCOMPARE(written.size(), 1);
        const QString file = written.first();
        QVERIFY2(file.endsWith(ending), qPrintable(file));
        if (name.isEmpty())
            QVERIFY2(file.startsWith(p.c.context().main->text("Text_Ser")), qPrintable(file));
        // The format by its name, not the name's last letters.
        const QHash<QString, QString> shown{{".gpx", "GPX"}, {".txt", "TXT"}, {".bin", "BIN"},
                                            {".csv", "CSV"}, {".kml", "KML"}, {".geojson", "GEOJSON"},
                                            {".movebank.csv", "MOVEBANK"}, {"trip.2024.gpx", "GPX"},
                                            {"dog.KML", "KML"}};
        // The ending column doubles as the key, so rows with their own name map by whole name,
        // such as "dog.KML" to KML.
        QCOMPARE(p.c.readDataModel().text("Text_Format"), shown.value(ending));
        QVERIFY(p.c.lastReadData().ok);
        QVERIFY2(!p.driver.messages.isEmpty() && p.driver.messages.last().startsWith("Completed!"),
                 qPrintable(p.driver.messages.join(" | ")));
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(start));
        test::press(p.c, "But_Connect");
    }

    void batchSetFolder_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("GPX") << "GPX Format" << ".gpx";
        QTest::newRow("byte dump") << "Compressed Binary" << ".bin";
        QTest::newRow("CSV") << "CSV for Data Viewer" << ".csv";
        QTest::newRow("KML") << "KML for Google Earth" << ".kml";
        QTest::newRow("GeoJSON") << "GeoJSON" << ".geojson";
        QTest::newRow("Movebank") << "Movebank CSV" << ".movebank.csv";
    }
    void batchSetFolder()
    {
        QFETCH(QString, type);
        QFETCH(QString, suffix);
        test::freshAppFolder();
        Program p;
        p.c.mainWindow()->button("But_Batch")->click();
        QTemporaryDir dir;
        // An empty name keeps the proposed one; only the type decides the suffix.
        p.answerSave(dir.path(), type, {});
        p.c.formBatch()->findChild<QPushButton *>("Command1")->click();
        QCOMPARE(p.driver.fileDialogs, QStringList{"Select Name and Format to save GPS Data"});
        QCOMPARE(p.c.context().batchOptions.suffix, suffix);
        // Both paths are made canonical, so a link in the temporary path does not make the same
        // folder compare unequal.
        QCOMPARE(QDir(p.c.context().batchOptions.folder).canonicalPath(), QDir(dir.path()).canonicalPath());
        const QString target = p.c.formBatch()->findChild<QLabel *>("Label_Target")->text();
        // The label ends with the suffix without its point, in capitals: ".gpx" gives " (GPX)",
        // ".movebank.csv" gives " (MOVEBANK.CSV)".
        QVERIFY2(target.endsWith(QStringLiteral(" (%1)").arg(suffix.mid(1).toUpper())), qPrintable(target));
        p.c.formBatch()->findChild<QPushButton *>("But_Cancel")->click();
    }

    void trackViewExport_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("GPX") << "GPX Format" << "track.gpx" << QByteArray("<?xml");
        QTest::newRow("GeoJSON") << "GeoJSON" << "track.geojson" << QByteArray("{\"type\":\"FeatureCollection\"");
        QTest::newRow("Movebank") << "Movebank CSV" << "track.movebank.csv" << QByteArray("event-id,visible,");
        QTest::newRow("a point in the name") << "GPX Format" << "exp.2024.gpx" << QByteArray("<?xml");
    }
    void trackViewExport()
    {
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(QByteArray, start);
        test::freshAppFolder();
        QTemporaryDir dir;
        QtPrompts prompts;
        test::ModalDriver driver;
        // Track View is built on its own, with default export options and the temporary folder as
        // where it saves.
        TrackView view(prompts, [] { return ExportOptions(); }, dir.path());
        driver.onFileDialog = [&](QFileDialog *d) {
            // value(0) gives an empty filter text when no type matches, instead of failing on an
            // empty list.
            d->selectNameFilter(d->nameFilters().filter(type).value(0));
            if (file.startsWith(QLatin1String("exp.")))
                typeName(d, QStringLiteral("exp.2024"));
            test::ModalDriver::pressAccept(d); // else the proposed name, "track"
        };
        view.Export_Click();
        QCOMPARE(driver.fileDialogs, QStringList{"Export Track"});
        // The folder holds exactly one file with the expected name, so the ending was added only
        // once.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{file});
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith(start));
    }
};

QTEST_MAIN(TestSaveDialogFormat)
#include "tst_save_dialog_format.moc"
