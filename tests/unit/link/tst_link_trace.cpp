// The serial trace: what the tracing transport writes beneath the link, that
// the file reads back byte for byte, up to the cut when the writer died, and
// that the traces folder keeps its limits.
#include "fakes/scriptedtransport.h"
#include "fakes/testenv.h"
#include "link/devicelink.h"
#include "link/tracerecorder.h"
#include "link/tracingtransport.h"
#include "operations/serialtracing.h"
#include "serialtrace.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace trovik;
using trovik::test::ScriptedTransport;
using Kind = SerialTrace::Kind;

namespace {

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += static_cast<char>(i);
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A link on a scripted logger, recorded into `path`.
struct TracedRig {
    explicit TracedRig(const QString &path) : link([] { return QStringLiteral("0"); })
    {
        tracing.recordToFile(path, QStringLiteral("scripted"), QStringLiteral("query"), nullptr);
        auto t = std::make_unique<ScriptedTransport>();
        fake = t.get();
        link.setTransport(tracing.wrap(std::move(t)));
        link.idle_poll = false;
    }
    SerialTracing tracing{QStringLiteral("Trovik GPS Control Center test")};
    DeviceLink link;
    ScriptedTransport *fake = nullptr;
};

QVector<SerialTrace::Event> ofKind(const SerialTrace::Parsed &p, Kind kind)
{
    QVector<SerialTrace::Event> out;
    for (const auto &e : p.events)
        if (e.kind == kind)
            out << e;
    return out;
}

} // namespace

