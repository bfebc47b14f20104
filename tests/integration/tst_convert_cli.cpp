// trovikctl convert end to end: the real binary, real files.
#include "fakes/testenv.h"
#include "fakes/gpxcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// Outcome of one trovikctl run: the exit code, or -1 when the process did not exit normally, and
// its standard error text.
struct Run {
    int code = -1;
    QString err;
};

// Starts the built binary with "convert" put before the given arguments and waits up to 60
// seconds. The result of waitForFinished is not checked, so the exit status alone decides the
// code.
Run convert(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), QStringList{"convert"} + args);
    p.waitForFinished(60000);
    Run r;
    // A crash maps to -1, so it can never pass for the 0, 1 or 2 the tests expect.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Only standard error is captured here; tests that check standard output start their own
    // QProcess.
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY inside this void helper only returns from the helper, which is why callers wrap
// it in TROVIK_CHECKED.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// golden() points into the checked-in export data folder, and tmp() into the per-run test output
// folder.
QString golden(const QString &name) { return QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + name; }
QString tmp(const QString &name) { return QDir(trovik::test::testOutputDir()).filePath(name); }

} // namespace

class TestConvertCli : public QObject
{
    Q_OBJECT
private slots:
    // Fails the whole test case at once when the binary is missing, instead of every row reporting
    // a failed start.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl")).isExecutable(),
                 "trovikctl is not built: build the target trovikctl (scripts/build builds it with the tests)");
    }

    void binRoundTrip_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("short") << golden("short.bin");
        QTest::newRow("long") << golden("long.bin");
        QTest::newRow("empty") << golden("empty.bin");
        // Larger than the writer's buffer, so the output leaves in several blocks.
        QByteArray big;
        // Builds 6000 lines of 23 values each, every value being (i*31 + b*7) % 200 + 1 and so
        // within 1..200. For example, i=1 and b=2 give 45 % 200 + 1 = 46. No line can be all 0 or
        // all 255, the erased patterns the converter skips.
        for (int i = 0; i < 6000; ++i) {
            QByteArrayList values;
            for (int b = 0; b < 23; ++b)
                values << QByteArray::number((i * 31 + b * 7) % 200 + 1);
            big += values.join(' ') + "\r\n";
        }
        // The file is written in the data slot so that its path can travel in the row.
        TROVIK_CHECKED(writeFile(tmp("big.bin"), big));
        QTest::newRow("6000 records") << tmp("big.bin");
    }
    void binRoundTrip()
    {
        QFETCH(QString, input);
        // The upper-case .BIN ending still selects the bin format, so the output must equal the
        // input byte for byte.
        const QString out = tmp("roundtrip.BIN");
        // Removed first, so a file left by an earlier row cannot pass the comparison.
        QFile::remove(out);
        const Run r = convert({input, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFile(out), readFile(input));
    }

    // The CLI gives what the core's golden files hold.
    void goldenParity_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The name is built from Latin-1 and carries a 0x01 byte, an escape byte and an accented
        // letter; short.csv holds how they must come out.
        QTest::newRow("csv name with control bytes")
            << QStringList{"--name", QString::fromLatin1("Tr\x01\x1bov\xe9k 7")} << "short.dump" << "short.csv";
        QTest::newRow("txt speed temperature")
            << QStringList{"--speed-logged", "--temperature-logged", "--temp-corr", "-1.5"} << "short.dump" << "short_speed_temp.txt";
        QTest::newRow("csv speed temperature")
            << QStringList{"--speed-logged", "--temperature-logged", "--name", "Trovik"} << "short.dump" << "short_speed_temp.csv";
        QTest::newRow("txt positions only")
            << QStringList{"--positions-only", "--separator", "semicolon", "--date", "ymd", "--timezone", "-1"}
            << "long.dump" << "long_positions.txt";
        QTest::newRow("gpx") << QStringList{"--timezone", "2"} << "long.dump" << "long.gpx";
        QTest::newRow("empty txt long") << QStringList{"--layout", "long"} << "empty.dump" << "empty.txt";
    }
    // The output takes the golden file's own name inside tmp. GPX output is also run through the
    // GPX check macro.
    void goldenParity()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString out = tmp(expected);
        const Run r = convert(args + QStringList{golden(input), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFile(out), readFile(golden(expected)));
        if (expected.endsWith(QLatin1String(".gpx")))
            TROVIK_VERIFY_GPX(out);
    }

    // The format comes from the output extension, compared without regard to case, and an unknown
    // extension gives CSV. --format overrides the extension and ignores case too, and a
    // ".movebank.csv" ending selects Movebank rather than plain CSV.
    void formatChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("extension txt") << QStringList() << "out.TXT" << QByteArray("Date, Time,");
        QTest::newRow("unknown extension is csv") << QStringList() << "out.dat" << QByteArray("Name:\r\n");
        QTest::newRow("--format wins") << QStringList{"--format", "gpx"} << "out.csv" << QByteArray("<?xml");
        // Bin output starts with the first record written back as decimal byte text.
        QTest::newRow("--format bin") << QStringList{"--format", "BIN"} << "out.txt" << QByteArray("19 7 10 15 0 48");
        QTest::newRow("ending movebank.csv") << QStringList() << "out.Movebank.csv" << QByteArray("event-id,visible,");
        QTest::newRow("--format movebank") << QStringList{"--format", "movebank"} << "out.csv" << QByteArray("event-id,visible,");
    }
    void formatChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(QByteArray, start);
        const Run r = convert(args + QStringList{golden("short.dump"), tmp(output)});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // On failure the message shows the first 40 bytes of the output.
        QVERIFY2(readFile(tmp(output)).startsWith(start), readFile(tmp(output)).left(40).constData());
    }

    // Movebank CSV under a German locale: the golden file as it stands (made
    // without the data checks), and the records it left out counted on
    // standard output.
    void movebankGermanLocale()
    {
        const QString out = tmp(QStringLiteral("german.movebank.csv"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both LANG and LC_ALL are set, so the host's own locale cannot leak in; the output must
        // still match the golden file byte for byte.
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"),
                {"convert", "--no-checks", "--name", "Trovik", "--serial", "1041", golden("long.dump"), out});
        // This wait is checked here, unlike in convert(), so a hang fails at this step.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // The summary of left-out records goes to standard output as exactly one line.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("Left out of the file: 4 status records, 0 fixes with an impossible time\n"));
        QCOMPARE(readFile(out), readFile(golden("long.movebank.csv")));
    }

    // The data checks are on unless switched off, as Setup starts; a limit
    // moves where its rule starts.
    void dataChecks_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("golden");     // expected file in tests/data/checks, or empty
        QTest::addColumn<int>("flagged");        // fixes marked TRUE / points with a flag
        // Default and explicit --checks give the same golden file with 5 flagged fixes. Each
        // changed limit below drops the count to 4, one fix fewer.
        QTest::newRow("movebank, default") << QStringList() << "flagged.movebank.csv" << "flagged.movebank.csv" << 5;
        QTest::newRow("movebank, --checks") << QStringList{"--checks"} << "flagged.movebank.csv" << "flagged.movebank.csv" << 5;
        QTest::newRow("geojson, default") << QStringList() << "flagged.geojson" << "flagged.geojson" << 5;
        QTest::newRow("movebank, --no-checks") << QStringList{"--no-checks"} << "off.movebank.csv" << "" << 0;
        QTest::newRow("geojson, --no-checks") << QStringList{"--no-checks"} << "off.geojson" << "" << 0;
        QTest::newRow("3 satellites are enough") << QStringList{"--check-min-satellites", "3"} << "sats.movebank.csv" << "" << 4;
        // The option=value form is accepted as well as a separate value.
        QTest::newRow("HDOP 8.5 is allowed") << QStringList{"--check-max-hdop=8.5"} << "hdop.geojson" << "" << 4;
        QTest::newRow("the jump is allowed") << QStringList{"--check-max-speed", "400"} << "speed.movebank.csv" << "" << 4;
    }
    void dataChecks()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(QString, golden);
        QFETCH(int, flagged);
        // Every row converts the same checks fixture; only the options and the output type differ.
        const QString fixture = QStringLiteral(TROVIK_TEST_DATA_DIR "/checks/flagged.dump");
        const QString out = tmp(output);
        const Run r = convert(args + QStringList{"--name", "Trovik", "--serial", "1041", fixture, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QByteArray bytes = readFile(out);
        if (!golden.isEmpty())
            QCOMPARE(bytes, readFile(QStringLiteral(TROVIK_TEST_DATA_DIR "/checks/") + golden));
        // In CSV a flagged fix ends its line with ",TRUE", and the outlier column is present only
        // when something is flagged. In GeoJSON each flagged point carries a "flag" key.
        if (output.endsWith(QLatin1String(".csv"))) {
            QCOMPARE(bytes.contains("import-marked-outlier"), flagged > 0);
            QCOMPARE(int(bytes.count(",TRUE\r\n")), flagged);
        } else {
            QCOMPARE(int(bytes.count("\"flag\":")), flagged);
        }
    }

    // A GPX whose real file name needs escaping.
    void awkwardGpxName()
    {
        // The file name holds &, <, " and >, which must appear escaped as &amp;, &lt;, &quot; and
        // &gt; inside the GPX name element, .gpx ending included.
        const QString out = tmp(QStringLiteral("Tom & Jerry <\"1\">.gpx"));
        const Run r = convert({golden("long.dump"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(readFile(out).contains("<name>Tom &amp; Jerry &lt;&quot;1&quot;&gt;.gpx</name>"));
        TROVIK_VERIFY_GPX(out);
    }

    void erasedRecordsSkipped()
    {
        // Three lines: all 255, all 0, and one real record. The bin output holds only the real
        // record, so both erased patterns are dropped.
        TROVIK_CHECKED(writeFile(tmp("erased.dump"), QByteArray("255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255\r\n"
                                                 "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
                                                 "19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n")));
        const Run r = convert({tmp("erased.dump"), tmp("erased.bin")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFile(tmp("erased.bin")), QByteArray("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n"));
    }

    // A bad line stops everything: a message with its number, no file, and an
    // existing file left as it was.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // s has 19 values and l has 23, the two record layouts named in the messages.
        const QByteArray s("19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n");
        const QByteArray l("19 7 10 15 0 48 8 30 5 11 30 0 0 129 15 12 28 21 149 10 35 38 44\r\n");
        QTest::newRow("short of a byte") << s + s + "19 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21\r\n" << QStringList() << "line 3: 18 byte values, a record here has 19";
        QTest::newRow("not a number") << s + "19 7 10 x5 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\r\n" << QStringList() << "line 2: \"x5\" is not a decimal byte value";
        QTest::newRow("above 255") << s + "\r\n" + s + "19 7 10 15 0 48 8 300 5 11 30 0 0 128 15 12 28 21 149\r\n" << QStringList() << "line 4: 300 is not a byte value (0..255)";
        // A bare "\n" line ending is read, and "-1" fails as not a decimal value before any range
        // check.
        QTest::newRow("negative") << QByteArray("-1 7 10 15 0 48 8 30 5 11 30 0 0 128 15 12 28 21 149\n") << QStringList() << "line 1: \"-1\" is not a decimal byte value";
        // The first record fixes the layout, so after a 23-value line a 19-value line is rejected.
        QTest::newRow("layouts mixed") << l + s << QStringList() << "line 2: 19 byte values, a record here has 23";
        QTest::newRow("neither layout") << QByteArray("1 2 3\r\n") << QStringList() << "line 1: 3 byte values, a record has 19 or 23";
        // --layout long demands 23 values even from the first line.
        QTest::newRow("layout given") << s << QStringList{"--layout", "long"} << "line 1: 19 byte values, a record here has 23";
    }
    void badInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString in = tmp("bad.dump");
        TROVIK_CHECKED(writeFile(in, input));

        // Removed first, so the check that no file was created means something.
        const QString fresh = tmp("fresh.csv");
        QFile::remove(fresh);
        Run r = convert(args + QStringList{in, fresh});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The error is exactly one line of standard error.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY(!QFile::exists(fresh));

        const QString existing = tmp("existing.gpx");
        // A failed run must leave an existing file untouched, and no other file whose name starts
        // with existing.gpx may be left beside it, hidden files included.
        TROVIK_CHECKED(writeFile(existing, "the old file\r\n"));
        r = convert(args + QStringList{in, existing});
        QCOMPARE(r.code, 1);
        QCOMPARE(readFile(existing), QByteArray("the old file\r\n"));
        QCOMPARE(QDir(trovik::test::testOutputDir()).entryList({"existing.gpx*"}, QDir::Files | QDir::Hidden),
                 QStringList{"existing.gpx"});
    }

    // Each row gives bad options and a substring of the expected message; the input file itself is
    // valid.
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("format") << QStringList{"--format", "xls"} << "unknown format";
        QTest::newRow("layout") << QStringList{"--layout", "medium"} << "--layout";
        QTest::newRow("date") << QStringList{"--date", "dmy"} << "--date";
        QTest::newRow("separator") << QStringList{"--separator", "tab"} << "--separator";
        // 13 is out of range and 1.5 is not whole, while -1 and 2 pass in goldenParity.
        QTest::newRow("timezone range") << QStringList{"--timezone", "13"} << "--timezone";
        QTest::newRow("timezone fraction") << QStringList{"--timezone", "1.5"} << "--timezone";
        QTest::newRow("temp-corr") << QStringList{"--temp-corr", "warm"} << "--temp-corr";
        QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
        QTest::newRow("checks on and off") << QStringList{"--checks", "--no-checks"} << "--checks or --no-checks";
        QTest::newRow("satellites a fraction") << QStringList{"--check-min-satellites", "3.5"} << "--check-min-satellites";
        // 64 is refused, in the option=value form as well.
        QTest::newRow("satellites beyond 63") << QStringList{"--check-min-satellites=64"} << "--check-min-satellites";
        QTest::newRow("hdop negative") << QStringList{"--check-max-hdop=-0.5"} << "--check-max-hdop";
        QTest::newRow("hdop a word") << QStringList{"--check-max-hdop", "low"} << "--check-max-hdop";
        QTest::newRow("speed 0") << QStringList{"--check-max-speed", "0"} << "--check-max-speed";
        // Setting a limit together with --no-checks is a conflict.
        QTest::newRow("a limit with --no-checks") << QStringList{"--no-checks", "--check-max-speed", "20"} << "--no-checks";
    }
    void badOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString out = tmp("opts.csv");
        QFile::remove(out);
        const Run r = convert(args + QStringList{golden("short.dump"), out});
        QCOMPARE(r.code, 2); // the command line, not the files
        QVERIFY2(r.err.startsWith("trovikctl convert: ") && r.err.contains(message), qPrintable(r.err));
        // A command-line error creates no output file.
        QVERIFY(!QFile::exists(out));
    }

    // A missing input gives exit code 1, a "cannot read" message and no output file.
    void missingInput()
    {
        const Run r = convert({tmp("no-such.dump"), tmp("x.csv")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("cannot read"), qPrintable(r.err));
        QVERIFY(!QFile::exists(tmp("x.csv")));
    }

    // --help exits 0 and prints its text on standard output; only the ten options listed below are
    // checked for.
    void help()
    {
        QProcess p;
        p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), {"convert", "--help"});
        p.waitForFinished(30000);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray text = p.readAllStandardOutput();
        for (const char *option : {"--format", "--layout", "--temperature-logged", "--speed-logged", "--date",
                                   "--separator", "--positions-only", "--temp-corr", "--timezone", "--name"})
            QVERIFY2(text.contains(option), option);
    }
};

// Runs without a GUI application; the moc include is needed for the Q_OBJECT class declared in
// this file.
QTEST_GUILESS_MAIN(TestConvertCli)
#include "tst_convert_cli.moc"
