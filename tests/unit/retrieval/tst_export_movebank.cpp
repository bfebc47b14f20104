// The Movebank CSV: golden files from the same byte dumps as the other
// formats, "." decimals under a German locale, quoting, what it leaves out,
// and a read back by Python's csv module.
#include "fakes/testenv.h"

#include "retrieval/bytedump.h"
#include "retrieval/movebankwriter.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <clocale>

using namespace trovik;

namespace {

// Returns an empty array on an unreadable file, so golden's non-empty check catches a missing
// golden file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a parse failure it only warns and returns the dump as parse left it, so the mismatch is
// caught by the caller's comparison.
ByteDump loadDump(const QString &name)
{
    ByteDump dump;
    int line = 0;
    QString error;
    if (!ByteDump::parse(readFile(QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + name), 0, dump, line, error))
        qWarning("%s: %s", qPrintable(name), qPrintable(error));
    return dump;
}

// The bytes written and the writer's counts of records it left out, read after flush.
struct Written {
    QByteArray bytes;
    ExportWriter::LeftOut leftOut;
};

// Exports into an in-memory buffer; the layout follows recordSize alone with no L override, the
// format is set explicitly, and the flush result is ignored.
Written write(const ByteDump &dump, const QString &flags, const QByteArray &name, const QString &serial,
              double tempCorr = 0)
{
    ExportOptions o;
    o.temperatureCorrection = tempCorr;
    ExportContext c;
    c.layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
    c.temperatureLogged = flags.contains('T');
    c.speedLogged = flags.contains('S');
    c.deviceName = name;
    c.serial = serial;
    c.fileName = QStringLiteral("track.movebank.csv");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    RecordExporter e(ExportFormat::Movebank, &buffer, c, RecordExporter::fixedOptions(o));
    e.writeHeader();
    for (int i = 0; i < dump.count(); ++i)
        e.addRecord(dump.record(i));
    e.writeFooter();
    e.flush();
    // leftOut is read after writeFooter and flush, so it counts every record that was passed in.
    return {buffer.data(), e.writer().leftOut()};
}

// A 23-byte record: stamp, then a fix at 48.5 N / 11.25 E, or a status event.
QByteArray longRecord(int month, int day, int hour, bool status = false)
{
    // The record starts zero-filled, so every byte not set below stays 0.
    QByteArray r(kLongRecordBytes, '\0');
    // The high nibble is 1 and the low nibble is the month; leftOutAndCounted passes month 0 and
    // day 31 of April to get records without a valid time.
    r[0] = char((1 << 4) | month);
    r[1] = char(day);
    r[2] = char(hour);
    // A status record sets bytes 5 to 9 and returns before any position byte is written.
    if (status) {
        r[5] = char(200);
        r[6] = char(201);
        r[7] = char(202);
        r[8] = 'O';
        r[9] = 'N';
        return r;
    }
    // Degrees and minutes: 48 + 30/60 = 48.5 and 11 + 15/60 = 11.25, as leftOutAndCounted reads
    // back.
    r[5] = 48;
    r[6] = 30;
    r[9] = 11;
    r[10] = 15;
    r[13] = char(0x80);
    r[16] = char(5 << 2);
    return r;
}

} // namespace

