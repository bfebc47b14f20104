// Settings blocks that lost a byte on the way: the terminator ">" then stands
// where the check byte belongs. From software 3.0 on every block carries its
// check byte, so such a block is a transfer error, not data.
#include "operations/controlmodel.h"
#include "fakes/devicefixture.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readsettings.h"
#include "operations/settingsmodel.h"

#include <QtTest>

#include <memory>

using namespace trovik;
using test::DeviceFixture;

namespace {
// Drops (or with `flip`, changes one bit of) the byte `offset` places after
// the `nth` "<" of the answers, once; with nth 0 after every "<".
std::function<QByteArray(const QByteArray &)> dropAfterBlockStart(int nth, int offset, bool flip = false)
{
    auto seen = std::make_shared<int>(0);
    auto count = std::make_shared<int>(-1);
    return [=](const QByteArray &in) {
        QByteArray out;
        for (char c : in) {
            if (*count >= 0 && ++*count == offset) {
                *count = nth == 0 ? -1 : -2; // -2: done
                if (flip)
                    out.append(char(c ^ 0x01));
                continue;
            }
            if (c == '<' && *count == -1 && (++*seen == nth || nth == 0))
                *count = 0;
            out.append(c);
        }
        return out;
    };
}

SettingsImage cleanImage(const emu::LoggerConfig &cfg)
{
    DeviceFixture f(cfg);
    f.shell.onReadSettings = [] {};
    But_Connect_Click(f.ctx);
    return f.ctx.logger.image;
}
} // namespace

class TestSettingsBlocksDevice : public QObject
{
    Q_OBJECT
private slots:
    void connectRefusesABlockWithoutItsCheckByte_data()
    {
        QTest::addColumn<int>("software");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("everyTime");
        QTest::addColumn<bool>("connects");
        QTest::newRow("6.2: a lost byte is an error") << 62 << false << true << false;
        QTest::newRow("3.0: a lost byte is an error") << 30 << false << true << false;
        QTest::newRow("6.2: a changed byte is an error") << 62 << true << true << false;
        // Below 3.0 the ">" must follow the data, which a lost byte moves...
        QTest::newRow("2.4: a lost byte is an error") << 24 << false << true << false;
        // ...but a changed one goes unnoticed: those blocks have no check byte.
        QTest::newRow("2.4: a changed byte is undetectable") << 24 << true << true << true;
        // Once only: the block is asked for again and the connect goes on.
        QTest::newRow("6.2: a lost byte once") << 62 << false << false << true;
        QTest::newRow("6.2: a changed byte once") << 62 << true << false << true;
        QTest::newRow("2.4: a lost byte once") << 24 << false << false << true;
    }
    void connectRefusesABlockWithoutItsCheckByte()
    {
        QFETCH(int, software);
        QFETCH(bool, flip);
        QFETCH(bool, everyTime);
        QFETCH(bool, connects);
        emu::LoggerConfig cfg;
        cfg.softwareVersion = software;
        DeviceFixture f(cfg);
        f.shell.onReadSettings = [] {};
        f.replyFilter = dropAfterBlockStart(everyTime ? 0 : 2, 10, flip); // block "1020", one byte
        But_Connect_Click(f.ctx);
        QCOMPARE(f.ctx.logger.connected, connects);
        if (!connects)
            QCOMPARE(f.prompts.texts(), (QStringList{"Could not read device information. Disconnect and try again.",
                                                     "Failed to connect"}));
        if (connects && !everyTime) {
            QVERIFY(f.prompts.texts().isEmpty());
            const SettingsImage clean = cleanImage(cfg);
            QCOMPARE(f.ctx.logger.image.image_a, clean.image_a);
            QCOMPARE(f.ctx.logger.image.image_b, clean.image_b);
        }
    }

    void readSettingsRefusesIt()
    {
        DeviceFixture f(emu::LoggerConfig{});
        f.shell.onReadSettings = [] {};
        But_Connect_Click(f.ctx);
        QVERIFY(f.ctx.logger.connected);
        f.prompts.clear();
        f.main.setText("Text_T_A", "77");
        f.replyFilter = dropAfterBlockStart(0, 20); // every block, every time
        But_ReadSet_Click(f.ctx);
        QCOMPARE(f.prompts.texts(), QStringList{"Error while transfering"});
        QCOMPARE(f.main.text("Text_T_A"), QStringLiteral("77")); // no field changed
        QVERIFY(f.logText().contains("Read settings failed"));
    }
};

QTEST_MAIN(TestSettingsBlocksDevice)
#include "tst_settings_blocks_device.moc"
