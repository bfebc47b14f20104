// The fault matrix for connect, Read Settings and Erase Data: each against the
// virtual logger under every fault; never success with a different result,
// never a hang.
#include "fakes/faultmatrix.h"
#include "link/devicelink.h"
#include "operations/connection.h"
#include "operations/maintenance.h"
#include "operations/readsettings.h"
#include "operations/settingsmodel.h"
#include "virtuallogger.h"

#include <QtTest>

using namespace trovik;
using namespace trovik::test;

namespace {

// The replies these operations rely on carry a check byte from software 3.0
// on (settings blocks, DID); the status line (VCC, MEM, RDTM) has none and is
// not compared.
QList<Operation> rows()
{
    Operation connect;
    connect.name = QStringLiteral("connect");
    connect.connectFirst = false;
    connect.run = [](DeviceFixture &f) {
        But_Connect_Click(f.ctx);
        return settingsSnapshot(f);
    };
    connect.failed = [](DeviceFixture &f) { return !f.ctx.logger.connected || !f.prompts.shown.isEmpty(); };

    Operation read;
    read.name = QStringLiteral("Read Settings");
    read.prepare = [](DeviceFixture &f) {
        f.settings->load_defaults(false, QDate(2024, 1, 1)); // something to overwrite
    };
    read.run = [](DeviceFixture &f) {
        But_ReadSet_Click(f.ctx);
        return settingsSnapshot(f);
    };
    read.failed = [](DeviceFixture &f) { return !f.prompts.shown.isEmpty(); };

    Operation erase;
    erase.name = QStringLiteral("Erase Data");
    auto erased = std::make_shared<EraseRun>();
    erase.prepare = [erased](DeviceFixture &f) {
        *erased = EraseRun();
        f.prompts.answers.enqueue(true);
    };
    erase.run = [erased](DeviceFixture &f) {
        *erased = But_EraseData_Click(f.ctx);
        return QByteArray(f.logger->data().usedPages() == 0 ? "erased" : "kept");
    };
    erase.pullAfter = 1; // while the logger erases
    erase.failed = [erased](DeviceFixture &f) {
        return !erased->endedWell() || !f.prompts.texts().contains(QStringLiteral("Data successfully erased."));
    };
    return {connect, read, erase};
}

} // namespace

class TestFaultsDevice : public FaultMatrixTest
{
    Q_OBJECT
public:
    TestFaultsDevice() : FaultMatrixTest(rows()) {}
};

QTEST_MAIN(TestFaultsDevice)
#include "tst_faults_device.moc"