class TestExportMovebank : public QObject
{
    Q_OBJECT
private slots:
    void golden_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("flags"); // T temperature_logged, S speed_logged
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<double>("tempCorr");
        // The serial becomes tag-local-identifier and the name becomes
        // individual-local-identifier, as columnsAndUnits shows with "1041,Trovik".
        QTest::newRow("long: every column") << "long.dump" << "long.movebank.csv" << "" << QByteArray("Trovik") << "1041" << 0.0;
        QTest::newRow("short: no speed, no temperature; quoted name")
            << "short.dump" << "short.movebank.csv" << "" << QByteArray("Dog, \"Rex\"") << "1041" << 0.0;
        QTest::newRow("short with speed and temperature; no name, no serial")
            << "short.dump" << "short_speed_temp.movebank.csv" << "TS" << QByteArray() << "" << -1.5;
    }
    void golden()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, flags);
        QFETCH(QByteArray, name);
        QFETCH(QString, serial);
        QFETCH(double, tempCorr);
        const QByteArray want = readFile(QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + expected);
        QVERIFY(!want.isEmpty());
        const Written w = write(loadDump(input), flags, name, serial, tempCorr);
        QCOMPARE(w.bytes, want);
        // Each golden dump holds four status records that are left out, and none is left out for
        // lacking a valid time.
        QCOMPARE(w.leftOut.status, qint64(4));
        QCOMPARE(w.leftOut.untimed, qint64(0));

        // The same file under a German locale: "." stays the decimal point.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The current locale name is copied first, because the string setlocale returns may be
        // overwritten by the next setlocale call.
        const QByteArray cLocale = std::setlocale(LC_ALL, nullptr);
        // If de_DE.UTF-8 is not installed this call fails and leaves the C locale unchanged, so
        // only the QLocale part is exercised.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        const Written german = write(loadDump(input), flags, name, serial, tempCorr);
        // Both locales are restored before the comparison, so a failing QCOMPARE does not leave
        // later tests under the German locale.
        std::setlocale(LC_ALL, cLocale.constData());
        QLocale::setDefault(before);
        QCOMPARE(german.bytes, want);
    }

    void columnsAndUnits()
    {
        const QByteArray longFile = readFile(QStringLiteral(TROVIK_TEST_DATA_DIR "/export/long.movebank.csv"));
        QVERIFY(longFile.startsWith(
            "event-id,visible,timestamp,location-long,location-lat,height-above-msl,ground-speed,"
            "gps:satellite-count,gps:hdop,external-temperature,sensor-type,tag-local-identifier,"
            "individual-local-identifier\r\n"));
        // The documented fix: 10 knots are 5.144 m/s, UTC time with milliseconds.
        QVERIFY(longFile.contains("\r\n1,true,2016-03-07 10:15:00.000,11.5,48.1383417,542,5.144,7,1.2,21,gps,1041,Trovik\r\n"));
    }

    // A field is quoted when it holds a comma, a quote, a line break or a leading blank; inner
    // quotes are doubled, and empty text stays empty with no quotes.
    void quoting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("plain") << QByteArray("Trovik 7") << QByteArray("Trovik 7");
        QTest::newRow("comma") << QByteArray("Dog, Rex") << QByteArray("\"Dog, Rex\"");
        QTest::newRow("quote") << QByteArray("Rex \"Jr\"") << QByteArray("\"Rex \"\"Jr\"\"\"");
        QTest::newRow("line break") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
        QTest::newRow("leading blank") << QByteArray(" Rex") << QByteArray("\" Rex\"");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void quoting()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, field);
        QCOMPARE(MovebankWriter::csvField(text), field);
    }

    // Status records and fixes of no real moment are left out and counted;
    // the event ids stay a plain sequence.
    void leftOutAndCounted()
    {
        ByteDump dump;
        dump.recordSize = kLongRecordBytes;
        // Six records: a position on 03-07 at 10 h, a status record, April 31, hour 24, a position
        // on 03-08 at 9 h, and month 0; so one status record and three untimed ones are left out.
        dump.bytes = longRecord(3, 7, 10) + longRecord(3, 7, 11, true) + longRecord(4, 31, 10)
                     + longRecord(3, 7, 24) + longRecord(3, 8, 9) + longRecord(0, 1, 1);
        const Written w = write(dump, QString(), QByteArray("Rex"), QStringLiteral("7"));
        QCOMPARE(w.leftOut.status, qint64(1));
        QCOMPARE(w.leftOut.untimed, qint64(3));
        const QList<QByteArray> lines = w.bytes.split('\n');
        QCOMPARE(lines.size(), 4); // header, two fixes, the empty rest after the last line end
        // The event ids are 1 and 2, so records that are left out take no id.
        QVERIFY(lines.at(1).startsWith("1,true,2016-03-07 10:00:00.000,11.25,48.5,0,"));
        QVERIFY(lines.at(2).startsWith("2,true,2016-03-08 09:00:00.000,11.25,48.5,0,"));
    }

    // The Movebank format needs the full ".movebank.csv" suffix in any letter case; without the
    // dot before movebank the name falls back to plain CSV.
    void formatTableRow()
    {
        QCOMPARE(exportFormatForFileName(QStringLiteral("/data/1041_Rex_161207.movebank.csv")).format,
                 ExportFormat::Movebank);
        QCOMPARE(exportFormatForFileName(QStringLiteral("REX.MOVEBANK.CSV")).format, ExportFormat::Movebank);
        QCOMPARE(exportFormatForFileName(QStringLiteral("rexmovebank.csv")).format, ExportFormat::Csv);
        QCOMPARE(exportFormatForFileName(QStringLiteral("rex.csv")).format, ExportFormat::Csv);
        const ExportFormatInfo *byName = exportFormatByName(u"movebank");
        QVERIFY(byName);
        QCOMPARE(byName->extension(), QStringLiteral("movebank.csv"));
        // The dialog filter alternates descriptions and patterns separated by "|", with the
        // Movebank entry last.
        QVERIFY(exportDialogFilter().endsWith(QStringLiteral("|Movebank CSV (*.movebank.csv)|*.movebank.csv")));
    }

    // Python's csv module reads the file back: the same count and positions.
    void readBackByPython()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // The test fails rather than skips when python3 cannot be found.
        QVERIFY2(!python.isEmpty(), "python3 is not installed (scripts/setup installs it)");
        const QString path = QDir(test::testOutputDir()).filePath(QStringLiteral("readback.movebank.csv"));
        const ByteDump dump = loadDump(QStringLiteral("long.dump"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(write(dump, QString(), QByteArray("Dog, \"Rex\""), QStringLiteral("1041")).bytes);
        }
        QProcess p;
        // The script prints the DictReader row count and then, for each row, the longitude and
        // latitude as floats and both identifiers, so the quoted name must come back as Dog,
        // "Rex".
        p.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import csv,sys\n"
                                        "rows=list(csv.DictReader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                        "print(len(rows))\n"
                                        "for r in rows: print(float(r['location-long']), float(r['location-lat']),"
                                        " r['individual-local-identifier'], r['tag-local-identifier'])\n"),
                         path});
        // waitForFinished gives the process at most 60000 ms.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // long.dump yields three positions once its four status records are left out; Python
        // prints whole values as 11.0 and 48.0, so the last row checks the numbers, not the text
        // in the file.
        QCOMPARE(out, (QStringList{"3", "11.5 48.1383417 Dog, \"Rex\" 1041",
                                   "-151.205015 -33.8679183 Dog, \"Rex\" 1041", "11.0 48.0 Dog, \"Rex\" 1041"}));
    }
};

QTEST_GUILESS_MAIN(TestExportMovebank)
#include "tst_export_movebank.moc"
