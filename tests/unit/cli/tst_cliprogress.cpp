/*
 * Checks how CliProgress writes progress text to a C stream. On a terminal it redraws one line
 * with carriage returns; otherwise it prints whole lines, at most once a second by an injected
 * millisecond clock. finish or the destructor closes the output. Each test writes to a tmpfile and
 * reads it back whole.
 */
#include "cli/cliprogress.h"

#include <QtTest>

#include <cstdio>

using trovikctl::CliProgress;

class TestCliProgress : public QObject
{
    Q_OBJECT

    static QByteArray contents(std::FILE *f)
    {
        // Flushes the buffered writes and rewinds, so the read starts at byte 0 and sees
        // everything written.
        std::fflush(f);
        std::rewind(f);
        QByteArray all;
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            all.append(buf, int(n));
        return all;
    }

private slots:
    void terminalRedrawsOneLine()
    {
        std::FILE *f = std::tmpfile();
        QVERIFY(f);
        {
            CliProgress p(f, true, [] { return qint64(0); });
            p.update(QStringLiteral("Transfer progress: 9.9%"));
            p.update(QStringLiteral("Transfer progress: 9.9%")); // unchanged: nothing drawn
            p.update(QStringLiteral("Transfer progress: 10%"));
        } // the destructor closes the line
        // The repeated 9.9% draws nothing. The 10% line gets one trailing space to blank the last
        // character of the longer 9.9% text, then the destructor adds the newline.
        QCOMPARE(contents(f), QByteArray("\rTransfer progress: 9.9%\rTransfer progress: 10% \n"));
        std::fclose(f);
    }

    void plainLinesAtMostOnceASecond()
    {
        std::FILE *f = std::tmpfile();
        QVERIFY(f);
        qint64 now = 0;
        CliProgress p(f, false, [&now] { return now; });
        p.update(QStringLiteral("a"));
        now = 400;
        p.update(QStringLiteral("b"));
        now = 999;
        p.update(QStringLiteral("c"));
        now = 1000;
        p.update(QStringLiteral("d"));
        now = 1500;
        p.update(QStringLiteral("e"));
        p.finish(); // the last state is never lost
        p.finish();
        // Clock values 0, 400, 999, 1000 and 1500: a prints at 0, b and c fall inside the second,
        // and d prints at 1000. e, only 500 ms later, is held back and written by the first
        // finish; the second finish adds nothing.
        QCOMPARE(contents(f), QByteArray("a\nd\ne\n"));
        std::fclose(f);
    }

    void finishWithoutUpdatesWritesNothing()
    {
        std::FILE *f = std::tmpfile();
        QVERIFY(f);
        {
            CliProgress p(f, true);
            p.finish();
        }
        QCOMPARE(contents(f), QByteArray());
        std::fclose(f);
    }
};

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cliprogress.moc"
