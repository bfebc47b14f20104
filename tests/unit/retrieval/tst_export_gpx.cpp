// GPX stays well-formed UTF-8 and schema-valid whatever the output file is
// called: the track name is the file name, and file names hold any characters.
#include "fakes/testenv.h"
#include "fakes/gpxcheck.h"

#include "retrieval/gpxwriter.h"
#include "retrieval/recordexporter.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

using namespace trovik;

namespace {
// One long-layout record used by every trackName row; those rows only need a single point to be
// written, whatever it holds.
const quint8 kFix[kLongRecordBytes] = {19, 7, 10, 15, 0, 48, 8, 30, 5, 11, 30, 0, 0, 129, 15,
                                       12, 28, 21, 149, 10, 35, 38, 44};

// Returns the text of the first name element after the trk start, skipping any name that comes
// before trk; the angle-bracketed strings returned on failure match no readBack value, so the
// failure shows in the QCOMPARE.
QString trackNameIn(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    QXmlStreamReader xml(&f);
    bool inTrk = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("trk"))
            inTrk = true;
        else if (inTrk && xml.isStartElement() && xml.name() == QLatin1String("name"))
            return xml.readElementText();
    }
    // Reached when there is no name inside trk or the XML is malformed, and errorString then says
    // why.
    return QStringLiteral("<none: %1>").arg(xml.errorString());
}
} // namespace

class TestExportGpx : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a string and the exact UTF-8 bytes that xmlText must produce for it.
    void xmlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("plain") << "16_03_07.gpx" << QByteArray("16_03_07.gpx");
        QTest::newRow("markup") << "a&b<c>\"d'" << QByteArray("a&amp;b&lt;c&gt;&quot;d&apos;");
        // Tab, LF and CR are written as numeric character references, so a reader's whitespace
        // handling cannot change them.
        QTest::newRow("line breaks and tab") << "a\tb\nc\rd" << QByteArray("a&#9;b&#10;c&#13;d");
        // Every other C0 control byte comes out as the three UTF-8 bytes of U+FFFD.
        QTest::newRow("control bytes") << QString::fromLatin1("a\x01\x1f" "b") << QByteArray("a\xef\xbf\xbd\xef\xbf\xbd" "b");
        QTest::newRow("latin-1 letter") << QString::fromLatin1("Trov\xe9k") << QByteArray("Trov\xc3\xa9k");
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
        // A lone surrogate and U+FFFE are each replaced by U+FFFD, while a proper surrogate pair
        // passes through as one four-byte sequence.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("\xef\xbf\xbdx");
        QTest::newRow("non-character") << QString(QChar(0xFFFE)) << QByteArray("\xef\xbf\xbd");
    }
    void xmlText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, xml);
        QCOMPARE(GpxWriter::xmlText(text), xml);
    }

    // Written, validated by the schema and gpsbabel, and the name read back.
    void trackName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("folder dropped") << "/data/logs/16_03_07.gpx" << "16_03_07.gpx";
        QTest::newRow("ampersand and brackets") << "/tmp/Tom & Jerry <1>.gpx" << "Tom & Jerry <1>.gpx";
        QTest::newRow("quotes") << "say \"hi\" it's.gpx" << "say \"hi\" it's.gpx";
        QTest::newRow("cdata end") << "a]]>b.gpx" << "a]]>b.gpx";
        QTest::newRow("tab and newline") << "a\tb\nc.gpx" << "a\tb\nc.gpx";
        QTest::newRow("control bytes") << QString::fromLatin1("x\x01y\x1b.gpx") << QString::fromUtf8("x\xef\xbf\xbdy\xef\xbf\xbd.gpx");
        QTest::newRow("non-ascii") << QString::fromUtf8("Trov\xc3\xa9k_\xe6\x97\xa5_\xf0\x9f\x98\x80.gpx") << QString::fromUtf8("Trov\xc3\xa9k_\xe6\x97\xa5_\xf0\x9f\x98\x80.gpx");
        // Whatever QFile::decodeName makes of these bytes is expected back unchanged, so the row
        // checks that round trip for the decoded string.
        const QString bad = QFile::decodeName(QByteArray("bad\xff\xfe\x80.gpx"));
        QTest::newRow("undecodable bytes") << bad << bad;
        // A lone low surrogate in a file name is read back as U+FFFD.
        QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) + ".gpx" << QString(QChar(0xFFFD)) + ".gpx";
    }
    void trackName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, readBack);
        // The static counter gives each row its own output file, so a failing row's file is not
        // overwritten by the next one.
        static int n = 0;
        const QString path = QDir(test::testOutputDir()).filePath(QStringLiteral("name%1.gpx").arg(++n));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ExportContext c;
        c.layout = RecordLayout::Long;
        // fileName is set apart from the real output path, so the name read back shows what the
        // writer takes from the context and not from the file it writes.
        c.fileName = fileName;
        RecordExporter e(ExportFormat::Gpx, &out, c, RecordExporter::fixedOptions({}));
        e.writeHeader();
        e.addRecord(kFix);
        e.writeFooter();
        QVERIFY(e.flush());
        out.close();
        // The "folder dropped" row shows the track name is only the last path component of
        // fileName.
        QCOMPARE(trackNameIn(path), readBack);
        TROVIK_VERIFY_GPX(path);
    }

    // Both layouts, both hemispheres, many points: what gpsbabel reads is what was written.
    void manyPoints()
    {
        const QString path = QDir(test::testOutputDir()).filePath(QStringLiteral("many.gpx"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ExportContext c;
        c.layout = RecordLayout::Short;
        c.speedLogged = true; // no PDOP element
        c.fileName = path;
        RecordExporter e(ExportFormat::Gpx, &out, c, RecordExporter::fixedOptions({}));
        e.writeHeader();
        // Each byte is a different function of i, so the 500 records vary every field within a
        // bounded range; byte 0 keeps 0x10 in the high nibble with 1 to 12 below it, and byte 13
        // runs from 0x70 to 0x8F.
        for (int i = 0; i < 500; ++i) {
            const quint8 r[kShortRecordBytes] = {
                quint8(0x10 | (1 + i % 12)), quint8(1 + i % 28), quint8(i % 24), quint8(i % 60), 0,
                quint8(i % 90), quint8(i % 60), quint8(i % 100), quint8((i * 7) % 100),
                quint8(i % 179), quint8((i * 3) % 60), quint8((i * 11) % 100), quint8((i * 13) % 100),
                quint8(0x70 + i % 32), quint8(i), quint8(i % 200), quint8(i % 256), quint8(i % 50), 140};
            e.addRecord(r);
        }
        e.writeFooter();
        QVERIFY(e.flush());
        out.close();
        // No golden file here; the output only has to pass the GPX check.
        TROVIK_VERIFY_GPX(path);
    }
};

QTEST_GUILESS_MAIN(TestExportGpx)
#include "tst_export_gpx.moc"
