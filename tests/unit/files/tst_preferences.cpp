/*
 * Tests Preferences: how it writes setup.cfg, reads it back, corrects typed values when Ok is
 * accepted, derives data-check limits and the transmit pause, and recognises typed password words.
 * A Preferences owns a ControlModel of named controls (checks, option groups, texts); setupText
 * renders the model as key=value lines ending in CR LF, save_setup writes that text to
 * setupPath(folder), and load_setup applies a file only when its Version line matches. dataChecks
 * takes its rules and limits from the model's Check_Flag and Text_Flag controls.
 */
#include "files/adminwords.h"
#include "operations/preferences.h"
#include "fakes/testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace trovik;

namespace {
// The keys every reader of setup.cfg knows, in their fixed order...
const QByteArray kKnownDefaults =
    "Version=4.2\r\nCheck_Addname=0\r\nCheck_Addserial=1\r\nCheck_No_Pageread=0\r\nCheck_usemem=0\r\n"
    "Check_Logfile=1\r\nSpeed(0)=False\r\nSpeed(1)=False\r\nSpeed(2)=True\r\nOpt_Sepa(0)=True\r\n"
    "Opt_Sepa(1)=False\r\nOpt_Data(0)=False\r\nOpt_Data(1)=True\r\nOpt_Date(0)=True\r\nOpt_Date(1)=False\r\n"
    "Temp_Corr=0\r\nTX_latency=1\r\nCheck_Timezone=0\r\nText_Timezone=0\r\nCheck_Confirm=1\r\nCheck_Newonly=0\r\nCheck_Trace=0\r\n";
// ...and the data checks after them.
const QByteArray kDefaults = kKnownDefaults
    + "Check_Flag_Sats=1\r\nText_Flag_Sats=4\r\nCheck_Flag_Hdop=1\r\nText_Flag_Hdop=5.0\r\nCheck_Flag_Speed=1\r\n"
      "Text_Flag_Speed=30\r\nCheck_Flag_Time=1\r\nCheck_Flag_Position=1\r\n";

// QVERIFY here returns from this helper alone, so callers wrap the call in TROVIK_CHECKED.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAreWrittenExactly()
    {
        const QString folder = test::freshAppFolder();
        Preferences prefs;
        QVERIFY(prefs.save_setup(folder));
        QFile f(Preferences::setupPath(folder));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes must match exactly, keys in their fixed order and CR LF after every line.
        QCOMPARE(f.readAll(), kDefaults);
    }

    void nonDefaultsRoundTrip()
    {
        const QString folder = test::freshAppFolder();
        Preferences a;
        ControlModel &m = a.model();
        m.setChecked("Check_Addname", true);
        m.setChecked("Check_Addserial", false);
        m.setChecked("Check_usemem", true);
        m.setChecked("Check_Logfile", false);
        // An option group is saved as one line per item, True only at the selected index, so index
        // 0 gives Speed(0)=True.
        m.select("Speed", 0);
        m.select("Opt_Sepa", 1);
        m.select("Opt_Data", 0);
        m.select("Opt_Date", 1);
        // The control is named Temp_corr while the file key is Temp_Corr.
        m.setText("Temp_corr", "-2.5");
        m.setText("TX_latency", "7");
        m.setChecked("Check_Timezone", true);
        m.setText("Text_Timezone", "-5");
        m.setChecked("Check_Confirm", false);
        m.setChecked("Check_Trace", true);
        m.setChecked("Check_Flag_Hdop", false);
        m.setChecked("Check_Flag_Position", false);
        m.setText("Text_Flag_Speed", "12.5");
        m.setText("Text_Flag_Sats", "5");
        QVERIFY(a.save_setup(folder));

        Preferences b;
        b.load_setup(folder);
        // Reloading must give back the very same setup text, not just equal values.
        QCOMPARE(b.setupText(), a.setupText());
        QCOMPARE(b.model().selected("Speed"), 0);
        QCOMPARE(b.model().text("Temp_corr"), QString("-2.5"));
        QVERIFY(b.model().checked("Check_Trace"));
        QVERIFY(b.dataChecks() == a.dataChecks());
        QVERIFY(!b.dataChecks().isOn(CheckRule::Hdop));
        QVERIFY(b.dataChecks().isOn(CheckRule::Time));
        QCOMPARE(b.dataChecks().limitOf(CheckRule::Speed), 12.5);
        QCOMPARE(b.dataChecks().limitOf(CheckRule::Satellites), 5.0);
        // Stored after every key older files hold.
        QVERIFY(a.setupText().indexOf("Check_Trace=") < a.setupText().indexOf("Check_Flag_Sats="));
    }

