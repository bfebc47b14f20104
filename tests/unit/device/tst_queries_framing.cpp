// Replies that carry raw bytes: a line end or a "Y" line inside a block, or a
// check byte "Y" right before the line end, must neither cut the reply short
// nor leave its rest ("TRDY" CR LF) to spoil the next exchange.
#include "common/textnum.h"
#include "fakes/loopbacklogger.h"
#include "settings/settingsimage.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using trovik::test::LoopbackLogger;

namespace {

quint8 xorOf(const QByteArray &bytes)
{
    return static_cast<quint8>(xor_crc(bytes));
}

// Adjusts the fourth character of the name so that the settings block at
// 0x1000 (which holds the name's first 12 characters) has the check byte `want`.
void forceBlockCheck(emu::LoggerConfig &cfg, quint8 want)
{
    cfg.name = cfg.name.leftJustified(12, 'x');
    const emu::VirtualLogger probe(cfg);
    const quint8 x = xorOf(probe.memory(0x1000, 32));
    cfg.name[3] = static_cast<char>(static_cast<quint8>(cfg.name[3]) ^ x ^ want);
}

} // namespace

class TestQueriesFraming : public QObject
{
    Q_OBJECT
private slots:
    void settingsBlocks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<int>("forcedCheck"); // -1: as it comes
        QTest::newRow("check byte Y before the line end") << QByteArray("Fox") << true << int('Y');
        QTest::newRow("check byte Y, closing >") << QByteArray("Fox") << false << int('Y');
        QTest::newRow("check byte CR, bare") << QByteArray("Fox") << true << 13;
        QTest::newRow("line end inside the data") << QByteArray("AB\r\nCD") << false << -1;
        QTest::newRow("Y line inside the data") << QByteArray("QY\r\nZZ") << false << -1;
        QTest::newRow("Y line inside the data, bare") << QByteArray("QY\r\nZZ") << true << -1;
        QTest::newRow("Y line inside, check byte Y") << QByteArray("QY\r\nZZ") << true << int('Y');
    }
    void settingsBlocks()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, bare);
        QFETCH(int, forcedCheck);
        emu::LoggerConfig cfg;
        cfg.name = name;
        cfg.bareCheckByte = bare;
        if (forcedCheck >= 0)
            forceBlockCheck(cfg, quint8(forcedCheck));
        LoopbackLogger rig(cfg);
        rig.link.idle_poll = false;
        if (forcedCheck >= 0)
            QCOMPARE(int(xorOf(rig.device().memory(0x1000, 32))), forcedCheck);

        SettingsImage image;
        QVERIFY(rig.queries.read_settings_memory(image));
        for (int i = 1; i <= 64; ++i) {
            QCOMPARE(image.image_a[i], quint8(rig.device().memory(0x1000 + i - 1, 1)[0]));
            QCOMPARE(image.image_b[i], quint8(rig.device().memory(0x1080 + i - 1, 1)[0]));
            QCOMPARE(image.image_c[i], quint8(rig.device().memory(0x1040 + i - 1, 1)[0]));
        }
        // Nothing of the block replies is left over for the next exchanges.
        QCOMPARE(rig.queries.read_voltage(), QStringLiteral("3.9"));
        QVERIFY(rig.queries.Device_ID());
        QCOMPARE(rig.queries.read_mem().isEmpty(), false);
        QVERIFY(rig.queries.mem_total > 0);
    }

    void identityCheckByteY()
    {
        // DID check byte = 0x0D ^ (hw - 3) ^ flags ^ sw ^ (MB << 3): 0x59 for sw 118.
        emu::LoggerConfig cfg;
        cfg.hardwareMajor = 5;
        cfg.memoryMegabytes = 4;
        cfg.softwareVersion = 0x59 ^ 0x0D ^ 2 ^ 0x20;
        LoopbackLogger rig(cfg);
        rig.link.idle_poll = false;
        QCOMPARE(rig.device().identityBytes().right(1), QByteArray("Y"));
        QVERIFY(rig.queries.Device_ID());
        QCOMPARE(rig.queries.read_voltage(), QStringLiteral("3.9"));
        QVERIFY(rig.queries.Device_ID());
    }
};

QTEST_MAIN(TestQueriesFraming)
#include "tst_queries_framing.moc"
