// The application folder is hidden on Linux and macOS: the first save dialog
// of Read Data opens there, later ones where the user saved last, and so does
// Batch Mode's target; both are kept in setup.cfg for the next start.
#include "operations/programpace.h"
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "fakes/windowpress.h"
#include "demo/transportfactory.h"
#include "loggerconfig.h"
#include "ui/formbatch.h"
#include "ui/maincontroller.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace trovik;

namespace {

// One start of the program on the demo logger, with its own scripted prompts; prompts is declared
// before c, so it is built first and outlives the controller that holds its address.
struct Program {
    test::ScriptedPrompts prompts;
    std::unique_ptr<MainController> c;
    Program()
    {
        MainOptions options;
        options.demo = true;
        c = std::make_unique<MainController>(&prompts, options);
        c->startup();
        QComboBox *combo = c->mainWindow()->portCombo();
        combo->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a
        // user's pick would.
        emit combo->activated(0);
    }
    // Runs Read Data into `file`; the folder the dialog offered.
    QString readData(const QString &file)
    {
        // Connect before and again after the read leaves the logger disconnected, so readData can
        // be called several times in a row.
        test::press(*c, "But_Connect");
        prompts.clear();
        prompts.files.enqueue({file, 0});
        c->mainWindow()->button("But_ReadData")->click();
        QTest::qWaitFor([this] { return !c->busy(); }, 120000);
        test::press(*c, "But_Connect");
        // An empty string when no dialog was shown.
        return prompts.shown.isEmpty() ? QString() : prompts.shown.first().request.initialFolder;
    }
    QString setFolder(const QString &file)
    {
        prompts.clear();
        prompts.files.enqueue({file, 0});
        c->formBatch()->findChild<QPushButton *>("Command1")->click();
        return prompts.shown.isEmpty() ? QString() : prompts.shown.first().request.initialFolder;
    }
    void exit() { c->mainWindow()->button("But_Exit")->click(); }
};

// folder must end with a separator, since the file name is appended directly; a missing file gives
// an empty array.
QByteArray setupText(const QString &folder)
{
    QFile f(folder + "setup.cfg");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRememberedFolders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fiftieth of real time and 20 positions keep each read short.
        setProgramPace(Pace(0.02));
        emu::LoggerConfig config = TransportFactory::defaultDemoConfig();
        config.positions = 20;
        TransportFactory::setDemoConfig(config);
    }
    void cleanupTestCase()
    {
        setProgramPace(Pace(1.0));
        TransportFactory::setDemoConfig(TransportFactory::defaultDemoConfig());
    }

    void readDataOpensWhereLastSaved()
    {
        const QString app = test::freshAppFolder();
        QTemporaryDir first, second;
        {
            Program p;
            // Each dialog offers the folder saved to last: the application folder, then first's
            // folder, then second's.
            QCOMPARE(p.readData(first.filePath("a.csv")), app); // the first time: the application folder
            QCOMPARE(p.readData(second.filePath("b.gpx")), first.path());
            QCOMPARE(p.readData(second.filePath("c.gpx")), second.path());
            p.exit();
        }
        QVERIFY2(setupText(app).contains("\r\nData_Folder=" + second.path().toLocal8Bit() + "\r\n"), setupText(app));
        // freshAppFolder is not called again, so the new start reads the setup.cfg the first run
        // wrote.
        Program again; // the next start
        QCOMPARE(again.readData(first.filePath("d.csv")), second.path());
    }

    void folderGoneFallsBack()
    {
        const QString app = test::freshAppFolder();
        QString gone;
        {
            // The temporary folder is removed at the end of this block, so the remembered folder
            // no longer exists at the next start.
            QTemporaryDir dir;
            gone = dir.path();
            Program p;
            p.readData(dir.filePath("a.csv"));
            p.exit();
        }
        QVERIFY(!QDir(gone).exists());
        Program again;
        QTemporaryDir dir;
        // A remembered folder that is gone is replaced by the application folder.
        QCOMPARE(again.readData(dir.filePath("b.csv")), app);
    }

    void batchTargetKept()
    {
        const QString app = test::freshAppFolder();
        QTemporaryDir dir;
        {
            Program p;
            p.c->mainWindow()->button("But_Batch")->click();
            QCOMPARE(p.setFolder(dir.filePath("Select Target Folder.gpx")), app);
            QCOMPARE(p.setFolder(dir.filePath("Select Target Folder.gpx")), dir.path());
            p.c->formBatch()->findChild<QPushButton *>("But_Cancel")->click();
            p.exit();
        }
        // The format is saved right after the folder, taken from the ".gpx" ending of the chosen
        // name.
        QVERIFY(setupText(app).contains("\r\nBatch_Folder=" + dir.path().toLocal8Bit() + "\r\nBatch_Format=gpx\r\n"));
        Program again;
        again.c->mainWindow()->button("But_Batch")->click();
        const QString target = again.c->formBatch()->findChild<QLabel *>("Label_Target")->text();
        // The label shows the folder with the platform's separators and the format in capitals.
        QVERIFY2(target.contains(QDir::toNativeSeparators(dir.path())) && target.endsWith(" (GPX)"), qPrintable(target));
        QCOMPARE(again.c->context().batchOptions.suffix, QString(".gpx"));
    }
};

QTEST_MAIN(TestRememberedFolders)
#include "tst_remembered_folders.moc"
