// Settings files: layout, save/load round trip, the skipped lines of a load,
// and the two buttons' dialogs and failures.
#include "fakes/scriptedprompts.h"
#include "fakes/testenv.h"
#include "operations/appcontext.h"
#include "operations/settingsfiles.h"
#include "operations/controls/settingscontrols.h"
#include "operations/settingsfileform.h"
#include "operations/weeklyscheduler.h"
#include "settingsfixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

using namespace trovik;
using test::SettingsFixture;

namespace {

// Splits a saved file on LF only, so each entry keeps its trailing '\r'. A final CRLF leaves one
// empty piece after the last '\n', which is dropped so the count matches the real lines. An empty
// file gives an empty list.
QList<QByteArray> linesOf(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Settings far from the defaults in every group of the file.
void editEverything(SettingsFixture &f)
{
    ControlModel &m = f.main;
    // The scheduler is ticked before Advsync, because the rules tests show Advsync is cleared
    // whenever the scheduler is cleared.
    m.setValue("Check_Schedul", 1);
    m.setValue("Check_Advsync", 1);
    // Both intervals lie inside the 60 to 3600 clamp that Advsync applies, so neither is changed
    // by the tick above.
    m.setText("Text_T_A", "120");
    m.setText("Text_T_B", "3000");
    m.setText("Text_Timeout", "75");
    m.setText("Text_Delay", "4");
    for (const char *b : {"Check_2nd", "Check_Black", "Check_Log", "Check_On", "Check_LED", "Check_Velo",
                          "Check_DS", "Check_End", "Check_Recover"})
        m.setValue(b, 1);
    // Check_3D defaults to 1, so clearing it is the change here.
    m.setValue("Check_3D", 0);
    // With the scheduler on, the retry cap is min(120, 3000) - 1 = 119, so 100 is kept as typed.
    m.setText("Text_Retry", "100");
    m.setText("Text_Black", "900");
    m.setText("Text_Rec_int", "3600");
    m.setText("Text_Knots", "30");
    m.setText("Text_T_Vel", "5");
    // Option1 and Option2 default to button 1 and Opt_keepa to button 0, so each is moved to the
    // other button.
    m.select("Option1", 0);
    m.select("Option2", 0);
    m.select("Opt_keepa", 1);
    // The date boxes get 1 to 12 in turn, and those values fit every hour, day, month and year
    // limit whatever order dateBoxes returns.
    int n = 0;
    for (const char *g : {"ds", "re", "end"})
        for (const QString &box : SettingsControls::dateBoxes(QLatin1String(g)))
            m.setText(box, QString::number(++n));
    // The cells repeat A, B, -, B, - by index modulo 5, so they differ from the all-A default and
    // use every caption.
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        m.setText(WeeklyScheduler::cell(i), QStringList{"A", "B", "-", "B", "-"}.at(i % 5));
    for (const char *b : {"Check_GPSCHARGE", "Check_Charge", "Check_Eph", "Check_Lowc", "Check_Geo",
                          "Check_GLONASS", "Check_GLP"})
        f.cfg().setValue(b, 1);
    // Check_Logbat defaults to 1, the other advanced boxes to 0.
    f.cfg().setValue("Check_Logbat", 0);
    f.cfg().select("Option_Mode", 4);
    f.cam().select("Cam_Option1", 1);
    f.cam().setText("cam_phot_count", "7");
    // 450 stays below the 900 cap on the video time.
    f.cam().setText("cam_vid_time", "450");
    // The threshold codes are set on the model directly, with no voltage fields involved.
    f.s->U1 = 178.5;
    f.s->U2 = 173.4;
    f.s->U3 = 163;
}

// Gives one "key=value" string per file entry, in entries() order, using the form's own value
// text. Comparing two of these lists compares exactly what a save would write for every entry.
QStringList tableValues(const SettingsModel &s)
{
    QStringList out;
    for (const SettingsFile::Entry &e : SettingsFile::entries())
        out << e.key + '=' + SettingsFileForm::valueText(s, e);
    return out;
}

} // namespace

class SettingsFileTest : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void saveLoadRestoresEveryEntry();
    void loadEdgeCases_data();
    void loadEdgeCases();
    void buttonsUseTheDialogs();
    void unreadableFileChangesNothing();
    void failedSaveKeepsTheOldFile();
};

