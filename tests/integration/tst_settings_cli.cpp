// trovikctl settings: defaults, show, and a write/read round trip through the
// real serial port against the virtual logger on a pseudo-terminal.
#include "fakes/testenv.h"
#include "operations/controls/settingscontrols.h"
#include "operations/settingsfileform.h"
#include "operations/weeklyscheduler.h"
#include "unit/settings/settingsfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace trovik;

namespace {

// stdout is kept as bytes for exact comparison with files; stderr is decoded as local 8-bit text.
struct Run {
    int code;
    QByteArray out;
    QString err;
};

// The built CLI is started under TROVIK_BINARY_DIR, and its stdin is closed so it cannot wait for
// input. If it has not finished within 120 s it is killed, and whatever it had written is still
// collected.
Run trovikctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TROVIK_BINARY_DIR) + "/src/cli/trovikctl", args);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so the caller's comparison fails instead of this
// helper.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper; the call sites wrap it in TROVIK_CHECKED.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Settings a software 6.2 logger keeps exactly as they are: every group
// ticked with its values, the choices that software still stores.
QByteArray storableSettings()
{
    test::SettingsFixture f;
    ControlModel &m = f.main;
    m.setValue("Check_Schedul", 1);
    // Text_T_A is kept below 15 s on purpose, so that the value survives the round trip unchanged.
    m.setText("Text_T_A", "10"); // below 15 s: "Auto" keeps the receiver alive and stays "Auto"
    m.setText("Text_T_B", "900");
    m.setText("Text_Timeout", "75");
    m.setText("Text_Delay", "2");
    for (const char *b : {"Check_2nd", "Check_Black", "Check_Log", "Check_On", "Check_LED", "Check_Velo",
                          "Check_Sync", "Check_DS", "Check_End", "Check_Recover"})
        m.setValue(b, 1);
    m.setValue("Check_3D", 0);
    m.setText("Text_Retry", "7");
    m.setText("Text_Black", "900");
    m.setText("Text_Rec_int", "3600");
    m.setText("Text_Knots", "30");
    m.setText("Text_T_Vel", "5");
    // Each group's four strings go, in order, to the four boxes that SettingsControls::dateBoxes
    // returns for that group.
    const struct { const char *group; QStringList values; } dates[] = {
        {"ds", {"6", "1", "6", "30"}}, {"end", {"7", "2", "6", "30"}}, {"re", {"8", "3", "6", "30"}}};
    for (const auto &d : dates)
        for (int i = 0; i < 4; ++i)
            m.setText(SettingsControls::dateBoxes(QLatin1String(d.group))[i], d.values[i]);
    for (int i = 0; i < WeeklyScheduler::Cells; ++i)
        m.setText(WeeklyScheduler::cell(i), QStringList{"A", "B", "-", "B", "-"}.at(i % 5));
    for (const char *b : {"Check_GPSCHARGE", "Check_Charge", "Check_Lowc", "Check_Geo", "Check_GLONASS"})
        f.cfg().setValue(b, 1);
    f.cfg().setValue("Check_Logbat", 0);
    f.cfg().select("Option_Mode", 2);
    f.cam().select("Cam_Option1", 0);
    f.cam().setText("cam_phot_count", "5");
    // Threshold codes are set directly on the model; SettingsFileForm::save then turns the whole
    // model into file text.
    f.s->U1 = 184;
    f.s->U2 = 173;
    f.s->U3 = 163;
    return SettingsFileForm::save(*f.s);
}

} // namespace

class TestSettingsCli : public QObject
{
    Q_OBJECT
    QString m_folder;

private slots:
    void initTestCase()
    {
        // Each run gets a fresh application folder. setup.cfg is written into it before any test
        // starts the CLI.
        m_folder = test::freshAppFolder();
        // Unpaced sends keep the test short; the pseudo-terminal still runs at 9600 baud.
        TROVIK_CHECKED(writeFile(m_folder + "setup.cfg", "Version=4.2\r\nTX_latency=0\r\n"));
    }

