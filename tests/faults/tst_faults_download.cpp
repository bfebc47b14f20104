// The fault matrix for Read Data, in page mode ("XB", software 6.2) and in
// record mode ("XR", software 3.5), and for software below 3.0 whose records
// carry no check byte: the file must come out byte for byte as in the clean
// run, or the run must fail.
#include "operations/controlmodel.h"
#include "device/devicequeries.h"
#include "fakes/faultmatrix.h"
#include "operations/preferences.h"
#include "link/devicelink.h"
#include "operations/readdata.h"
#include "virtuallogger.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace trovik;
using namespace trovik::test;

namespace {

Operation download(const QString &name, int software)
{
    Operation op;
    op.name = name;
    op.logger.softwareVersion = software;
    op.logger.positions = 240;
    auto read = std::make_shared<ReadDataResult>();
    op.prepare = [read](DeviceFixture &f) {
        f.queries->setClock([] { return QDateTime(QDate(2016, 12, 7), QTime(10, 0), Qt::UTC); });
        // Up to the last used page only; software below 3.9 does not report
        // its memory use at connect, so the figures come from the logger.
        f.prefs->model().setChecked("Check_usemem", true);
        f.queries->mem_used = f.logger->data().usedPages();
        f.queries->mem_total = f.logger->data().totalPages();
        f.prompts.files.enqueue({f.ctx.appFolder + QStringLiteral("track.txt"), 0});
        *read = ReadDataResult();
    };
    // The progress window's status texts, for the notes under the table.
    auto statuses = std::make_shared<QStringList>();
    op.run = [statuses, read](DeviceFixture &f) {
        statuses->clear();
        f.shell.onReadDataProgress = [statuses](const ReadDataProgress &p) {
            if (statuses->isEmpty() || statuses->last() != p.status)
                *statuses << p.status;
        };
        *read = But_ReadData_Click(f.ctx);
        QFile file(f.ctx.appFolder + QStringLiteral("track.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file");
    };
    op.failed = [read](DeviceFixture &f) {
        return !read->ok || f.prompts.texts().filter(QStringLiteral("Completed!")).isEmpty();
    };
    op.status = [statuses](DeviceFixture &) {
        // The last few, without the plain page count-up.
        QStringList notable;
        for (const QString &s : *statuses)
            if (!s.startsWith(QLatin1String("Reading page")))
                notable << s;
        return notable.mid(std::max<qsizetype>(0, notable.size() - 6)).join(QStringLiteral("; "));
    };
    return op;
}

// With the preferences as they come: software below 3.0 sends no check
// byte, and its pages are confirmed by a second read, so a changed byte fails
// the run like everywhere else.
QList<Operation> rows()
{
    return {download(QStringLiteral("Read Data, pages"), 62), download(QStringLiteral("Read Data, records"), 35),
            download(QStringLiteral("Read Data, 2.4"), 24)};
}

} // namespace

class TestFaultsDownload : public FaultMatrixTest
{
    Q_OBJECT
public:
    TestFaultsDownload() : FaultMatrixTest(rows()) {}
};

QTEST_MAIN(TestFaultsDownload)
#include "tst_faults_download.moc"
