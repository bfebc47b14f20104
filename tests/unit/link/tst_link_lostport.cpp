// The port going away under the link (USB adapter unplugged): every wait ends
// at once, the port is closed, and nothing later waits out a time-out.
#include "fakes/scriptedtransport.h"
#include "link/devicelink.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;
using trovik::test::ScriptedTransport;

namespace {
// Real-time ticks: a time-out would take seconds, the loss a few milliseconds.
struct Rig {
    Rig() : link([] { return QStringLiteral("0"); })
    {
        auto t = std::make_unique<ScriptedTransport>();
        fake = t.get();
        link.setTransport(std::move(t));
        link.idle_poll = false;
        link.openPort();
    }
    DeviceLink link;
    ScriptedTransport *fake = nullptr;
};
} // namespace

class TestLinkLostPort : public QObject
{
    Q_OBJECT
private slots:
    void waitEndsAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("wait_reply") << 0;
        QTest::newRow("wait_page") << 1;
        QTest::newRow("wait_block") << 2;
        QTest::newRow("waitSeconds") << 3;
    }
    void waitEndsAtOnce()
    {
        QFETCH(int, kind);
        Rig rig;
        QSignalSpy lost(&rig.link, &DeviceLink::connectionLost);
        rig.fake->deliver("REA", 5); // part of a reply, then nothing more
        rig.fake->loseDevice(30);
        QElapsedTimer clock;
        clock.start();
        int result = -1;
        switch (kind) {
        case 0: result = rig.link.wait_reply(); break;
        case 1: result = rig.link.wait_page(); break;
        case 2: result = rig.link.wait_block("<", 33); break;
        case 3: result = rig.link.waitSeconds(4) ? 1 : 0; break;
        }
        const qint64 ms = clock.elapsed();
        QCOMPARE(result, 0);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
        QVERIFY(rig.link.portLost());
        QVERIFY(!rig.link.isOpen());
        QCOMPARE(rig.link.lostReason(), QStringLiteral("device removed"));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(rig.link.portLossCount(), 1);
    }

    void laterExchangesFailWithoutWaiting()
    {
        Rig rig;
        rig.fake->loseDevice(0);
        QTRY_VERIFY(rig.link.portLost());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.link.send_command("VCC\r\n"));
        QCOMPARE(rig.link.wait_reply(), 0);
        QCOMPARE(rig.link.wait_page(), 0);
        QVERIFY(!rig.link.waitSeconds(2));
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(rig.fake->written().isEmpty());
    }

    void lossDuringSecondPhaseIsATimeOut()
    {
        // The line end arrived, the port went before the closing "Y" line:
        // nothing after the loss can be trusted.
        Rig rig;
        rig.fake->deliver("Bat:200\r\n", 0);
        rig.fake->loseDevice(40);
        QCOMPARE(rig.link.wait_reply(), 0);
        QVERIFY(rig.link.portLost());
    }

    void newPortStartsClean()
    {
        Rig rig;
        rig.fake->loseDevice(0);
        QTRY_VERIFY(rig.link.portLost());
        auto t = std::make_unique<ScriptedTransport>();
        ScriptedTransport *fresh = t.get();
        rig.link.setTransport(std::move(t));
        QVERIFY(!rig.link.portLost());
        QVERIFY(rig.link.openPort());
        fresh->expect("VCC", "Bat:200\r\nTRDY\r\n");
        QVERIFY(rig.link.send_command("VCC\r\n"));
        QCOMPARE(rig.link.wait_reply(), 1);
        QCOMPARE(rig.link.portLossCount(), 1);
    }
};

QTEST_MAIN(TestLinkLostPort)
#include "tst_link_lostport.moc"
