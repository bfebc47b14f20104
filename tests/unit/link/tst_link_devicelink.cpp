/*
 * Exercises DeviceLink on a ScriptedTransport that answers expected commands after set delays. The
 * tests cover reply and page waits and their tick-based limits, writing one character at a time
 * with a pause taken from a latency text read at every send, and clearing idle chatter. They also
 * cover the activity level behind ActivityLamp colours, cancelling a wait, replies delivered in
 * pieces, and a failed port open. Each test builds its own Rig, whose link is open with idle
 * polling off, so only idleClear sees idle behaviour.
 */
#include "fakes/scriptedtransport.h"
#include "operations/activitylamp.h"
#include "link/devicelink.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;
using trovik::test::ScriptedTransport;

// A link on a scripted transport, port open, with a short tick.
struct Rig {
    // latencyText is declared before link, so it is set before the link is built. The lambda
    // captures this, so the link reads the latency text as it stands at each call.
    explicit Rig(int tickMs, QString latency = QStringLiteral("0"))
        : latencyText(std::move(latency)), link([this] { return latencyText; })
    {
        // The link takes ownership of the transport, and fake keeps a plain pointer for scripting
        // it.
        auto t = std::make_unique<ScriptedTransport>();
        fake = t.get();
        link.setTransport(std::move(t));
        link.setTickMs(tickMs);
        // Idle polling is switched off before the port opens.
        link.idle_poll = false;
        link.openPort();
    }
    QString latencyText;
    DeviceLink link;
    ScriptedTransport *fake = nullptr;
};

class TestLinkDeviceLink : public QObject
{
    Q_OBJECT
private slots:
    void replyBoundary_data()
    {
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<double>("arrivalSeconds");
        // The reply limit is 15 ticks. At 250 ms ticks that is 3.75 s, and at 40 ms ticks it is
        // 600 ms.
        QTest::addColumn<int>("result");
        // 15 ticks of 250 ms: 3.5 s is inside, 4 s is past the 3.75 s limit.
        // Scaled to 40 ms ticks a loaded machine's late timers eat that
        // margin, so the late reply there comes a little later still.
        QTest::newRow("scaled 3.5 s") << 40 << 3.5 << 1;
        QTest::newRow("scaled 4.5 s") << 40 << 4.5 << 0;
        QTest::newRow("real time 3.5 s") << 250 << 3.5 << 1;
        QTest::newRow("real time 4 s") << 250 << 4.0 << 0;
    }
    void replyBoundary()
    {
        QFETCH(int, tickMs);
        QFETCH(double, arrivalSeconds);
        QFETCH(int, result);
        Rig rig(tickMs);
        // The delay is arrivalSeconds times 4 ticks times tickMs. For example, 3.5 s at 40 ms
        // ticks is 14 ticks or 560 ms, and 4.5 s is 18 ticks or 720 ms.
        const int delay = qRound(arrivalSeconds * 4 * tickMs); // seconds in 250 ms ticks
        rig.fake->expect("VCC", "Bat:200\r\nTRDY\r\n", delay);
        rig.link.send_command("VCC\r\n");
        QCOMPARE(rig.link.wait_reply(), result);
    }