// Checks the default model's saved bytes: CRLF line ends, the line count, and fixed lines at
// 1-based positions.
void SettingsFileTest::layout()
{
    SettingsFixture f;
    const QByteArray file = SettingsFileForm::save(*f.s);
    QVERIFY(file.endsWith("\r\n"));
    const QList<QByteArray> lines = linesOf(file);
    // 229 is also the number of lines a load is expected to apply in the round trip below.
    QCOMPARE(lines.size(), 229);
    for (const QByteArray &l : lines)
        QVERIFY2(l.endsWith('\r') && l.count('\r') == 1 && l.contains('='), l.constData());
    const struct { int line; const char *text; } fixed[] = {
        {1, "Text_Timeout=90"},  {5, "Check_2nd=0"},        {8, "Option1(0)=False"},  {9, "Option1(1)=True"},
        {12, "Opt_keepa(0)=True"}, {15, "Check_LED=0"},     {16, "Check_3D=1"},       {23, "Check_GPSCHARGE=0"},
        {25, "Check_Logbat=1"},  {32, "Option_Mode(0)=True"}, {36, "Option_Mode(4)=False"},
        {37, "Text_ds_h=12"},    {45, "Text_end_h=13"},     {49, "Text_Rec_int=60"},  {50, "Text_T_A=60"},
        {52, "U1= 0"},           {54, "U3= 0"},             {56, "Text_T_Vel=8"},     {57, "Command1(0)=A"},
        {64, "Command1(7)=A"},   {224, "Command1(167)=A"},  {227, "Cam_Option1(2)=True"},
        {228, "cam_phot_count=1"}, {229, "cam_vid_time=15"}};
    // chopped(1) removes the '\r' that linesOf leaves on each line.
    for (const auto &x : fixed)
        QCOMPARE(lines.at(x.line - 1).chopped(1), QByteArray(x.text));
}

// Saves a model changed in every group, loads it into a fresh fixture, and expects the same table,
// the same threshold codes and byte-identical output when saved again.
void SettingsFileTest::saveLoadRestoresEveryEntry()
{
    SettingsFixture src;
    editEverything(src);
    const QByteArray file = SettingsFileForm::save(*src.s);
    // The three threshold lines are consecutive, in U1, U2, U3 order, each value after a blank.
    QVERIFY(file.contains("\r\nU1= 178.5\r\nU2= 173.4\r\nU3= 163\r\n"));
    QVERIFY(file.contains("\r\nCheck_Advsync=1\r\n"));

    SettingsFixture dst;
    const SettingsFile::LoadResult r = SettingsFileForm::load(*dst.s, file);
    QVERIFY(r.skipped.isEmpty());
    // Every line of the file is applied and none is skipped.
    QCOMPARE(r.applied, 229);
    QCOMPARE(tableValues(*dst.s), tableValues(*src.s));
    QCOMPARE(dst.s->U1, 178.5);
    QCOMPARE(dst.s->U2, 173.4);
    QCOMPARE(dst.s->U3, 163);
    QCOMPARE(SettingsFileForm::save(*dst.s), file);

    // Through a real file as well.
    const QString path = test::freshAppFolder() + "roundtrip.cfg";
    QString error;
    // The path overload reports failure through its return value and fills the error text.
    QVERIFY2(SettingsFileForm::save(*src.s, path, &error), qPrintable(error));
    SettingsFixture viaFile;
    QVERIFY(SettingsFileForm::load(*viaFile.s, path));
    QCOMPARE(SettingsFileForm::save(*viaFile.s), file);
}

