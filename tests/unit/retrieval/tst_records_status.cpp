// Status records: the message of every event code in both layouts, and where
// such a record is written at all.
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include <QBuffer>
#include <QtTest>

using namespace trovik;

namespace {
// 2016-03-07 10:15:00, bytes 6..8 = 200, 201, 202, then the code and its value.
QByteArray statusRecord(bool isLong, const char *code, int value)
{
    // The buffer is zero-filled to the layout's full length, so every byte after the code value
    // reads as 0 in both layouts.
    QByteArray b(isLong ? kLongRecordBytes : kShortRecordBytes, '\0');
    const int head[] = {19, 7, 10, 15, 0, 200, 201, 202};
    for (int i = 0; i < 8; ++i)
        b[i] = char(head[i]);
    b[8] = code[0];
    b[9] = code[1];
    // Only one byte holds the value; the table keeps values within 0..255, so char() loses
    // nothing.
    b[10] = char(value);
    return b;
}
// Gives the decoder and exporter an unsigned view of the array's bytes; the pointer is valid only
// while the QByteArray it came from lives.
const quint8 *data(const QByteArray &b) { return reinterpret_cast<const quint8 *>(b.constData()); }
} // namespace

class TestRecordStatus : public QObject
{
    Q_OBJECT
private slots:
    void messages_data()
    {
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        // Each code runs in both layouts with its own expected text. An empty text means that
        // layout gives the code no message, as with VI in the long layout and VA and PR in the
        // short one. The BV rows pin the voltage text at 0, 1, 5, 51, 200 and 255, including how
        // trailing zeros are dropped: 5 gives 0.1V and 255 gives 5V.
        const struct { const char *code; int value; const char *shortText; const char *longText; } rows[] = {
            {"ON", 0, "Switch ON manually", "Switch ON manually"},
            {"OF", 0, "Switch OFF manually", "Switch OFF manually"},
            {"BL", 176, "Low battery shutdown", "Low battery shutdown ( 3.45V)"},
            {"BH", 176, "Restart after low battery", "Restart after low battery ( 3.45V)"},
            {"BO", 0, "Enter Blackout period", "Enter Blackout period"},
            {"NP", 0, "No position found", "No position found"},
            {"GO", 0, "GPS ON", "GPS ON"},
            {"BV", 200, "Battery Voltage =  3.92V", "Battery Voltage =  3.92V"},
            {"BV", 255, "Battery Voltage =  5V", "Battery Voltage =  5V"},
            {"BV", 0, "Battery Voltage =  0V", "Battery Voltage =  0V"},
            {"BV", 51, "Battery Voltage =  1V", "Battery Voltage =  1V"},
            {"BV", 5, "Battery Voltage =  0.1V", "Battery Voltage =  0.1V"},
            {"BV", 1, "Battery Voltage =  0.02V", "Battery Voltage =  0.02V"},
            {"VI", 12, "Vibration Counter =  12", ""},
            {"VA", 7, "", "Vibration Counter =  7"},
            {"PR", 3, "", "Problem Flag =  3"},
            {"on", 0, "", ""},
            {"XX", 0, "", ""},
        };
        for (const auto &r : rows) {
            // The value is part of the row name, so the repeated BV code still gets distinct row
            // names.
            QTest::addRow("short %s %d", r.code, r.value) << false << QByteArray(r.code) << r.value << QString(r.shortText);
            QTest::addRow("long %s %d", r.code, r.value) << true << QByteArray(r.code) << r.value << QString(r.longText);
        }
    }
    void messages()
    {
        QFETCH(bool, isLong);
        QFETCH(QByteArray, code);
        QFETCH(int, value);
        QFETCH(QString, message);
        LogRecord r;
        const QByteArray b = statusRecord(isLong, code.constData(), value);
        decode_record(isLong ? RecordLayout::Long : RecordLayout::Short, data(b), false, false, {}, r);
        // Every row must come out as a status record, even the lowercase and unknown codes; the
        // marker bytes decide that, and only the message stays empty.
        QVERIFY(r.status);
        QCOMPARE(r.message.toString(), message);
    }

    // One of bytes 6..8 off by one makes it a fix.
    void positionNotStatus()
    {
        QByteArray b = statusRecord(false, "BV", 200);
        // Changes the last marker byte from 202 to 203, so the record no longer carries the status
        // marker.
        b[7] = char(203);
        LogRecord r;
        decode_short_record(data(b), false, false, {}, r);
        QVERIFY(!r.status);
        QVERIFY(r.message.isEmpty());
        // The same bytes are then read as a position, which fills the latitude text instead of a
        // message.
        QCOMPARE(r.latitude.toString(), QStringLiteral("203.35061"));
    }

    // Only TXT with "Position + Status Info" writes a status line.
    void whereWritten_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("isLong");
        QTest::addColumn<bool>("statusInfo");
        QTest::addColumn<QByteArray>("line");
        for (bool isLong : {false, true}) {
            const char *l = isLong ? "long" : "short";
            // The CSV, BIN and GPX rows ask for status info but still expect nothing written, as
            // does TXT with it turned off.
            QTest::addRow("csv %s", l) << int(ExportFormat::Csv) << isLong << true << QByteArray();
            QTest::addRow("bin %s", l) << int(ExportFormat::Bin) << isLong << true << QByteArray();
            QTest::addRow("gpx %s", l) << int(ExportFormat::Gpx) << isLong << true << QByteArray();
            QTest::addRow("txt positions only %s", l) << int(ExportFormat::Txt) << isLong << false << QByteArray();
        }
        // The date is written month/day/year, the columns between the time and the message stay
        // empty, and the line ends in CRLF. The long layout's line has four more empty columns
        // than the short one.
        QTest::newRow("txt short") << int(ExportFormat::Txt) << false << true
                                   << QByteArray("03/07/2016, 10:15:00, , , , , , , , Battery Voltage =  3.92V\r\n");
        QTest::newRow("txt long") << int(ExportFormat::Txt) << true << true
                                  << QByteArray("03/07/2016, 10:15:00, , , , , , , , , , , , Battery Voltage =  3.92V\r\n");
    }
    void whereWritten()
    {
        QFETCH(int, format);
        QFETCH(bool, isLong);
        QFETCH(bool, statusInfo);
        QFETCH(QByteArray, line);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ExportContext c;
        c.layout = isLong ? RecordLayout::Long : RecordLayout::Short;
        ExportOptions o;
        o.statusInfo = statusInfo;
        RecordExporter e(ExportFormat(format), &out, c, RecordExporter::fixedOptions(o));
        e.addRecord(data(statusRecord(isLong, "BV", 200)));
        // flush must report success even when the exporter wrote nothing.
        QVERIFY(e.flush());
        // The whole buffer is compared, so an empty expectation also means no header or footer was
        // written.
        QCOMPARE(out.data(), line);
    }
};

QTEST_GUILESS_MAIN(TestRecordStatus)
#include "tst_records_status.moc"