    void defaultsAndShow()
    {
        const QString path = m_folder + "defaults.cfg";
        const Run d = trovikctl({"settings", "defaults", "--out", path});
        QCOMPARE(d.code, 0);
        const QByteArray file = readFile(path);
        // A default file has exactly 229 "\r\n"-terminated lines, and the timeout line comes
        // first.
        QCOMPARE(file.count("\r\n"), 229);
        QVERIFY(file.startsWith("Text_Timeout=90\r\n"));

        const QString bad = m_folder + "bad.cfg";
        // Each of the six lines is wrong in a different way: a bad check box state, a value out of
        // range, a fractional code, an unknown choice, an unexpected grid key and a line without
        // "=".
        TROVIK_CHECKED(writeFile(bad, "Check_3D=5\r\nText_T_A=99999\r\nU1=183.6\r\nOption_Mode(3)=True\r\nCommand1(13)=B\r\nTrash\r\n"));
        const Run s = trovikctl({"settings", "show", bad});
        QCOMPARE(s.code, 0);
        const QString text = QString::fromLatin1(s.out);
        // Show reports each value with what it counts as, names the skipped lines by number, and
        // counts them at the end.
        for (const char *expected : {"3D Lock required: on  (not in the file: default)",
                                     "Capture Interval Time A/Main: 65535  (file: \"99999\")",
                                     "Voltage threshold 1 (Startup): 3.6 V (code 183.6)", "Receiver mode: High Altitude",
                                     "line 1: \"Check_3D=5\": not a check box state (0, 1 or 2)",
                                     "line 6: \"Trash\": no \"=\"", "Lines that loading skips (2):"})
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(expected + QString("\n") + text));
        // Hour 1, Saturday: the row of Saturday, second column.
        const QString saturday = text.section("\n  Sa", 1, 1).section('\n', 0, 0);
        // The first six characters of the row are its first two columns, padded to width 3, so "A"
        // then "B".
        QCOMPARE(saturday.left(6), QString("  A  B"));
        // The hour header starts with 00 01 02, padded to line up with the grid.
        QVERIFY(text.contains("\n     00 01 02"));
    }

    // Not one line of the file is a setting: show and write say so and exit 1;
    // write does not touch the logger.
    void fileWithoutSettings_data()
    {
        // An empty file, unreadable bytes, and keys that match no setting (such as lower-case
        // text_t_a) all load nothing.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("random bytes") << QByteArray("\x01\x7f\xfe garbage\r\n\r\nfoo bar\n");
        QTest::newRow("only unknown keys") << QByteArray("text_t_a=60\r\nVersion=4.2\r\n");
    }
    void fileWithoutSettings()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_folder + "nothing.cfg";
        TROVIK_CHECKED(writeFile(path, bytes));
        // Both actions run with --demo and must fail the same way: exit 1, one stderr line naming
        // the action and the path, and no stdout.
        for (const char *action : {"show", "write"}) {
            const Run r = trovikctl({"--demo", "settings", action, path});
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, QStringLiteral("trovikctl settings %1: %2: The file holds no settings: nothing was loaded.\n")
                                .arg(QLatin1String(action), path));
            QVERIFY(r.out.isEmpty());
        }
    }

    // A number field given something else: show marks it with the number it
    // counts as; write names each such value and sends nothing.
    void valuesThatAreNoNumbers()
    {
        const QString path = m_folder + "letters.cfg";
        // The five values cover letters, a number with a unit, a valid number, a non-numeric
        // threshold code and a leading space, which show keeps as " 2".
        TROVIK_CHECKED(writeFile(path, "Text_T_A=abc\r\nText_Timeout=120s\r\nText_T_B=300\r\nU1=x\r\nText_Delay= 2\r\n"));
        const Run s = trovikctl({"settings", "show", path});
        QCOMPARE(s.code, 0);
        const QString text = QString::fromLatin1(s.out);
        for (const char *expected : {"Capture Interval Time A/Main: abc  (file: \"abc\" is not a number: counts as 0)\n",
                                     "GPS Timeout: 120s  (file: \"120s\" is not a number: counts as 120)\n",
                                     "Capture Interval Time B: 300\n", "Number of positions before log:  2\n",
                                     "Voltage threshold 1 (Startup): device default (code 0)  (file: \"x\" is not a "
                                     "number: counts as 0)\n"})
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(expected + QString("\n") + text));

        // Write names each value, then refuses before the logger is touched.
        const QString trace = m_folder + "letters.trace";
        // --trace records the traffic in a file; the absence of " tx " below proves nothing was
        // sent.
        const Run w = trovikctl({"--demo", "--trace", trace, "settings", "write", path});
        QCOMPARE(w.code, 1);
        QVERIFY(w.out.isEmpty());
        const QStringList lines = w.err.split('\n');
        // Four messages, each ending in "\n", split into five parts, the last one empty. Only
        // Text_Timeout and Text_T_A block the write; U1 is only reported as taken as 0.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QStringLiteral("trovikctl settings write: %1: Text_Timeout=120s: not a number (GPS Timeout)").arg(path));
        QCOMPARE(lines.at(1), QStringLiteral("trovikctl settings write: %1: Text_T_A=abc: not a number (Capture Interval Time A/Main)").arg(path));
        QCOMPARE(lines.at(2), QStringLiteral("trovikctl settings write: %1: U1=x: not a number, taken as 0 (Voltage threshold 1 (Startup))").arg(path));
        QCOMPARE(lines.at(3), QStringLiteral("trovikctl settings write: Not a whole number: GPS Timeout (\"120s\"), "
                                             "Capture Interval Time A/Main (\"abc\"). Nothing was written to the "
                                             "device; enter a number and write again."));
        QFile recorded(trace);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QVERIFY2(!recorded.readAll().contains(" tx "), "the logger was not touched");
    }

    void writeRefusesImplausibleSettings()
    {
        const QString path = m_folder + "short.cfg";
        // A GPS timeout of 20 s is below the minimum of 30 s, so write refuses it before sending
        // anything.
        TROVIK_CHECKED(writeFile(path, "Text_Timeout=20\r\n"));
        const Run r = trovikctl({"--demo", "settings", "write", path});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QString("trovikctl settings write: GPS Timeout to short. Minimum 30s, better 60-90s.\n"));
        QVERIFY(r.out.isEmpty());

        // A file that does not exist fails with "cannot open" and exit code 1.
        const Run missing = trovikctl({"--demo", "settings", "write", m_folder + "none.cfg"});
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.startsWith("trovikctl settings write: cannot open "), qPrintable(missing.err));
    }

    void writeThenReadGivesTheSameFile()
    {
#if !defined(Q_OS_UNIX)
        // QFAIL makes the check fail on systems without pseudo-terminals instead of letting it
        // pass unrun.
        QFAIL("this check needs POSIX pseudo-terminals, which this system lacks");
#endif
        QProcess logger;
        // The first line the virtual logger prints is its port name, read here after the first
        // output arrives.
        logger.start(QStringLiteral(TROVIK_BINARY_DIR) + "/emulator/trovik-virtual-logger", {"--sw", "62"});
        QVERIFY(logger.waitForStarted(5000));
        QVERIFY(logger.waitForReadyRead(5000));
        const QString port = QString::fromLocal8Bit(logger.readLine()).trimmed();

        const QString written = m_folder + "storable.cfg";
        TROVIK_CHECKED(writeFile(written, storableSettings()));
        // The file is written over the real port. Success is shown by exit 0 and the exact
        // confirmation line.
        const Run w = trovikctl({"--port", port, "settings", "write", written});
        QVERIFY2(w.code == 0, qPrintable(w.err));
        QCOMPARE(w.out, QByteArray("Device successfully configured.\n"));

        const Run r = trovikctl({"--port", port, "settings", "read"}); // to standard output
        // The logger is stopped before the checks, since a failing check returns from the test
        // early.
        logger.kill();
        logger.waitForFinished(3000);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The read-back file must match the written file line for line, so every value in
        // storableSettings has to survive a 6.2 logger unchanged.
        const QList<QByteArray> expected = readFile(written).split('\n');
        const QList<QByteArray> got = r.out.split('\n');
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(got[i], expected[i]);
    }
};

// QTEST_GUILESS_MAIN runs these tests without a GUI application, since they only start processes
// and compare files.
QTEST_GUILESS_MAIN(TestSettingsCli)
#include "tst_settings_cli.moc"
