// The format table: choice by file name, the save dialog's filter, and a
// device that refuses bytes.
#include "retrieval/exportformats.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QtTest>

using namespace trovik;

class TestExportFormats : public QObject
{
    Q_OBJECT
private slots:
    void byFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("format");
        // Together the rows show that the match ignores case, that a missing or unknown extension
        // gives Csv, and that only the trailing extension counts.
        QTest::newRow("csv") << "/x/16_03_07.csv" << int(ExportFormat::Csv);
        QTest::newRow("bin upper case") << "/x/16_03_07.BIN" << int(ExportFormat::Bin);
        QTest::newRow("txt mixed case") << "a.Txt" << int(ExportFormat::Txt);
        QTest::newRow("gpx") << "C:/logs/a.gpx" << int(ExportFormat::Gpx);
        QTest::newRow("no extension") << "12345_160307" << int(ExportFormat::Csv);
        QTest::newRow("kml") << "/x/a.KML" << int(ExportFormat::Kml);
        QTest::newRow("geojson") << "/x/a.geojson" << int(ExportFormat::GeoJson);
        QTest::newRow("json is not geojson") << "/x/a.json" << int(ExportFormat::Csv);
        QTest::newRow("unknown extension") << "a.kmz" << int(ExportFormat::Csv);
        // No dot is needed: a name ending in "bin" already selects Bin.
        QTest::newRow("last three characters only") << "abin" << int(ExportFormat::Bin);
        QTest::newRow("inner extension ignored") << "a.gpx.csv" << int(ExportFormat::Csv);
    }
    void byFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(int, format);
        QCOMPARE(int(exportFormatForFileName(fileName).format), format);
    }

    void table()
    {
        // The filter alternates a label and its pattern, separated by '|', in table order.
        // Movebank's pattern is the double extension .movebank.csv.
        QCOMPARE(exportDialogFilter(),
                 QStringLiteral("CSV for Data Viewer (*.csv)|*.csv|Text Table with additional data (*.txt)|*.txt|"
                                "GPX Format (*.gpx)|*.gpx|Compressed Binary Format (*.bin)|*.bin|"
                                "KML for Google Earth (*.kml)|*.kml|"
                                "GeoJSON for web maps and GIS (*.geojson)|*.geojson|"
                                "Movebank CSV (*.movebank.csv)|*.movebank.csv"));
        // The lookup by name ignores case ("GPX", "bin"), and an unknown name gives a null result.
        QVERIFY(exportFormatByName(u"GPX"));
        QCOMPARE(int(exportFormatByName(u"bin")->format), int(ExportFormat::Bin));
        QVERIFY(!exportFormatByName(u"xls"));
        // Each table entry maps back to itself through exportFormatInfo.
        for (const ExportFormatInfo &f : exportFormats())
            QCOMPARE(int(exportFormatInfo(f.format).format), int(f.format));
    }

    // A device that takes no bytes is reported, not passed over.
    void writeFailure()
    {
        QBuffer readOnly;
        // A read-only buffer accepts no writes. The failure must surface in flush, hasError and a
        // non-empty errorString.
        readOnly.open(QIODevice::ReadOnly);
        RecordExporter e(ExportFormat::Csv, &readOnly, ExportContext(), {});
        e.writeHeader();
        QVERIFY(!e.flush());
        QVERIFY(e.hasError());
        QVERIFY(!e.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_export_formats.moc"