    void secondPhase_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("minTicks");
        QTest::addColumn<int>("maxTicks");
        // A reply ending in the TRDY line returns within a tick. A reply without it still returns
        // 1, after 2 to 5 ticks. No reply returns 0 only after both phases, 17 to 22 ticks or
        // about 340 to 440 ms at 20 ms ticks.
        QTest::newRow("with Y line: no extra wait") << QByteArray("Bat:200\r\nTRDY\r\n") << 1 << 0 << 1;
        QTest::newRow("without Y line: second phase only") << QByteArray("Bat:200\r\n") << 1 << 2 << 5;
        QTest::newRow("no reply: both phases") << QByteArray() << 0 << 17 << 22;
    }
    void secondPhase()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(int, minTicks);
        QFETCH(int, maxTicks);
        const int tick = 20;
        Rig rig(tick);
        if (!reply.isEmpty())
            rig.fake->expect("VCC", reply);
        rig.link.send_command("VCC\r\n");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.link.wait_reply(), result);
        const qint64 ms = clock.elapsed();
        // The lower bound allows 2 ms of timer slack.
        QVERIFY2(ms >= minTicks * tick - 2 && ms < maxTicks * tick, qPrintable(QString::number(ms)));
    }

    void pageEnd_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        // wait_page succeeds only when the > is followed by CR LF, with or without two characters
        // in between. A bare > or a line end without > returns 0. received holds the whole reply
        // in both cases.
        QTest::newRow(">XX CR LF") << QByteArray("0000:<abc>XX\r\n") << 1;
        QTest::newRow("> CR LF") << QByteArray("0000,0:<abc>\r\n") << 1;
        QTest::newRow("bare >") << QByteArray("0000:<abc>") << 0;
        QTest::newRow("plain line end") << QByteArray("0000:<abc\r\n") << 0;
    }
    void pageEnd()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        Rig rig(10);
        rig.fake->expect("XB0000", reply);
        rig.link.send_command("XB0000\r\n");
        QCOMPARE(rig.link.wait_page(), result);
        QCOMPARE(rig.link.received(), reply);
    }

    void latency_data()
    {
        QTest::addColumn<QString>("latency");
        QTest::addColumn<int>("pauseMs");
        // Text that is not a number and empty text both mean no pause. A leading number is used
        // even with a tail after it, and 2.5 rounds to the even 2.
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("number with tail") << "4ms" << 4;
        QTest::newRow("rounded half to even") << "2.5" << 2;
    }
    void latency()
    {
        QFETCH(QString, latency);
        QFETCH(int, pauseMs);
        QCOMPARE(DeviceLink::pauseForLatencyText(latency), pauseMs);
        Rig rig(250, latency);
        const QByteArray command("TR1000\r\n");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.link.send_command(command));
        const qint64 took = clock.elapsed();
        // One write per character, in order, unchanged.
        QCOMPARE(rig.fake->writes().size(), command.size());
        QCOMPARE(rig.fake->written(), command);
        // The pause follows every character, the last one included.
        QVERIFY2(took >= pauseMs * command.size(), qPrintable(QString::number(took)));
        if (pauseMs == 0)
            QVERIFY2(took < 5, qPrintable(QString::number(took)));
        const auto &w = rig.fake->writes();
        if (pauseMs > 0)
            QVERIFY(w.last().atMs - w.first().atMs >= pauseMs * (command.size() - 1) - 1);
    }

    void latencyReadAtEveryCall()
    {
        Rig rig(250, QStringLiteral("0"));
        rig.link.send_command("A");
        // The new text takes effect on the next send: 2 characters at 20 ms take at least 40 ms.
        rig.latencyText = QStringLiteral("20");
        QElapsedTimer clock;
        clock.start();
        rig.link.send_command("BC");
        QVERIFY(clock.elapsed() >= 40);
    }

    void idleClear_data()
    {
        QTest::addColumn<bool>("idlePoll");
        QTest::addColumn<QByteArray>("chatter");
        QTest::addColumn<bool>("emptied");
        // With idle polling on, XTRDY or a TRDY line is cleared from the buffer within two idle
        // ticks. A busy link keeps the same text, and the partial TRD is never cleared.
        QTest::newRow("XTRDY, idle") << true << QByteArray("XTRDY") << true;
        QTest::newRow("TRDY, idle") << true << QByteArray("TRDY\r\n") << true;
        QTest::newRow("XTRDY, busy") << false << QByteArray("XTRDY") << false;
        QTest::newRow("other text, idle") << true << QByteArray("TRD") << false;
    }
    void idleClear()
    {
        QFETCH(bool, idlePoll);
        QFETCH(QByteArray, chatter);
        QFETCH(bool, emptied);
        Rig rig(20);
        rig.link.idle_poll = idlePoll;
        rig.fake->deliver(chatter);
        // This waits until the link has taken the bytes in before idle ticks are counted.
        QTRY_VERIFY_WITH_TIMEOUT(rig.link.activity_level > 0 || rig.link.received().size() > 0, 1000);
        QTest::qWait(60); // at least two idle ticks
        QCOMPARE(rig.link.received().isEmpty(), emptied);
    }

    void lampColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("rgb");
        // Level 0 is white, and the red deepens to pure red at 15 and darker below that. Every
        // level from 18 up, 40 included, gives the same colour.
        QTest::newRow("0 white") << 0 << 0xFFFFFFu;
        QTest::newRow("1") << 1 << 0xFFEEEEu;
        QTest::newRow("14") << 14 << 0xFF1111u;
        QTest::newRow("15") << 15 << 0xFF0000u;
        QTest::newRow("16") << 16 << 0xF00000u;
        QTest::newRow("17") << 17 << 0xEE0000u;
        QTest::newRow("18") << 18 << 0xE00000u;
        QTest::newRow("40") << 40 << 0xE00000u;
    }
    void lampColours()
    {
        QFETCH(int, level);
        QFETCH(uint, rgb);
        QCOMPARE(ActivityLamp::colorFor(level), quint32(rgb));
    }

    void lampFollowsActivity()
    {
        Rig rig(5);
        ActivityLamp lamp(rig.link);
        QSignalSpy spy(&lamp, &ActivityLamp::colorChanged);
        // One delivered byte is enough to give the darkest colour at the next tick.
        rig.fake->deliver("X");
        // One byte: dark red at the next tick.
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 1000);
        QCOMPARE(spy.first().first().value<quint32>(), quint32(0xE00000));
        QVERIFY(rig.link.activity_level < DeviceLink::kActivityMax);
        // 40 quiet ticks later: white again, having faded through the table.
        QTRY_COMPARE_WITH_TIMEOUT(lamp.color(), quint32(0xFFFFFF), 2000);
        QCOMPARE(rig.link.activity_level, 0);
        QVERIFY(spy.size() >= 18);
    }

    void cancelEndsWait()
    {
        Rig rig(250);
        // Cancelling after 50 ms ends the wait with 0, long before the 3.75 s reply limit at 250
        // ms ticks.
        QTimer::singleShot(50, &rig.link, &DeviceLink::cancelWaits);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.link.wait_reply(), 0);
        QVERIFY(clock.elapsed() < 1000);
    }

    void chunkedReplyIsCollected()
    {
        Rig rig(20);
        // The reply, binary bytes included, arrives in pieces and is still collected whole, with
        // wait_reply returning 1.
        rig.fake->setChunking(3, 2);
        const QByteArray reply = QByteArray("ID") + QByteArray("\x01\x00\x23\x20\x0f", 5) + "\r\nTRDY\r\n";
        rig.fake->expect("DID", reply);
        rig.link.send_command("DID\r\n");
        QCOMPARE(rig.link.wait_reply(), 1);
        QCOMPARE(rig.link.received(), reply);
    }

    void openFailureIsReadable()
    {
        Rig rig(250);
        rig.link.closePort();
        // The open fails once with the transport's message and the port stays closed. The next
        // openPort succeeds at 9600,N,8,1.
        rig.fake->failOpen(QStringLiteral("Permission denied"));
        QVERIFY(!rig.link.openPort());
        QCOMPARE(rig.link.portError(), QStringLiteral("Permission denied"));
        QVERIFY(!rig.link.isOpen());
        QVERIFY(rig.link.openPort());
        QCOMPARE(rig.fake->lineSettings(), QStringLiteral("9600,N,8,1"));
    }
};

QTEST_GUILESS_MAIN(TestLinkDeviceLink)
#include "tst_link_devicelink.moc"