class TestLinkTrace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { trovik::test::freshAppFolder(); }

    // One exchange through the link: the file holds the command as one tx
    // line (written a byte at a time), the reply, the speed change and the
    // port events, with times that do not go back.
    void exchangeReadsBack()
    {
        const QString path = trovik::test::testOutputDir() + QStringLiteral("/exchange.trace");
        {
            TracedRig rig(path);
            const QByteArray reply = "Bat:200\r\nTRDY\r\n";
            rig.fake->expect("VCC", reply);
            QVERIFY(rig.link.openPort());
            rig.link.send_command("VCC\r\n");
            QCOMPARE(rig.link.wait_reply(), 1);
            QVERIFY(rig.link.setLineSettings(QStringLiteral("38400,N,8,1")));
            rig.link.closePort();
        }
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(p.version, 1);
        QVERIFY(!p.cut);
        QCOMPARE(p.headerValue(QStringLiteral("command")), QStringLiteral("query"));
        QCOMPARE(p.headerValue(QStringLiteral("logger")), QStringLiteral("not identified"));
        QStringList kinds;
        for (const auto &e : p.events)
            kinds << QLatin1String(SerialTrace::kindName(e.kind));
        QCOMPARE(kinds.first(), QStringLiteral("note")); // the port of this connection
        kinds.removeFirst();
        QCOMPARE(kinds.join(QLatin1Char(' ')), QStringLiteral("open tx rx speed close"));
        QCOMPARE(ofKind(p, Kind::Tx).first().bytes, QByteArray("VCC\r\n"));
        QCOMPARE(ofKind(p, Kind::Tx).first().baud, 9600);
        QByteArray rx;
        for (const auto &e : ofKind(p, Kind::Rx))
            rx += e.bytes;
        QCOMPARE(rx, QByteArray("Bat:200\r\nTRDY\r\n"));
        QCOMPARE(ofKind(p, Kind::Speed).first().baud, 38400);
        for (int i = 1; i < p.events.size(); ++i)
            QVERIFY(p.events[i].ms >= p.events[i - 1].ms);
    }

    // Every byte value survives the hex half; the readable half shows text as
    // text and the rest escaped.
    void bytesRoundTrip()
    {
        const QByteArray line = SerialTrace::bytesLine(12, Kind::Rx, 115200, allBytes());
        const SerialTrace::Parsed p =
            SerialTrace::parse(QByteArray("trovik-trace 1\nprogram: x\n\n") + line);
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(p.events.size(), 1);
        QCOMPARE(p.events[0].bytes, allBytes());
        QCOMPARE(p.events[0].baud, 115200);
        QCOMPARE(p.events[0].ms, qint64(12));
        QVERIFY(SerialTrace::bytesLine(0, Kind::Tx, 9600, "TW1000\x05\r\n").endsWith("\"TW1000\\x05\\r\\n\"\n"));
    }

    // A trace cut anywhere (the program killed mid-write) reads up to the cut:
    // the events before it, exactly, and the cut said.
    void cutTraceReadsToTheCut()
    {
        const QString path = trovik::test::testOutputDir() + QStringLiteral("/cut.trace");
        TraceRecorder rec;
        QVERIFY(rec.open(path, {QStringLiteral("p"), QStringLiteral("/dev/x"), {}, {}}));
        rec.event(Kind::Open, 9600, QStringLiteral("9600,N,8,1"));
        for (int i = 0; i < 40; ++i) {
            rec.bytes(Kind::Tx, 9600, "XB" + QByteArray::number(i) + "\r\n");
            rec.bytes(Kind::Rx, 9600, allBytes());
        }
        rec.close();
        const QByteArray whole = readFile(path);
        const SerialTrace::Parsed full = SerialTrace::parse(whole);
        QVERIFY(full.error.isEmpty());
        QCOMPARE(full.events.size(), 81);
        for (int cutAt : {int(whole.indexOf("\n\n") + 2), int(whole.size() / 3), int(whole.size() / 2 + 7),
                          int(whole.size() - 1)}) {
            const SerialTrace::Parsed p = SerialTrace::parse(whole.left(cutAt));
            QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
            QVERIFY(p.events.size() < full.events.size());
            for (int i = 0; i < p.events.size(); ++i)
                QCOMPARE(p.events[i].bytes, full.events[i].bytes);
        }
    }

    // Lines reach the file while the program still runs (a kill loses at most
    // the last quarter second), not only at close.
    void linesReachTheFileWhileRunning()
    {
        const QString path = trovik::test::testOutputDir() + QStringLiteral("/running.trace");
        TraceRecorder rec;
        QVERIFY(rec.open(path, {QStringLiteral("p"), QStringLiteral("/dev/x"), {}, {}}));
        rec.event(Kind::Open, 9600, QStringLiteral("9600,N,8,1"));
        QCOMPARE(SerialTrace::parse(readFile(path)).events.size(), 1); // port events at once
        rec.bytes(Kind::Tx, 9600, "?\r\n");
        rec.bytes(Kind::Rx, 9600, "TRDY\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(SerialTrace::parse(readFile(path)).events.size(), 3, 2000);
    }

    // The logger line of the header is filled in place; what follows stays.
    void loggerLineFilledInPlace()
    {
        const QString path = trovik::test::testOutputDir() + QStringLiteral("/logger.trace");
        TraceRecorder rec;
        QVERIFY(rec.open(path, {QStringLiteral("p"), QStringLiteral("/dev/x"), {}, {}}));
        rec.bytes(Kind::Rx, 9600, "TRDY\r\n");
        rec.setLogger(QStringLiteral("serial 4711, hardware 5.0, software 6.2, name \"Trovik Demo\""));
        rec.bytes(Kind::Rx, 9600, "Y\r\n");
        rec.close();
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY(p.error.isEmpty());
        QCOMPARE(p.headerValue(QStringLiteral("logger")),
                 QStringLiteral("serial 4711, hardware 5.0, software 6.2, name \"Trovik Demo\""));
        QCOMPARE(p.events.size(), 2);
        QCOMPARE(p.events[1].bytes, QByteArray("Y\r\n"));
    }

    // The cable pulled: the trace ends with the error event that says so.
    void lostPortEndsWithError()
    {
        const QString path = trovik::test::testOutputDir() + QStringLiteral("/lost.trace");
        {
            TracedRig rig(path);
            QVERIFY(rig.link.openPort());
            rig.fake->deliver("REA", 5);
            rig.fake->loseDevice(30);
            rig.link.send_command("MEM\r\n");
            QCOMPARE(rig.link.wait_reply(), 0);
            QVERIFY(rig.link.portLost());
        }
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY(p.error.isEmpty());
        QVERIFY(!p.events.isEmpty());
        QCOMPARE(p.events.last().kind, Kind::Error);
    }

    void badFilesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("other file") << QByteArray("Version=4.2\r\n") << "not a serial trace";
        QTest::newRow("newer") << QByteArray("trovik-trace 9\n\n") << "newer";
        QTest::newRow("bad hex") << QByteArray("trovik-trace 1\n\n 5 rx 9600 4G \"\"\n") << "hex";
    }
    void badFilesSayWhy()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const SerialTrace::Parsed p = SerialTrace::parse(text);
        QVERIFY2(p.error.contains(reason), qPrintable(p.error));
    }

    // 21 connections leave the 20 newest traces; a folder over its size limit
    // loses its oldest files but never the one being written.
    void rotationKeepsTheNewest()
    {
        const QString folder = trovik::test::testOutputDir() + QStringLiteral("/traces/");
        QDir(folder).removeRecursively();
        SerialTracing tracing(QStringLiteral("test"));
        tracing.recordInFolder(folder);
        QStringList made;
        for (int i = 0; i < 21; ++i) {
            DeviceLink link;
            link.setTransport(tracing.wrap(std::make_unique<ScriptedTransport>()));
            QVERIFY(link.openPort());
            link.closePort();
            made << QFileInfo(tracing.currentPath()).fileName();
        }
        QCOMPARE(made.size(), 21);
        QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), 21); // a new file per connection
        const QStringList left = QDir(folder).entryList({QStringLiteral("*.trace")}, QDir::Files, QDir::Name);
        QCOMPARE(left.size(), 20);
        QVERIFY(!left.contains(made.first()));
        QVERIFY(left.contains(made.last()));

        SerialTracing::rotate(folder, folder + made.last(), 20, 1); // over the size limit
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.trace")}), QStringList{made.last()});
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("name");
        QTest::newRow("device") << "/dev/ttyUSB0" << "20260504T070809.010Z_ttyUSB0.trace";
        QTest::newRow("windows") << "COM3" << "20260504T070809.010Z_COM3.trace";
        QTest::newRow("serial") << "4711" << "20260504T070809.010Z_4711.trace";
        QTest::newRow("demo") << "Virtual logger (demo)" << "20260504T070809.010Z_Virtual-logger--demo-.trace";
    }
    void fileNames()
    {
        QFETCH(QString, who);
        QFETCH(QString, name);
        const QDateTime t(QDate(2026, 5, 4), QTime(7, 8, 9, 10), Qt::UTC);
        QCOMPARE(SerialTracing::fileNameFor(t, who), name);
    }
};

QTEST_MAIN(TestLinkTrace)
#include "tst_link_trace.moc"