// Each row gives the file to load, the "key=value" table lines expected to differ from the
// fixture's start state, and the number of skipped lines.
void SettingsFileTest::loadEdgeCases_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("changed"); // entries whose saved line differs afterwards
    QTest::addColumn<int>("skipped");

    QTest::newRow("one line") << QByteArray("Check_LED=1\r\n") << QStringList{"Check_LED=1"} << 0;
    // The key ends at the first '='; only 30 is kept from "30=60", and the line does not count as
    // skipped.
    QTest::newRow("value cut at its first =") << QByteArray("cam_vid_time=30=60\r\n")
                                              << QStringList{"cam_vid_time=30"} << 0;
    // Keys are matched with their exact letter case, so both lines are skipped.
    QTest::newRow("key in another letter case") << QByteArray("check_led=1\r\nCHECK_LED=1\r\n") << QStringList{} << 2;
    // Controls that are not file entries cannot be loaded and count as skipped.
    QTest::newRow("no such field") << QByteArray("Text_DevName=Fox\r\nGeo_Lat1=45\r\n") << QStringList{} << 2;
    // A bad value skips only its own line and does not stop the load.
    QTest::newRow("check word, next line applies") << QByteArray("Check_3D=yes\r\nCheck_On=1\r\n")
                                                   << QStringList{"Check_On=1"} << 1;
    // A check line is only accepted for 0 to 2; 5 is skipped, while 2 is accepted after its blanks
    // are trimmed.
    QTest::newRow("check 5") << QByteArray("Check_3D=5\r\n") << QStringList{} << 1;
    QTest::newRow("check 2, blanks around") << QByteArray("Check_LED= 2 \r\n") << QStringList{"Check_LED=2"} << 0;
    // The fixture starts with Option_Mode(3) selected, so selecting button 1 must also clear
    // button 3.
    QTest::newRow("option selects, clears the others")
        << QByteArray("Option_Mode(1)=True\r\n") << QStringList{"Option_Mode(1)=True", "Option_Mode(3)=False"} << 0;
    QTest::newRow("option False leaves none selected")
        << QByteArray("Option_Mode(3)=True\r\nOption_Mode(3)=False\r\n") << QStringList{"Option_Mode(3)=False"} << 0;
    // -1 counts as True, and the words are read without regard to letter case.
    QTest::newRow("option as number, letter case")
        << QByteArray("Opt_keepa(1)=-1\r\nOption1(0)=tRUE\r\n")
        << QStringList{"Opt_keepa(0)=False", "Opt_keepa(1)=True", "Option1(0)=True", "Option1(1)=False"} << 0;
    QTest::newRow("option neither word nor number") << QByteArray("Option2(0)=maybe\r\n") << QStringList{} << 1;
    // U3 starts at 80. 300 is skipped and leaves it there, and the later 2.5 is stored as the
    // integer 2, while U2 keeps the fraction.
    QTest::newRow("U3 300 kept, 2.5 is 2") << QByteArray("U3=300\r\nU2=2.5\r\nU3=2.5\r\n")
                                            << QStringList{"U2= 2.5", "U3= 2"} << 1;
    // An unreadable U value becomes 0 rather than being skipped. A leading number is taken from "
    // -3.5V", and the negative value is saved with no blank.
    QTest::newRow("U1 word is 0, leading number") << QByteArray("U1=volts\r\nU2=  -3.5V\r\n")
                                                  << QStringList{"U1= 0", "U2=-3.5"} << 0;
    QTest::newRow("any cell caption") << QByteArray("Command1(12)=X\r\n") << QStringList{"Command1(12)=X"} << 0;
    // A line with no '=' and an empty line each count as one skipped line.
    QTest::newRow("lines without =, empty lines") << QByteArray("Text_Delay\r\n\r\nText_Delay=3\r\n")
                                                   << QStringList{"Text_Delay=3"} << 2;
    QTest::newRow("last value wins") << QByteArray("Text_Timeout=40\r\nText_Timeout=50\r\n")
                                     << QStringList{"Text_Timeout=50"} << 0;
    QTest::newRow("LF and CR line ends, none at the end") << QByteArray("Check_LED=1\nCheck_On=1\rCheck_Log=1")
                                                          << QStringList{"Check_LED=1", "Check_On=1", "Check_Log=1"} << 0;
    // Rules run in file order. 99999 is capped to 65535, ticking Advsync then lowers it to 3600,
    // and T_A=5000 arriving after the tick is capped to 3600.
    QTest::newRow("field rules run") << QByteArray("Text_T_B=99999\r\nCheck_Schedul=1\r\nCheck_Advsync=1\r\nText_T_A=5000\r\n")
                                     << QStringList{"Text_T_B=3600", "Check_Schedul=1", "Check_Advsync=1", "Text_T_A=3600"} << 0;
    // The saved delay fits the saved intervals, which come later in the file.
    QTest::newRow("retry above the window's interval") << QByteArray("Text_Retry=100\r\nText_T_A=120\r\n")
                                                       << QStringList{"Text_Retry=100", "Text_T_A=120"} << 0;
    // Non-numeric text passes into a numeric field, as it does when typed.
    QTest::newRow("no key filter") << QByteArray("Text_Timeout=-abc\r\n") << QStringList{"Text_Timeout=-abc"} << 0;
    // Each byte is read as one Latin-1 character.
    QTest::newRow("one byte one character") << QByteArray("cam_phot_count=\xE9\xFF\r\n")
                                            << QStringList{QString::fromLatin1("cam_phot_count=\xE9\xFF")} << 0;
    // The 5000-digit line is skipped, and the line after it still applies.
    QTest::newRow("overlong line") << QByteArray("Text_Delay=" + QByteArray(5000, '7') + "\r\nCheck_LED=1\r\n")
                                   << QStringList{"Check_LED=1"} << 1;
}

