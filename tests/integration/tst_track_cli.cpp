// trovikctl track end to end: the real binary on the export golden dumps.
#include "fakes/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run track(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl"), QStringList{"track"} + args);
    p.waitForFinished(60000);
    Run r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString golden(const QString &name) { return QStringLiteral(TROVIK_TEST_DATA_DIR "/export/") + name; }

} // namespace

class TestTrackCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(TROVIK_BINARY_DIR "/src/cli/trovikctl")))
            QSKIP("trovikctl is not built");
    }

    // The window's summary lines, aligned, with the zone's lines when asked.
    void text()
    {
        const Run r = track({"--timezone", "2", golden("long.dump")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QString("Positions:         3"));
        QCOMPARE(lines.value(1), QString("Status events:     4"));
        QCOMPARE(lines.value(2), QString("First fix (UTC):   2016-03-01 00:30:00"));
        QCOMPARE(lines.value(3), QString("First fix (UTC+2): 2016-03-01 02:30:00"));
        QCOMPARE(lines.value(5), QString("Last fix (UTC+2):  2017-01-01 01:10:00"));
        QVERIFY(lines.value(8).startsWith("Highest speed:     472.3 km/h (logged)"));
        QCOMPARE(lines.size(), 10);
        // UTC only: no zone lines.
        QCOMPARE(track({golden("long.dump")}).out.split('\n', Qt::SkipEmptyParts).size(), 8);
    }

    void json()
    {
        const Run r = track({"--json", golden("short.dump")});
        QCOMPARE(r.code, 0);
        QJsonParseError e;
        const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8(), &e).object();
        QVERIFY2(e.error == QJsonParseError::NoError, qPrintable(r.out));
        QCOMPARE(j.value("positions").toInt(), 3);
        QCOMPARE(j.value("speed_source").toString(), QString("positions"));
        QCOMPARE(j.value("first_utc").toString(), QString("2016-03-07T10:15:00Z"));
        QVERIFY(j.value("bbox").isObject());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList() << 2 << "trovikctl track: missing FILE";
        QTest::newRow("missing file") << QStringList{"/nonexistent/x.bin"} << 1 << "trovikctl track: Cannot read x.bin: ";
        QTest::newRow("a CSV") << QStringList{golden("long.csv")} << 1
                               << "trovikctl track: long.csv is not a byte dump (line 1:";
        QTest::newRow("zone out of range") << QStringList{"--timezone", "13", golden("long.dump")} << 2
                                           << "trovikctl track: --timezone needs whole hours -12..12";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = track(args);
        QCOMPARE(r.code, code);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestTrackCli)
#include "tst_track_cli.moc"
