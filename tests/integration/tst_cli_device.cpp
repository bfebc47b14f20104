#include "fakes/testenv.h"

#include <QProcess>
#include <QtTest>

class TestCliDevice : public QObject
{
    Q_OBJECT
    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run run(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(TROVIK_BINARY_DIR) + "/src/cli/trovikctl", args);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private slots:
    void initTestCase() { trovik::test::freshAppFolder(); }

    void infoOnTheVirtualLogger()
    {
        const Run r = run({"--demo", "info"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("Software: 6.2\n"), qPrintable(r.out));
        QVERIFY(r.out.contains("Serial: 4711\n"));
        QVERIFY(r.out.contains("Name: Trovik Demo\n"));
        QVERIFY(r.out.contains("Status: Voltage 3.9V / Memory used "));
        const Run j = run({"--demo", "info", "--json"});
        QCOMPARE(j.code, 0);
        QVERIFY(j.out.contains("\"software\":\"6.2\""));
    }

    void clockComparison()
    {
        const Run r = run({"--demo", "clock"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("Device time: "), qPrintable(r.out));
        QVERIFY(r.out.contains("\nComputer time: "));
    }

    void eraseAsksUnlessYes()
    {
        const Run no = run({"--demo", "erase"}, "n\n");
        QVERIFY(no.err.contains("Are you sure you want to erase the data in the device?"));
        QVERIFY(no.code != 0);
        const Run yes = run({"--demo", "erase", "--yes"});
        QCOMPARE(yes.code, 0);
        QCOMPARE(yes.out.trimmed(), QString("Data successfully erased."));
    }

    void failuresAreOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << QStringList{"info"} << "trovikctl info: No port given: use --port PATH or --demo.";
        QTest::newRow("missing device") << QStringList{"--port", "/dev/trovik-no-such-port", "info"}
                                        << "trovikctl info: Error, no COM ports present or settings incorrect";
    }
    void failuresAreOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliDevice)
#include "tst_cli_device.moc"