    // Setup starts with every check on at its default limit.
    void dataChecksDefaults()
    {
        Preferences prefs;
        // The settings derived from a fresh model must equal a default-constructed
        // DataCheckSettings.
        QVERIFY(prefs.dataChecks() == DataCheckSettings());
        QVERIFY(kDefaults.startsWith(kKnownDefaults));
    }

    // A limit that is no valid number counts as the default, and "Ok" puts
    // the default's text back.
    void checkLimitOnOk_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("rule");
        QTest::addColumn<double>("limit");
        // A satellite limit must be a positive whole number and the other limits positive numbers;
        // anything else counts as the default.
        QTest::newRow("satellites not a number") << "Text_Flag_Sats" << "few" << "4" << int(CheckRule::Satellites) << 4.0;
        QTest::newRow("satellites a fraction") << "Text_Flag_Sats" << "3.5" << "4" << int(CheckRule::Satellites) << 4.0;
        QTest::newRow("satellites 6") << "Text_Flag_Sats" << "6" << "6" << int(CheckRule::Satellites) << 6.0;
        QTest::newRow("hdop negative") << "Text_Flag_Hdop" << "-1" << "5.0" << int(CheckRule::Hdop) << 5.0;
        QTest::newRow("hdop 2.5") << "Text_Flag_Hdop" << "2.5" << "2.5" << int(CheckRule::Hdop) << 2.5;
        QTest::newRow("speed 0") << "Text_Flag_Speed" << "0" << "30" << int(CheckRule::Speed) << 30.0;
        QTest::newRow("speed empty") << "Text_Flag_Speed" << "" << "30" << int(CheckRule::Speed) << 30.0;
        QTest::newRow("speed 12") << "Text_Flag_Speed" << "12" << "12" << int(CheckRule::Speed) << 12.0;
    }
    void checkLimitOnOk()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, rule);
        QFETCH(double, limit);
        Preferences prefs;
        prefs.model().setText(control, typed);
        // The default already applies before Ok; Ok only rewrites the text to match.
        QCOMPARE(prefs.dataChecks().limitOf(CheckRule(rule)), limit);
        prefs.acceptOk();
        QCOMPARE(prefs.model().text(control), after);
        QCOMPARE(prefs.dataChecks().limitOf(CheckRule(rule)), limit);
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // A Version other than 4.2 makes load_setup skip the whole file, so TX_latency stays at
        // its default 1.
        QTest::newRow("other version keeps every default")
            << QByteArray("Version=4.1\r\nCheck_Addname=1\r\nTX_latency=9\r\n") << "TX_latency" << "1";
        // Timezone is clamped to -12..12 on load: 15 becomes 12 and -13.5 becomes -12.
        QTest::newRow("timezone above 12 clamps on load")
            << QByteArray("Version=4.2\r\nText_Timezone=15\r\n") << "Text_Timezone" << "12";
        QTest::newRow("timezone below -12 clamps on load")
            << QByteArray("Version=4.2\r\nText_Timezone=-13.5\r\n") << "Text_Timezone" << "-12";
        QTest::newRow("line without = is ignored")
            << QByteArray("Version=4.2\r\n\r\ngarbage\r\nTX_latency=5\r\n") << "TX_latency" << "5";
        QTest::newRow("unknown keys are ignored")
            << QByteArray("Version=4.2\r\nColour=blue\r\nTemp_Corr=3\r\n") << "Temp_corr" << "3";
        // Check values must be 0 or 1; anything else leaves the control at its default.
        QTest::newRow("unreadable check value leaves the control")
            << QByteArray("Version=4.2\r\nCheck_Addserial=yes\r\n") << "Check_Addserial" << "1";
        QTest::newRow("check value out of range leaves the control")
            << QByteArray("Version=4.2\r\nCheck_Logfile=7\r\n") << "Check_Logfile" << "1";
        // -1 counts as true, so item 1 of Opt_Date is selected.
        QTest::newRow("numeric truth for an option")
            << QByteArray("Version=4.2\r\nOpt_Date(1)=-1\r\n") << "Opt_Date" << "1";
        QTest::newRow("read only new data")
            << QByteArray("Version=4.2\r\nCheck_Newonly=1\r\n") << "Check_Newonly" << "1";
        QTest::newRow("a data check off")
            << QByteArray("Version=4.2\r\nCheck_Flag_Speed=0\r\n") << "Check_Flag_Speed" << "0";
        QTest::newRow("a data check limit")
            << QByteArray("Version=4.2\r\nText_Flag_Speed=20\r\n") << "Text_Flag_Speed" << "20";
        QTest::newRow("LF-only file still reads")
            << QByteArray("Version=4.2\nTX_latency=4\n") << "TX_latency" << "4";
    }
    void loading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString folder = test::freshAppFolder();
        TROVIK_CHECKED(writeFile(Preferences::setupPath(folder), file));
        Preferences prefs;
        prefs.load_setup(folder);
        const ControlModel &m = prefs.model();
        // Option groups report their selected index, checks their 0 or 1 value, anything else its
        // text.
        const QString actual = m.itemCount(key) > 0 ? QString::number(m.selected(key))
                               : m.control(key).kind == ControlModel::Kind::Check ? QString::number(m.value(key))
                                                                                  : m.text(key);
        QCOMPARE(actual, expected);
    }

    void otherVersionLeavesEverything()
    {
        const QString folder = test::freshAppFolder();
        TROVIK_CHECKED(writeFile(Preferences::setupPath(folder), "Version=4.1\r\nCheck_Addname=1\r\nSpeed(0)=True\r\n"));
        Preferences prefs;
        const QByteArray before = prefs.setupText();
        prefs.load_setup(folder);
        QCOMPARE(prefs.setupText(), before);
    }

    void missingFileKeepsDefaults()
    {
        Preferences prefs;
        prefs.load_setup(test::freshAppFolder());
        QCOMPARE(prefs.setupText(), kDefaults);
    }

    void unwritableFolderFails()
    {
        Preferences prefs;
        // save_setup does not create missing folders.
        QVERIFY(!prefs.save_setup(test::freshAppFolder() + "missing/deeper/"));
    }

    // A disk that fills up while setup.cfg is written: the save fails and
    // the old file stays whole, with no temporary file left beside it.
    void fullDiskKeepsTheOldFile()
    {
#ifndef Q_OS_UNIX
        QFAIL("this check needs a POSIX file size limit (setrlimit), which this system lacks");
#else
        const QString folder = test::freshAppFolder();
        TROVIK_CHECKED(writeFile(Preferences::setupPath(folder), "Version=4.2\r\nCheck_Logfile=0\r\n"));
        Preferences prefs;
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error rather than end
        // the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // 100 bytes is far less than the full setup text, so the write must fail partway.
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved_ok = prefs.save_setup(folder);
        // The limit and handler go back before any check, so a failing check can't leave them
        // changed.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved_ok);
        QFile kept(Preferences::setupPath(folder));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("Version=4.2\r\nCheck_Logfile=0\r\n"));
        // Only setup.cfg matches, so no temporary file is left beside it.
        QCOMPARE(QDir(folder).entryList({"setup.cfg*"}, QDir::Files), QStringList{"setup.cfg"});
