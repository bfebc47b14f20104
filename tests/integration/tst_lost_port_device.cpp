// The logger unplugged in the middle of an operation: the operation fails at
// once with a message saying so, the connection ends as "Disconnect" ends it
// (port closed, identity "n/a"), and no time-out runs for what was left to do.
#include "operations/controlmodel.h"
#include "fakes/devicefixture.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/maintenance.h"
#include "operations/readsettings.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace trovik;
using test::DeviceFixture;

namespace {
// One tick is 25 ms: a single time-out of wait_reply costs about 425 ms.
constexpr double kScale = 0.1;

enum Op { Connect, ReadSettings, Erase, CheckTime, Unbrick };

// Runs the operation; false when it says it went wrong (those that say).
bool run(DeviceFixture &f, Op op)
{
    switch (op) {
    case Connect: return But_Connect_Click(f.ctx) == ConnectionEnd::Connected;
    case ReadSettings: But_ReadSet_Click(f.ctx); break;
    case Erase: return But_EraseData_Click(f.ctx).endedWell();
    case CheckTime: return But_Check_Time_Click(f.ctx).made;
    case Unbrick: But_Unbrick_Click(f.ctx); break;
    }
    return false;
}

bool saysDisconnected(const test::ScriptedPrompts &p)
{
    for (const auto &s : p.shown)
        if (s.type == test::ScriptedPrompts::Shown::Message && s.icon == Prompts::Icon::Error
            && s.text.startsWith(QLatin1String("The logger was disconnected")))
            return true;
    return false;
}
} // namespace

class TestLostPortDevice : public QObject
{
    Q_OBJECT
private slots:
    void operationFailsAtOnce_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("software");
        QTest::addColumn<int>("afterCommands"); // the cable goes after this many commands
        QTest::addColumn<int>("afterMs");       // or this long after the start (scaled ms)
        QTest::addColumn<QString>("ownMessage");
        QTest::newRow("connect, during the block reads") << int(Connect) << 62 << 3 << -1
                                                        << "Could not read device information. Disconnect and try again.";
        QTest::newRow("connect, at the probe") << int(Connect) << 62 << 1 << -1 << "Failed to connect";
        QTest::newRow("read settings") << int(ReadSettings) << 62 << 2 << -1 << "Error while transfering";
        QTest::newRow("erase, command sent") << int(Erase) << 62 << 1 << -1
                                             << "Positive response missing. Check device and connection.";
        QTest::newRow("erase, while the logger erases") << int(Erase) << 62 << -1 << 3000
                                                        << "Positive response missing. Check device and connection.";
        QTest::newRow("check time") << int(CheckTime) << 62 << 1 << -1 << "";
        QTest::newRow("unbrick") << int(Unbrick) << 36 << 1 << -1 << "";
    }
    void operationFailsAtOnce()
    {
        QFETCH(int, op);
        QFETCH(int, software);
        QFETCH(int, afterCommands);
        QFETCH(int, afterMs);
        QFETCH(QString, ownMessage);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = software;
        cfg.eraseMs = 60000; // the erase outlasts the pull
        DeviceFixture f(cfg, kScale);
        f.shell.onReadSettings = [] {};
        if (op != Connect) {
            But_Connect_Click(f.ctx);
            QVERIFY(f.ctx.logger.connected);
            f.prompts.clear();
        }
        f.prompts.answers.enqueue(true); // erase: yes
        if (afterCommands > 0)
            f.pullCableAfter(afterCommands);
        else
            QTimer::singleShot(int(afterMs * kScale), [&f] { f.pullCable(); });
        QByteArray sentBefore;
        QElapsedTimer clock;
        clock.start();
        qint64 pulledAt = -1;
        QObject::connect(f.link.get(), &DeviceLink::connectionLost, [&] {
            pulledAt = clock.elapsed();
            sentBefore = f.written;
        });
        const bool endedWell = run(f, Op(op));
        const qint64 afterPull = clock.elapsed() - pulledAt;

        QVERIFY(pulledAt >= 0);
        QVERIFY2(saysDisconnected(f.prompts), qPrintable(f.prompts.texts().join(" | ")));
        if (!ownMessage.isEmpty())
            QVERIFY2(f.prompts.texts().contains(ownMessage), qPrintable(f.prompts.texts().join(" | ")));
        QCOMPARE(f.prompts.texts().count(f.prompts.texts().last()), 1);
        QVERIFY(!f.ctx.logger.connected);
        QVERIFY(!endedWell);
        // The loss was reported as the operation ended.
        QVERIFY(f.link->portLossCount() > 0);
        QCOMPARE(f.ctx.logger.port_losses_handled, f.link->portLossCount());
        QVERIFY(!f.link->isOpen());
        QCOMPARE(f.main.text("But_Connect"), QStringLiteral("Connect"));
        QVERIFY(f.main.enabled("But_Connect"));
        QVERIFY(f.main.enabled("Combo1"));
        QVERIFY(!f.main.enabled("But_ReadSet"));
        if (op != Connect)
            QCOMPARE(f.main.text("Text_HW"), QStringLiteral("n/a"));
        QVERIFY(f.link->idle_poll);
        // Nothing more went out, and no time-out ran: the whole rest of the
        // operation took less than one reply wait (about 425 ms here). The
        // erase's second attempt keeps its one-second pause before it finds
        // the port gone.
        QCOMPARE(f.written.size(), sentBefore.size());
        QVERIFY2(afterPull < 300, qPrintable(QString::number(afterPull)));
        QVERIFY(f.logText().contains("Connection lost: device removed"));
    }

    void lossWhileIdleIsReportedOnce()
    {
        DeviceFixture f(emu::LoggerConfig(), kScale);
        f.shell.onReadSettings = [] {};
        But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        f.prompts.clear();
        f.pullCable();
        QTRY_VERIFY(f.link->portLost());
        QVERIFY(handle_port_lost(f.ctx));
        QVERIFY(!handle_port_lost(f.ctx));
        QCOMPARE(f.prompts.shown.size(), 1);
        QVERIFY(!f.ctx.logger.connected);
        QVERIFY(f.logText().contains("Disconnected"));
        // A new connect reaches the logger again once it is back.
        f.prompts.clear();
        But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        QVERIFY(f.prompts.shown.isEmpty());
    }
};

QTEST_MAIN(TestLostPortDevice)
#include "tst_lost_port_device.moc"
