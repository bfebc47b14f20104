// The replaying logger without a pseudo-terminal: replies at their recorded
// distance from the command, and every way a host can leave the trace named
// with the command, the offset and what came instead.
#include "serialtrace.h"
#include "tracereplay.h"

#include <QtTest>

using namespace trovik;
using trovik::emu::TraceReplay;
using Kind = SerialTrace::Kind;

namespace {

// "?" answered after 40 ms, an unanswered "BDOK", a clock setting, "MEM" at 38400.
QByteArray trace()
{
    QByteArray t = "trovik-trace 1\nprogram: test\n\n";
    t += SerialTrace::textLine(0, Kind::Open, 9600, "9600,N,8,1");
    t += SerialTrace::bytesLine(10, Kind::Tx, 9600, "?\r\n");
    t += SerialTrace::bytesLine(50, Kind::Rx, 9600, "TROVIK\r\n");
    t += SerialTrace::bytesLine(60, Kind::Rx, 9600, "TRDY\r\n");
    t += SerialTrace::bytesLine(100, Kind::Tx, 9600, "BDOK\r\n");
    t += SerialTrace::bytesLine(4000, Kind::Tx, 9600, QByteArray("TS") + char(41) + char(42) + char(43) + "\r\n");
    t += SerialTrace::bytesLine(4010, Kind::Rx, 9600, "TIMESET\r\n");
    t += SerialTrace::textLine(4020, Kind::Speed, 38400, "38400,N,8,1");
    t += SerialTrace::bytesLine(4030, Kind::Tx, 38400, "MEM\r\n");
    t += SerialTrace::bytesLine(4035, Kind::Rx, 38400, "Mem:0001,4000\r\n");
    return t;
}

struct Rig {
    Rig() : replay(SerialTrace::parse(trace()), [this] { return nowUs; }) {}
    qint64 nowUs = 0;
    TraceReplay replay;
};

} // namespace

class TestTraceReplayEngine : public QObject
{
    Q_OBJECT
private slots:
    void repliesKeepTheirTiming()
    {
        Rig r;
        QCOMPARE(r.replay.commandCount(), 4);
        r.replay.hostWrite("?\r\n", 9600);
        QCOMPARE(r.replay.hostRead(), QByteArray());
        QCOMPARE(r.replay.nextEventUs(), qint64(40'000)); // 40 ms after the command
        r.nowUs = 40'000;
        QCOMPARE(r.replay.hostRead(), QByteArray("TROVIK\r\n"));
        r.nowUs = 50'000;
        QCOMPARE(r.replay.hostRead(), QByteArray("TRDY\r\n"));
        QCOMPARE(r.replay.nextEventUs(), qint64(-1));
        // An unanswered command, then a clock setting whose time is now's.
        r.replay.hostWrite("BDOK\r\n", 9600);
        r.replay.hostWrite(QByteArray("TS") + char(50) + char(51) + char(52) + "\r\n", 9600);
        r.nowUs = 100'000;
        QCOMPARE(r.replay.hostRead(), QByteArray("TIMESET\r\n"));
        r.replay.hostWrite("MEM\r\n", 38400);
        r.nowUs = 200'000;
        QCOMPARE(r.replay.hostRead(), QByteArray("Mem:0001,4000\r\n"));
        QVERIFY(r.replay.finished());
        QVERIFY(!r.replay.departed());
    }

    void departures_data()
    {
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("message");
        QTest::newRow("another command") << QByteArrayList{"DID\r\n"} << 9600
            << "departs from the trace at command 1 of 4 (trace line 5), byte 1 of the command (byte 1 of "
               "everything sent): expected \"?\\r\\n\", received \"DID\\r\\n\"";
        QTest::newRow("later byte") << QByteArrayList{"?\r\n", "BDOX\r\n"} << 9600
            << "at command 2 of 4 (trace line 8), byte 4 of the command (byte 7 of everything sent): "
               "expected \"BDOK\\r\\n\", received \"BDOX\\r\\n\"";
        QTest::newRow("wrong speed") << QByteArrayList{"?\r\n"} << 38400
            << "the trace sent \"?\\r\\n\" at 9600 baud, the host sends at 38400 baud";
        QTest::newRow("after the end")
            << QByteArrayList{"?\r\n", "BDOK\r\n", QByteArray("TS") + "123\r\n", "MEM\r\n", "VCC\r\n"} << 0
            << "goes on after the trace has ended: received \"VCC\\r\\n\" (byte 22 of everything sent)";
    }
    void departures()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(int, baud);
        QFETCH(QString, message);
        Rig r;
        for (const QByteArray &w : writes)
            r.replay.hostWrite(w, baud);
        r.replay.hostStalled(); // whatever is still pending is reported now
        QVERIFY(r.replay.departed());
        QVERIFY2(r.replay.departure().contains(message), qPrintable(r.replay.departure()));
        QCOMPARE(r.replay.hostRead(), QByteArray()); // nothing more is answered
    }

    // A host that stops in the middle of a command has left the trace too.
    void stalledCommand()
    {
        Rig r;
        r.replay.hostWrite("?", 9600);
        QVERIFY(r.replay.midCommand());
        r.replay.hostStalled();
        QVERIFY2(r.replay.departure().contains("the host stopped after 1 of its 3 bytes"),
                 qPrintable(r.replay.departure()));
    }
};

QTEST_MAIN(TestTraceReplayEngine)
#include "tst_trace_replay_engine.moc"
