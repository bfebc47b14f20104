// The fault matrix for the operations that change the logger: Write Settings
// (its memory must end as the clean run leaves it, or the run must fail) and
// the firmware update (the bootloader must have taken exactly the image, or
// the run must fail).
#include "operations/controlmodel.h"
#include "fakes/faultmatrix.h"
#include "link/devicelink.h"
#include "operations/firmwareupdate.h"
#include "operations/writesettings.h"
#include "operations/settingsmodel.h"
#include "virtuallogger.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace trovik;
using namespace trovik::test;

namespace {

constexpr int kImageBytes = 512;

QByteArray firmwareImage()
{
    QByteArray b;
    for (int i = 0; i < kImageBytes; ++i)
        b.append(char((i * 37 + 11) & 0xFF));
    return b;
}

QList<Operation> rows()
{
    Operation write;
    write.name = QStringLiteral("Write Settings");
    auto writeRun = std::make_shared<WriteSettingsRun>();
    write.prepare = [writeRun](DeviceFixture &f) {
        ControlModel &m = f.main;
        m.setText("Text_DevName", "Fox 12");
        m.setText("Text_T_A", "120");
        m.setText("Text_T_B", "900");
        m.setText("Text_Timeout", "120");
        m.setValue("Check_LED", 1);
        m.setValue("Check_Sync", 1);
        *writeRun = WriteSettingsRun();
    };
    write.run = [writeRun](DeviceFixture &f) {
        *writeRun = But_WriteSet_Click(f.ctx);
        return f.logger->memory(0x1000, 64) + f.logger->memory(0x1080, 64);
    };
    write.failed = [writeRun](DeviceFixture &f) {
        return !writeRun->ok() || !f.prompts.texts().contains(QStringLiteral("Device successfully configured."));
    };

    Operation firmware;
    firmware.name = QStringLiteral("firmware update");
    firmware.logger.firmwareBytes = kImageBytes;
    firmware.prepare = [](DeviceFixture &f) {
        const QString path = f.ctx.appFolder + QStringLiteral("firmware.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firmwareImage());
        file.close();
        f.prompts.files.enqueue({path, 0});
        f.prompts.answers.enqueue(true); // load an image of this size: yes
        f.prompts.answers.enqueue(true); // erase and update: yes; a repeat after a mismatch: no
    };
    auto status = std::make_shared<QString>();
    firmware.run = [status](DeviceFixture &f) {
        FirmwareUpdate update;
        f.shell.onShowUpdaterWindow = [&update] { update.set_update_start(); };
        update.But_Updater_Click(f.ctx);
        *status = update.model().text(QStringLiteral("Label1"));
        // The flash as the bootloader took it, and whether the logger was told to boot it.
        return f.logger->bootReceived() + QByteArray::number(f.logger->bootAcknowledgement());
    };
    // The updater reports a failure in its window's status line.
    firmware.failed = [](DeviceFixture &f) { return !f.prompts.texts().contains(QStringLiteral("Update Completed!")); };
    firmware.status = [status](DeviceFixture &) { return *status; };
    firmware.armPull = [](DeviceFixture &f) { f.pullCableAfterBytes(2 * kImageBytes / 2); }; // half the pairs

    return {write, firmware};
}

} // namespace

class TestFaultsWrite : public FaultMatrixTest
{
    Q_OBJECT
public:
    TestFaultsWrite() : FaultMatrixTest(rows()) {}
};

QTEST_MAIN(TestFaultsWrite)
#include "tst_faults_write.moc"
