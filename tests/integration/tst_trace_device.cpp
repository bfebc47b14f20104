// Traces of real operations against the in-process virtual logger: every byte
// the host sent is in the trace, in order, and a Write Settings shows each
// "TW" with its check character.
#include "operations/controlmodel.h"
#include "fakes/devicefixture.h"
#include "fakes/testenv.h"
#include "link/devicelink.h"
#include "loggerconfig.h"
#include "operations/connection.h"
#include "operations/readdata.h"
#include "operations/serialtracing.h"
#include "operations/writesettings.h"
#include "serialtrace.h"

#include <QFile>
#include <QtTest>

using namespace trovik;
using Kind = SerialTrace::Kind;

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture's logger, recorded into one trace for the whole test.
struct Traced : test::DeviceFixture {
    explicit Traced(const QString &path, const emu::LoggerConfig &config = {}) : DeviceFixture(config)
    {
        tracing.recordToFile(path, QStringLiteral("Virtual logger (demo)"), QStringLiteral("test"), nullptr);
        auto plain = ctx.makeTransport;
        ctx.makeTransport = [this, plain](const QString &entry) { return tracing.wrap(plain(entry)); };
    }
    SerialTracing tracing{QStringLiteral("test")};
};

QByteArray sent(const SerialTrace::Parsed &p)
{
    QByteArray all;
    for (const auto &e : p.events)
        if (e.kind == Kind::Tx)
            all += e.bytes;
    return all;
}
} // namespace

class TestTraceDevice : public QObject
{
    Q_OBJECT
private slots:
    void writeSettingsShowsEveryCheckCharacter()
    {
        const QString path = test::testOutputDir() + "/write-settings.trace";
        QByteArray written;
        {
            Traced f(path);
            But_Connect_Click(f.ctx);
            QVERIFY(f.ctx.logger.connected);
            f.tracing.identified(f.ctx.logger.image);
            f.main.setText("Text_DevName", "Field 7");
            QVERIFY2(But_WriteSet_Click(f.ctx).ok(), qPrintable(f.prompts.texts().join('|')));
            But_Connect_Click(f.ctx);
            written = f.written;
            f.tracing.stop();
        }
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(sent(p), written); // every byte, in order
        QVERIFY(p.headerValue("logger").startsWith("serial 4711,"));
        int tw = 0;
        for (const auto &e : p.events) {
            if (e.kind != Kind::Tx || !e.bytes.startsWith("TW"))
                continue;
            ++tw;
            // "TW" + address + value + check character + CR LF, one line each.
            QCOMPARE(e.bytes.size(), 11);
            QVERIFY(e.bytes.endsWith("\r\n"));
            quint8 check = 0;
            for (int i = 0; i < 8; ++i)
                check ^= quint8(e.bytes[i]);
            QCOMPARE(quint8(e.bytes[8]), check);
        }
        QCOMPARE(tw, 128); // blocks A and B
    }

    // Read Data at a raised speed: the speed changes are events, and every
    // tx and rx line carries the speed in force when it crossed.
    void speedChangesAreEvents()
    {
        const QString path = test::testOutputDir() + "/speed.trace";
        {
            emu::LoggerConfig c;
            c.positions = 30;
            Traced f(path, c);
            But_Connect_Click(f.ctx);
            QVERIFY(f.ctx.logger.connected);
            f.prompts.files.enqueue(Prompts::FileChoice{test::testOutputDir() + "/speed.csv", 0});
            QVERIFY2(But_ReadData_Click(f.ctx).ok, qPrintable(f.prompts.texts().join('|')));
            But_Connect_Click(f.ctx);
            f.tracing.stop();
        }
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY(p.error.isEmpty());
        QStringList speeds;
        for (const auto &e : p.events)
            if (e.kind == Kind::Speed)
                speeds << e.text;
        QCOMPARE(speeds, (QStringList{"115200,N,8,1", "9600,N,8,1"}));
        bool sawFastPage = false;
        for (const auto &e : p.events)
            sawFastPage = sawFastPage || (e.kind == Kind::Tx && e.bytes.startsWith("XB") && e.baud == 115200);
        QVERIFY(sawFastPage);
    }
};

QTEST_MAIN(TestTraceDevice)
#include "tst_trace_device.moc"
