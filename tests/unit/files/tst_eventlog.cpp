/*
 * Checks that EventLog appends timestamped lines ending in CR LF to logfile.txt in its folder,
 * only while its callback returns true, creates the file when missing, and passes over open
 * failures without error. Each test starts from a fresh folder.
 */
#include "files/eventlog.h"
#include "fakes/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace trovik;

class TestEventLog : public QObject
{
    Q_OBJECT
private slots:
    void appendsLinesInOrder()
    {
        const QString folder = test::freshAppFolder();
        {
            QFile f(folder + "logfile.txt");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old line\r\n");
        }
        EventLog log(folder, [] { return true; });
        log.write_log("Disconnected");
        log.write_log("Data erase start");
        QFile f(log.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting on LF leaves CR at each line's end and one empty piece after the final CR LF.
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last CR LF
        QCOMPARE(lines[0], QByteArray("old line\r"));
        // Some date text, an hour of one or two digits, minutes and seconds, an optional word,
        // then a colon and the message.
        const QRegularExpression shape("^.+ \\d{1,2}:\\d{2}:\\d{2}( \\S+)?: Disconnected\\r$");
        QVERIFY2(shape.match(QString::fromLocal8Bit(lines[1])).hasMatch(), lines[1].constData());
        QVERIFY(lines[2].endsWith(": Data erase start\r"));
    }

    void createsTheFileWhenMissing()
    {
        const QString folder = test::freshAppFolder();
        EventLog log(folder, [] { return true; });
        log.write_log("Starting");
        QVERIFY(QFile::exists(log.filePath()));
    }

    void offWritesNothing()
    {
        const QString folder = test::freshAppFolder();
        EventLog log(folder, [] { return false; });
        log.write_log("Disconnected");
        QVERIFY(!QFile::exists(log.filePath()));
    }

    void failuresAreSilent()
    {
        const QString folder = test::freshAppFolder();
        // A folder where the log file should be: opening it for appending fails.
        QVERIFY(QDir().mkpath(folder + "logfile.txt"));
        EventLog log(folder, [] { return true; });
        log.write_log("Disconnected");
        // A folder that does not exist fails the same quiet way.
        EventLog missing(folder + "no/such/folder/", [] { return true; });
        missing.write_log("Disconnected");
        QVERIFY(QFileInfo(folder + "logfile.txt").isDir());
    }
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "tst_eventlog.moc"
