// trovikctl --trace FILE and trovikctl trace show FILE, as a user runs them.
#include "fakes/testenv.h"
#include "serialtrace.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace trovik;
using Kind = SerialTrace::Kind;

namespace {

const QString kTraces = QStringLiteral(TROVIK_TEST_DATA_DIR "/traces");

struct Run {
    int exit = -1;
    QString out;
    QString err;
};

Run trovikctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTraceCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::freshAppFolder(); }

    // One command recorded: its arguments, the logger, the port events and
    // how it ended.
    void recordsOneCommand()
    {
        const QString path = test::testOutputDir() + "/info.trace";
        QFile::remove(path);
        const Run r = trovikctl({"--demo", "--trace", path, "info"});
        QCOMPARE(r.exit, 0);
        const SerialTrace::Parsed p = SerialTrace::parse(readFile(path));
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(p.headerValue("command"), QString("[\"info\"]"));
        QCOMPARE(p.headerValue("program"), QString("Trovik GPS Control Center 4.2 (trovikctl)"));
        QVERIFY(p.headerValue("logger").startsWith("serial 4711, hardware 5.0, software 6.2"));
        QCOMPARE(p.events.last().kind, Kind::Outcome);
        QCOMPARE(p.events.last().text, QString("exit 0"));
        bool opened = false, closed = false;
        for (const auto &e : p.events) {
            opened = opened || e.kind == Kind::Open;
            closed = closed || e.kind == Kind::Close;
        }
        QVERIFY(opened && closed);
    }

    void showsATrace()
    {
        const Run r = trovikctl({"trace", "show", kTraces + "/fault-refused-speed.trace"});
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.out.contains("command: [\"download\",\"--used-only\",\"--out\",\"track.csv\"]"), qPrintable(r.out));
        QVERIFY2(r.out.contains("sent \"BDH3\\r\\n\"  -> 11 bytes in "), qPrintable(r.out));
        QVERIFY(r.out.contains("\"NOK\\r\\nTRDY\\r\\n\""));
        QVERIFY(r.out.contains("line speed changed to 115200,N,8,1"));
        QVERIFY(r.out.contains("sent \"BDOK\\r\\n\"  -> no reply"));
        QVERIFY(r.out.contains("s without traffic)"));
        QVERIFY(r.out.contains("outcome: exit 0"));
        QVERIFY2(r.out.trimmed().endsWith("with the port closed."), qPrintable(r.out.right(200)));
    }

    // A trace cut by a crash: what is there is shown, and the cut said.
    void showsACutTrace()
    {
        const QByteArray whole = readFile(kTraces + "/download-pages.trace");
        const QString path = test::testOutputDir() + "/cut.trace";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(whole.left(whole.size() / 2));
        f.close();
        const Run r = trovikctl({"trace", "show", path});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.contains("sent \"DID\\r\\n\""));
        QVERIFY2(r.out.contains("The recording stops in the middle of a line"), qPrintable(r.out.right(200)));
    }

    void failsClearly_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code"); // 2: the command line cannot run; 1: it ran and failed
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList{"trace", "show", "/nonexistent/x.trace"} << 1
                                      << "trovikctl trace show: cannot read /nonexistent/x.trace";
        QTest::newRow("not a trace") << QStringList{"trace", "show", kTraces + "/README.md"} << 1
                                     << "not a serial trace";
        QTest::newRow("no action") << QStringList{"trace"} << 2 << "trovikctl trace: missing ACTION: show";
        // A file stands where the folder would be.
        QTest::newRow("unwritable trace") << QStringList{"--demo", "--trace", kTraces + "/README.md/x.trace", "info"}
                                          << 1 << "Cannot write the trace " + kTraces + "/README.md/x.trace";
    }
    void failsClearly()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = trovikctl(args);
        QCOMPARE(r.exit, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_MAIN(TestTraceCli)
#include "tst_trace_cli.moc"
