// Every trace in tests/data/traces, replayed by the virtual logger on a
// pseudo-terminal while trovikctl runs the recorded command again through
// the real serial port: the same exit status, message and file bytes, with
// every recorded command answered. A run that leaves the trace is told so
// at once instead of waiting out time-outs.
#include "fakes/ptylogger.h"
#include "serialtrace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace trovik;
using Kind = SerialTrace::Kind;

namespace {

const QString kTraces = QStringLiteral(TROVIK_TEST_DATA_DIR "/traces");

SerialTrace::Parsed load(const QString &path)
{
    QFile f(path);
    return SerialTrace::parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// What the recorded run did and how it ended.
struct Recorded {
    QStringList command;
    QHash<int, QByteArray> inputs; // argument index -> file bytes
    QByteArray setup;              // setup.cfg of the run, if it had one
    QHash<int, QByteArray> files;  // argument index -> SHA-256 of what it wrote
    QString message;
    int exit = -1;
};

Recorded recorded(const SerialTrace::Parsed &p)
{
    Recorded r;
    for (const QVariant &v : QJsonDocument::fromJson(p.headerValue("command").toUtf8()).array().toVariantList())
        r.command << v.toString();
    for (const auto &kv : p.header) {
        if (kv.first == QLatin1String("input"))
            r.inputs.insert(kv.second.section(' ', 0, 0).toInt(), QByteArray::fromBase64(kv.second.section(' ', 1).toLatin1()));
        if (kv.first == QLatin1String("setup"))
            r.setup = QByteArray::fromBase64(kv.second.toLatin1());
    }
    for (const auto &e : p.events) {
        if (e.kind != Kind::Outcome)
            continue;
        const QString what = e.text.section(' ', 0, 0);
        if (what == QLatin1String("exit"))
            r.exit = e.text.section(' ', 1).toInt();
        else if (what == QLatin1String("message"))
            r.message = e.text.section(' ', 1);
        else if (what == QLatin1String("file"))
            r.files.insert(e.text.section(' ', 1, 1).toInt(), e.text.section(' ', 3, 3).toLatin1());
    }
    return r;
}

struct Run {
    int exit = -1;
    QByteArray err;
    qint64 ms = 0;
};

// trovikctl in `workDir` with its own application folder; `scale` below 1
// runs it faster than real time, as a replay with --time-scale plays.
Run trovikctl(const QString &appFolder, const QString &workDir, const QStringList &args, double scale = 1.0)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TROVIK_APP_FOLDER", appFolder);
    p.setProcessEnvironment(env);
    test::scaleTrovikctl(p, scale);
    p.setWorkingDirectory(workDir);
    QElapsedTimer clock;
    clock.start();
    p.start(test::trovikctlAt(scale), args);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError();
    r.ms = clock.elapsed();
    return r;
}

// The arguments that name a file for the command to write: the FILE of
// "--out FILE" and "--out=FILE" (standard output, "-", is no file).
QList<int> outputArguments(const QStringList &command)
{
    QList<int> at;
    for (int i = 1; i < command.size(); ++i) {
        if (command[i] == QLatin1String("--out") && i + 1 < command.size() && command[i + 1] != QLatin1String("-"))
            at << ++i;
        else if (command[i].startsWith(QLatin1String("--out=")) && command[i] != QLatin1String("--out=-"))
            at << i;
    }
    return at;
}

// The file an argument names ("--out=FILE" or FILE), and the argument with
// the file moved into `dir`.
QString fileOf(const QString &arg)
{
    return arg.startsWith(QLatin1String("--out=")) ? arg.mid(6) : arg;
}
QString movedInto(const QString &dir, const QString &arg)
{
    const QString prefix = arg.startsWith(QLatin1String("--out=")) ? QStringLiteral("--out=") : QString();
    return prefix + dir + "/" + QFileInfo(fileOf(arg)).fileName();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The replaying logger's report, once it has had a moment to finish talking.
QByteArray loggerReport(test::PtyLogger &logger)
{
    logger.process.waitForFinished(300); // ends on its own only when the host departed
    return logger.process.readAllStandardError();
}

} // namespace

class TestTraceReplay : public QObject
{
    Q_OBJECT
private slots:
    void replaysTheRecordedOutcome_data()
    {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<double>("scale");
        const QStringList traces = QDir(kTraces).entryList({"*.trace"}, QDir::Files, QDir::Name);
        QVERIFY2(traces.size() >= 10, qPrintable("traces missing in " + kTraces));
        // Every trace sped up (the logger's replay and the tool at the same
        // scale), and the one with the most waits of every kind (a speed
        // raise, page reads, the empty-run stop) also in real time.
        for (const QString &t : traces)
            QTest::newRow(qPrintable(t)) << kTraces + "/" + t << test::kPtyTimeScale;
        QTest::newRow("download-pages.trace, real time") << kTraces + "/download-pages.trace" << 1.0;
    }
    void replaysTheRecordedOutcome()
    {
        QFETCH(QString, trace);
        QFETCH(double, scale);
        const SerialTrace::Parsed p = load(trace);
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const Recorded rec = recorded(p);
        QVERIFY2(!rec.command.isEmpty() && rec.exit >= 0, "the trace names no command or outcome");
        // A download writes its file, also when it fails part of the way; any
        // command that ends well has written the file it was asked for. The
        // trace must say what that file held, or the replay proves nothing.
        const QList<int> outputs = outputArguments(rec.command);
        for (int i : outputs)
            if (rec.command.first() == QLatin1String("download") || rec.exit == 0)
                QVERIFY2(rec.files.contains(i),
                         qPrintable(QString("the trace has no outcome for the file it wrote, %1 (argument %2)")
                                        .arg(rec.command[i])
                                        .arg(i)));
        if (rec.command.first() == QLatin1String("download"))
            QVERIFY2(!rec.files.isEmpty(), "a download's trace without the file it wrote");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString app = dir.path() + "/app/";
        QVERIFY(QDir().mkpath(app));
        if (!rec.setup.isEmpty()) {
            QFile setup(app + "setup.cfg");
            QVERIFY(setup.open(QIODevice::WriteOnly));
            setup.write(rec.setup);
        }
        // Files the command read or wrote, in the scratch folder.
        QStringList args = rec.command;
        for (auto it = rec.inputs.begin(); it != rec.inputs.end(); ++it) {
            args[it.key()] = dir.path() + "/" + QFileInfo(args[it.key()]).fileName();
            QFile f(args[it.key()]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        for (int i : rec.files.keys() + outputs)
            args[i] = movedInto(dir.path(), rec.command[i]);

        test::PtyLogger logger({"--replay", trace}, scale);
        QVERIFY2(!logger.path.isEmpty(), "the virtual logger did not start");
        const Run run = trovikctl(app, dir.path(), QStringList{"--port", logger.path} + args, scale);
        const QByteArray report = loggerReport(logger);

        QVERIFY2(!report.contains("departs"), report.constData());
        QVERIFY2(report.contains("played to its end"), report.constData());
        QCOMPARE(run.exit, rec.exit);
        if (!rec.message.isEmpty())
            QVERIFY2(run.err.contains(rec.message.toUtf8()), run.err.constData());
        for (auto it = rec.files.begin(); it != rec.files.end(); ++it)
            QCOMPARE(sha256(fileOf(args[it.key()])), it.value());
    }

    // A download recorded with tracing on, then replayed through the same
    // command: the same file, byte for byte, also when the replay and the
    // tool both run five times as fast as the recording.
    void recordedDownloadReplays_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("real time") << 1.0;
        QTest::newRow("--time-scale") << test::kPtyTimeScale;
    }
    void recordedDownloadReplays()
    {
        QFETCH(double, scale);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *sub : {"rec/app", "rep/app"})
            QVERIFY(QDir().mkpath(dir.path() + "/" + sub));
        const QString trace = dir.path() + "/download.trace";
        const QStringList download{"download", "--used-only", "--out", "track.csv"};

        Run run;
        {
            test::PtyLogger logger({"--positions", "30", "--short-page", "1"});
            QVERIFY2(!logger.path.isEmpty(), "the virtual logger did not start");
            run = trovikctl(dir.path() + "/rec/app/", dir.path() + "/rec",
                            QStringList{"--port", logger.path, "--trace", trace} + download);
        }
        QVERIFY2(run.exit == 0, run.err.constData());
        const QByteArray written = readFile(dir.path() + "/rec/track.csv");
        QVERIFY(written.contains("\r\n"));
        const SerialTrace::Parsed p = load(trace);
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const Recorded rec = recorded(p);
        QCOMPARE(rec.command, download);
        QCOMPARE(rec.exit, 0);
        QCOMPARE(rec.files.value(3), QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex());

        test::PtyLogger replay({"--replay", trace}, scale);
        QVERIFY2(!replay.path.isEmpty(), "the replay did not start");
        run = trovikctl(dir.path() + "/rep/app/", dir.path() + "/rep", QStringList{"--port", replay.path} + download,
                        scale);
        const QByteArray report = loggerReport(replay);
        QVERIFY2(run.exit == 0, run.err.constData());
        QVERIFY2(!report.contains("departs"), report.constData());
        QVERIFY2(report.contains("played to its end"), report.constData());
        QCOMPARE(readFile(dir.path() + "/rep/track.csv"), written);
    }

