// The data checks in the exports: Movebank CSV and GeoJSON of the fixture
// track that trips every rule once against their golden files, and every
// format with the checks on against the same format with them off: only
// Movebank CSV and GeoJSON differ, and only by the flags.
#include "retrieval/bytedump.h"
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace trovik;

namespace {

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened yields an empty array, which golden catches with its isEmpty
    // check.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString dataPath(const QString &name)
{
    // The data folder is a string literal set at build time and joined to the name by literal
    // concatenation.
    return QStringLiteral(TROVIK_TEST_DATA_DIR "/") + name;
}

QByteArray exportDump(const QString &input, ExportFormat format, const DataCheckSettings &checks,
                      const QString &fileName = QStringLiteral("flagged"))
{
    ByteDump dump;
    int line = 0;
    QString error;
    // A parse failure only warns. The export still runs on whatever the dump holds, and the later
    // comparisons fail instead.
    if (!ByteDump::parse(readFile(dataPath(input)), 0, dump, line, error))
        qWarning("%s: %s", qPrintable(input), qPrintable(error));
    ExportContext c;
    // The layout follows from the dump's record size: kLongRecordBytes gives Long, and any other
    // size gives Short.
    c.layout = dump.recordSize == kLongRecordBytes ? RecordLayout::Long : RecordLayout::Short;
    c.deviceName = "Trovik";
    c.serial = QStringLiteral("1041");
    c.fileName = fileName;
    c.checks = checks;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Both the checks-on and checks-off runs pass the same default options through fixedOptions,
    // so only c.checks differs between them.
    RecordExporter e(format, &buffer, c, RecordExporter::fixedOptions(ExportOptions()));
    e.writeHeader();
    for (int i = 0; i < dump.count(); ++i)
        e.addRecord(dump.record(i));
    e.writeFooter();
    e.flush();
    return buffer.data();
}

} // namespace

class TestExportChecks : public QObject
{
    Q_OBJECT
private slots:
    // tests/data/checks/README.md says how the golden files were made.
    void golden_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("movebank") << int(ExportFormat::Movebank) << "checks/flagged.movebank.csv";
        QTest::newRow("geojson") << int(ExportFormat::GeoJson) << "checks/flagged.geojson";
    }
    void golden()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        const QByteArray golden = readFile(dataPath(expected));
        QVERIFY(!golden.isEmpty());
        // The golden file's own base name is passed as the export name, so any output that carries
        // the name can match it byte for byte.
        QCOMPARE(exportDump(QStringLiteral("checks/flagged.dump"), ExportFormat(format), DataCheckSettings(),
                            QFileInfo(expected).fileName()),
                 golden);
    }

    // Every rule flags one fix of the fixture, and the flags sit on the fixes
    // the fixture's README names.
    void fixtureTripsEveryRuleOnce()
    {
        const QByteArray csv = exportDump(QStringLiteral("checks/flagged.dump"), ExportFormat::Movebank, DataCheckSettings());
        const QList<QByteArray> lines = csv.split('\n');
        QList<int> flagged;
        // Row 0 is the header. Splitting on '\n' leaves the '\r' of each CRLF line end, so a
        // flagged row ends in ",TRUE\r".
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].endsWith(",TRUE\r"))
                flagged << i;
        QCOMPARE(flagged, (QList<int>{3, 4, 5, 7, 8}));
        const QByteArray json = exportDump(QStringLiteral("checks/flagged.dump"), ExportFormat::GeoJson, DataCheckSettings());
        // Each rule name appears exactly once as a flag value, and there are five flags in all.
        for (const CheckRuleInfo &r : checkRules())
            QCOMPARE(json.count(QByteArray("\"flag\":\"") + r.name + '"'), qsizetype(1));
        QCOMPARE(json.count("\"flag\":"), qsizetype(5));
    }

    void onlyTheFlagsChange_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("format");
        // Every format runs on the three export dumps, including an empty one, and on the fixture
        // that trips the rules.
        for (const char *input : {"export/short.dump", "export/long.dump", "export/empty.dump", "checks/flagged.dump"})
            for (const ExportFormatInfo &f : exportFormats())
                QTest::addRow("%s %s", input, f.name) << QString::fromLatin1(input) << int(f.format);
    }
    void onlyTheFlagsChange()
    {
        QFETCH(QString, input);
        QFETCH(int, format);
        const QByteArray off = exportDump(input, ExportFormat(format), DataCheckSettings::none());
        const QByteArray on = exportDump(input, ExportFormat(format), DataCheckSettings());
        // A context that does not name the checks writes today's file.
        ExportContext plain;
        // A default context has no check turned on, so exports that set nothing keep their earlier
        // output.
        QVERIFY(!plain.checks.any());
        // Only the binary format may give no bytes at all.
        QVERIFY(!off.isEmpty() || format == int(ExportFormat::Bin));
        QByteArray stripped = on;
        if (ExportFormat(format) == ExportFormat::Movebank) {
            // The checks-on Movebank header is the checks-off header with one extra column added
            // before the CRLF.
            QVERIFY(on.startsWith(off.left(off.indexOf('\r')) + ",import-marked-outlier\r\n"));
            const qsizetype rows = on.count('\n');
            // Every line except the header ends in TRUE or FALSE; the +1 counts the header line.
            QCOMPARE(on.count(",TRUE\r\n") + on.count(",FALSE\r\n") + 1, rows);
            // The header suffix is removed first, then the value at the end of each row, which
            // leaves exactly the checks-off file.
            stripped.replace(",import-marked-outlier\r\n", "\r\n");
            stripped.replace(",TRUE\r\n", "\r\n");
            stripped.replace(",FALSE\r\n", "\r\n");
        } else if (ExportFormat(format) == ExportFormat::GeoJson) {
            // GeoJSON flags are removed as a ,"flag":"…" property whose value is lower-case rule
            // names and commas.
            stripped = QString::fromUtf8(on).remove(QRegularExpression(QStringLiteral(",\"flag\":\"[a-z,]+\""))).toUtf8();
        }
        QCOMPARE(stripped, off);
        // For every format other than these two, the checks leave the bytes identical.
        if (ExportFormat(format) != ExportFormat::Movebank && ExportFormat(format) != ExportFormat::GeoJson)
            QCOMPARE(on, off);
    }
};

QTEST_GUILESS_MAIN(TestExportChecks)
#include "tst_export_checks.moc"
