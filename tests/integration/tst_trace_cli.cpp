// trovikctl --trace FILE and trovikctl trace show FILE, as a user runs them.
#include "fakes/ptylogger.h"
#include "fakes/testenv.h"
#include "serialtrace.h"

#include <QCryptographicHash>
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

    // A file the command is asked to write is in the outcome whenever it was
    // written, also over a file that held the same bytes; what it held before
    // never goes into the trace.
    void outputsInTheOutcome_data()
    {
        QTest::addColumn<QStringList>("args"); // OUT: the output file
        QTest::addColumn<QByteArray>("before"); // the file before the run; "(same)": what the command writes
        QTest::addColumn<int>("exit");
        QTest::addColumn<bool>("written");
        const QStringList read{"--demo", "settings", "read", "--out", "OUT"};
        // convert's OUTPUT: a file argument like its INPUT, which does ride along.
        const QStringList convert{"convert", "--name", "Trovik", TROVIK_TEST_DATA_DIR "/export/long.dump", "OUT"};
        QTest::newRow("new file") << read << QByteArray() << 0 << true;
        QTest::newRow("the same bytes as before") << read << QByteArray("(same)") << 0 << true;
        QTest::newRow("other bytes before") << read << QByteArray("Text_Name=old secret\r\n") << 0 << true;
        QTest::newRow("--out=FILE") << QStringList{"--demo", "settings", "read", "--out=OUT"}
                                    << QByteArray("(same)") << 0 << true;
        QTest::newRow("convert, the same bytes as before") << convert << QByteArray("(same)") << 0 << true;
        QTest::newRow("convert, other bytes before") << convert << QByteArray("old,track\r\n") << 0 << true;
        QTest::newRow("not written: no logger")
            << QStringList{"--port", "/nonexistent/tty", "settings", "read", "--out", "OUT"}
            << QByteArray("Text_Name=old secret\r\n") << 1 << false;
    }
    void outputsInTheOutcome()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, before);
        QFETCH(int, exit);
        QFETCH(bool, written);
        const QString out = test::testOutputDir() + (args.contains("convert") ? "/written.csv" : "/written.cfg");
        const QString trace = test::testOutputDir() + "/written.trace";
        QFile::remove(out);
        QFile::remove(trace);
        args.replaceInStrings("OUT", out);
        if (before == "(same)") {
            QCOMPARE(trovikctl(args).exit, 0);
            before = readFile(out);
        } else if (!before.isNull()) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }

        const Run r = trovikctl(QStringList{"--trace", trace} + args);
        QCOMPARE(r.exit, exit);
        const QByteArray text = readFile(trace);
        const SerialTrace::Parsed p = SerialTrace::parse(text);
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        // The argument that names the file, as the command got it (the
        // command's name is argument 0).
        const int first = int(args.indexOf(QRegularExpression("[a-z]+")));
        const int at = int(args.indexOf(QRegularExpression(".*" + QRegularExpression::escape(out)))) - first;
        QStringList inputs; // the argument of each file that rides along
        for (const auto &kv : p.header)
            if (kv.first == "input")
                inputs << kv.second.section(' ', 0, 0);
        QCOMPARE(inputs, args.contains("convert") ? QStringList{"3"} : QStringList());
        if (!before.isEmpty()) {
            QVERIFY(!text.contains(before.toBase64()));
            QVERIFY(!text.contains(before.trimmed()));
        }
        QStringList files;
        for (const auto &e : p.events)
            if (e.kind == Kind::Outcome && e.text.startsWith("file "))
                files << e.text;
        if (!written) {
            QCOMPARE(files, QStringList());
            QCOMPARE(readFile(out), before);
            return;
        }
        const QByteArray bytes = readFile(out);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(files, QStringList{QString("file %1 %2 %3")
                                        .arg(at)
                                        .arg(bytes.size())
                                        .arg(QString::fromLatin1(
                                            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))});
    }

    // An admin session: the serial number written with the settings, the
    // word given as trovikctl takes it (environment, or typed when asked).
    // The word reaches neither the wire nor any line of the trace, in any
    // spelling the trace could hold it.
    void adminWordNeverInATrace_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("TROVIK_ADMIN_WORD") << true;
        QTest::newRow("typed when asked") << false;
    }
    void adminWordNeverInATrace()
    {
        QFETCH(bool, fromEnvironment);
        const QByteArray word = "kilmarva"; // the factory admin word
        const QString sample = test::testOutputDir() + "/admin-sample.cfg";
        const QString trace = test::testOutputDir() + "/admin.trace";
        QFile::remove(trace);
        QCOMPARE(trovikctl({"settings", "defaults", "--out", sample}).exit, 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TROVIK_ADMIN_WORD");
        if (fromEnvironment)
            env.insert("TROVIK_ADMIN_WORD", QString::fromLatin1(word));
        p.setProcessEnvironment(env);
        test::scaleTrovikctl(p, test::kPtyTimeScale);
        p.start(test::trovikctlAt(test::kPtyTimeScale), {"--demo", "--trace", trace, "batch", "--connect", "--write",
                                                        sample, "--serial", "1234", "--disconnect"});
        p.write(fromEnvironment ? QByteArray() : word + "\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY2(out.contains("Write Settings: Done"), out.constData());

        const QByteArray text = readFile(trace);
        const SerialTrace::Parsed parsed = SerialTrace::parse(text);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        QByteArray wire;
        for (const auto &e : parsed.events)
            wire += e.bytes;
        // The session was an admin's: serial 1234 (0x04D2) went to 0x1004.
        QVERIFY(wire.contains("TW100404") && wire.contains("TW1005D2"));
        // The header's files (the settings file, setup.cfg), as they were.
        QByteArray files;
        for (const auto &kv : parsed.header)
            if (kv.first == "input" || kv.first == "setup")
                files += QByteArray::fromBase64(kv.second.section(' ', -1).toLatin1());
        QVERIFY(files.contains("Text_"));
        for (const QByteArray &hay : {text, text.toLower(), wire, files.toLower()})
            for (const QByteArray &needle : {word, word.toHex(), word.toHex(' ').toUpper(), word.toBase64()})
                QVERIFY2(!hay.contains(needle), needle.constData());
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