    // Another operation against a download's trace: the connect matches, then
    // Read Settings asks for a block where the trace raised the speed. The
    // logger says so and ends; the command fails at once.
    void anotherOrderDeparts()
    {
        const QString trace = kTraces + "/download-pages.trace";
        test::PtyLogger logger({"--replay", trace});
        QVERIFY(!logger.path.isEmpty());
        QTemporaryDir dir;
        const Run run = trovikctl(dir.path() + "/", dir.path(),
                                  {"--port", logger.path, "settings", "read", "--out", dir.path() + "/x.cfg"});
        QVERIFY(logger.process.waitForFinished(5000));
        QCOMPARE(logger.process.exitCode(), 3);
        const QByteArray report = logger.process.readAllStandardError();
        QVERIFY2(report.contains("departs from the trace at command 12"), report.constData());
        QVERIFY2(report.contains("expected \"BDH3\\r\\n\", received \"TR1000\\r\\n\""), report.constData());
        QVERIFY2(report.contains("byte 1 of the command"), report.constData());
        QVERIFY(run.exit != 0);
        QVERIFY2(run.ms < 30000, qPrintable(QString::number(run.ms)));
        QVERIFY(!QFile::exists(dir.path() + "/x.cfg"));
    }
};

QTEST_MAIN(TestTraceReplay)
#include "tst_trace_replay.moc"