#endif
    }

    void txLatencyOnOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // On Ok, TX_latency outside 0..30 or not a number becomes 30, the negative case included.
        QTest::newRow("above range") << "45" << "30";
        QTest::newRow("negative") << "-1" << "30";
        QTest::newRow("not a number") << "abc" << "30";
        QTest::newRow("empty") << "" << "30";
        QTest::newRow("upper edge") << "30" << "30";
        QTest::newRow("lower edge") << "0" << "0";
        QTest::newRow("inside") << "12" << "12";
    }
    void txLatencyOnOk()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Preferences prefs;
        prefs.model().setText("TX_latency", typed);
        QCOMPARE(prefs.model().text("TX_latency"), typed); // no clamp while typing
        prefs.acceptOk();
        QCOMPARE(prefs.model().text("TX_latency"), after);
    }

    void txLatencyPause_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("default") << "1" << 1;
        // txLatencyMs gives 0 for non-numbers and rounds halves to even, so 2.5 gives 2.
        QTest::newRow("non-number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("half to even") << "2.5" << 2;
    }
    void txLatencyPause()
    {
        QFETCH(QString, text);
        QFETCH(int, ms);
        Preferences prefs;
        prefs.model().setText("TX_latency", text);
        QCOMPARE(prefs.txLatencyMs(), ms);
    }

    void passwordWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("signal");
        QTest::newRow("admin") << "kilmarva" << 0;
        QTest::newRow("unbrick") << "tovesna" << 1;
        QTest::newRow("updater") << "pirola" << 2;
        QTest::newRow("camera") << "wendix" << 3;
    }
    void passwordWords()
    {
        QFETCH(QString, word);
        QFETCH(int, signal);
        Preferences prefs;
        QSignalSpy admin(&prefs, &Preferences::adminRequested);
        QSignalSpy unbrick(&prefs, &Preferences::unbrickUnlocked);
        QSignalSpy updater(&prefs, &Preferences::updaterUnlocked);
        QSignalSpy camera(&prefs, &Preferences::cameraUnlocked);
        QList<QSignalSpy *> spies{&admin, &unbrick, &updater, &camera};
        QString typed;
        for (int i = 0; i < word.size(); ++i) {
            typed += word[i];
            prefs.model().setText("Text1", typed);
            const int expected = i == word.size() - 1 ? 1 : 0;
            // The signal fires only when the last letter completes the word, never on a prefix.
            QCOMPARE(spies[signal]->count(), expected);
        }
        // A longer text, an upper-case spelling and clearing the field fire nothing more.
        prefs.model().setText("Text1", typed + "x");
        prefs.model().setText("Text1", word.toUpper());
        prefs.model().setText("Text1", "");
        for (int s = 0; s < spies.size(); ++s)
            QCOMPARE(spies[s]->count(), s == signal ? 1 : 0);
    }

    void passwordWordsComeFromTheSetting()
    {
        const QString folder = test::freshAppFolder();
        // The admin line's digest replaces the factory admin word, the broken line is skipped, and
        // the updater's digest is malformed.
        TROVIK_CHECKED(writeFile(folder + "admin-words.cfg",
                  "admin=sha256:" + AdminWords::digest("letmein") + "\r\nbroken line\r\nupdater=sha256:xyz\r\n"));
        Preferences prefs;
        prefs.setAdminWords(AdminWords::load(folder));
        QSignalSpy admin(&prefs, &Preferences::adminRequested);
        QSignalSpy updater(&prefs, &Preferences::updaterUnlocked);
        prefs.model().setText("Text1", "kilmarva");
        // The factory admin word no longer works once the setting replaces it.
        QCOMPARE(admin.count(), 0);
        prefs.model().setText("Text1", "letmein");
        QCOMPARE(admin.count(), 1);
        // A malformed digest keeps the factory word.
        prefs.model().setText("Text1", "pirola");
        QCOMPARE(updater.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