void SettingsFileTest::loadEdgeCases()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, changed);
    QFETCH(int, skipped);
    SettingsFixture f;
    // The start state is moved off the defaults, so that a load that resets a value or clears an
    // option shows up in the table.
    f.s->U1 = 100;
    f.s->U2 = 90;
    f.s->U3 = 80;
    f.cfg().select("Option_Mode", 3); // "High Altitude"
    // The expected table is the start table with each listed key's line replaced. Matching on key
    // + '=' keeps a key from also matching a longer key that starts with the same letters.
    QStringList expected = tableValues(*f.s);
    for (const QString &c : changed) {
        const QString key = c.left(c.indexOf('='));
        for (QString &line : expected)
            if (line.startsWith(key + '='))
                line = c;
    }

    const SettingsFile::LoadResult r = SettingsFileForm::load(*f.s, file);

    QCOMPARE(tableValues(*f.s), expected);
    QCOMPARE(r.skipped.size(), skipped);
    // Saving writes each character back as its one byte.
    if (QTest::currentDataTag() == QByteArray("one byte one character"))
        QVERIFY(SettingsFileForm::save(*f.s).contains("\r\ncam_phot_count=\xE9\xFF\r\n"));
}

// Drives the Save and Load buttons through scripted prompts. With no queued file, a dialog acts as
// cancelled, and each prompt shown is recorded.
void SettingsFileTest::buttonsUseTheDialogs()
{
    const QString folder = test::freshAppFolder();
    SettingsFixture f;
    test::ScriptedPrompts prompts;
    AppContext ctx;
    ctx.settings = f.s.get();
    ctx.prompts = &prompts;
    ctx.appFolder = folder;

    // Cancel: nothing written, nothing said.
    But_SaveSet_Click(ctx);
    QCOMPARE(prompts.shown.size(), 1);
    const Prompts::FileRequest save = prompts.shown.first().request;
    QCOMPARE(prompts.shown.first().type, test::ScriptedPrompts::Shown::SaveFile);
    QCOMPARE(save.title, QString("Save Settings"));
    QCOMPARE(save.initialName, QString("sample.cfg"));
    QCOMPARE(save.initialFolder, folder);
    QCOMPARE(save.filter, QString("Config (*.cfg)|*.cfg"));
    QCOMPARE(save.defaultExtension, QString("cfg"));
    QVERIFY(save.overwritePrompt);
    // The cancelled save left the fresh folder without any file.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

    prompts.clear();
    prompts.files.enqueue({folder + "mine.cfg", 0});
    f.main.setText("Text_Timeout", "77");
    But_SaveSet_Click(ctx);
    // The only prompt shown is the file dialog.
    QCOMPARE(prompts.shown.size(), 1); // no message on success
    // The timeout is reset so that the later load is seen restoring 77.
    f.main.setText("Text_Timeout", "90");

    prompts.clear();
    But_LoadSet_Click(ctx); // cancelled
    QCOMPARE(f.main.text("Text_Timeout"), QString("90"));
    const Prompts::FileRequest load = prompts.shown.first().request;
    QCOMPARE(prompts.shown.first().type, test::ScriptedPrompts::Shown::OpenFile);
    QCOMPARE(load.title, QString("Load Settings"));
    QCOMPARE(load.initialName, QString("sample.cfg"));
    QCOMPARE(load.initialFolder, folder);
    QCOMPARE(load.filter, QString("Config (*.cfg)|*.cfg"));
    QCOMPARE(load.defaultExtension, QString("cfg"));

    prompts.clear();
    prompts.files.enqueue({folder + "mine.cfg", 0});
    But_LoadSet_Click(ctx);
    // The load reads back the 77 saved into mine.cfg.
    QCOMPARE(f.main.text("Text_Timeout"), QString("77"));
    QCOMPARE(prompts.shown.size(), 1);
}

// Loading a file that does not exist shows the dialog and then an error message, and leaves every
// saved value as it was.
void SettingsFileTest::unreadableFileChangesNothing()
{
    const QString folder = test::freshAppFolder();
    SettingsFixture f;
    test::ScriptedPrompts prompts;
    AppContext ctx;
    ctx.settings = f.s.get();
    ctx.prompts = &prompts;
    ctx.appFolder = folder;
    const QByteArray before = SettingsFileForm::save(*f.s);
    prompts.files.enqueue({folder + "missing.cfg", 0});

    But_LoadSet_Click(ctx);

    QCOMPARE(prompts.texts(), (QStringList{"Load Settings", "File Error"}));
    QCOMPARE(prompts.shown.last().title, QString()); // the application's title
    // The whole saved output is compared, so no entry may change.
    QCOMPARE(SettingsFileForm::save(*f.s), before);
}

// Forces a save to fail partway, by capping the process's file size, and expects the old file to
// be untouched with no other file left behind.
void SettingsFileTest::failedSaveKeepsTheOldFile()
{
#if !defined(Q_OS_UNIX)
    // Without setrlimit the check cannot run, so it fails rather than passing silently.
    QFAIL("this check needs a POSIX file size limit (setrlimit), which this system lacks");
#else
    const QString folder = test::freshAppFolder();
    const QString path = folder + "kept.cfg";
    {
        // The inner scope closes the file before the save replaces it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("Check_LED=1\r\n");
    }
    SettingsFixture f;
    test::ScriptedPrompts prompts;
    AppContext ctx;
    ctx.settings = f.s.get();
    ctx.prompts = &prompts;
    ctx.appFolder = folder;
    prompts.files.enqueue({path, 0});

    // The disk "fills up" after 100 bytes (a limit even root obeys).
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process once the size cap is crossed; ignoring it makes the
    // write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100 bytes is far below the 229-line default save, so the write must cross the cap.
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    But_SaveSet_Click(ctx);
    // The limit and the handler are restored before any check, because a failing QCOMPARE returns
    // at once and would leave the cap on for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(prompts.texts(), (QStringList{"Save Settings", "File Error"}));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("Check_LED=1\r\n"));
    // Only the original file may remain, with no partial or temporary file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"kept.cfg"}); // no temporary left
#endif
}

// Runs the test slots with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settings_file.moc"
