/*
 * Checks how FirmwareUpdate::progressText turns a byte count and checksum into a progress line,
 * covering percentage rounding and locale, and how FirmwareImage reads a file. The reading checks
 * cover bytes in order, a position counter, rewind, close, and refusal of paths it cannot read.
 * progressText is static, so those rows need no file. The read test writes its own file to the
 * test output folder before opening it.
 */
#include "fakes/testenv.h"
#include "firmware/firmwareimage.h"
#include "operations/firmwareupdate.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace trovik;

// The image file as the updater reads it, and the progress line it shows.
class TestFirmwareImage : public QObject
{
    Q_OBJECT
private slots:
    void progressText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("checksum");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // The percentage is count over 16384. 1 byte is about 0.006 %, which shows as 0, and 100
        // bytes are about 0.61 %, which shows as 0.6. Whole values drop the decimal, so 8192 shows
        // as 50 and not 50.0.
        QTest::newRow("one byte") << 1 << 200 << "C" << "Transfer progress: 0%   Chk:200";
        QTest::newRow("100 bytes") << 100 << 7 << "C" << "Transfer progress: 0.6%   Chk:7";
        QTest::newRow("half") << 8192 << 51 << "C" << "Transfer progress: 50%   Chk:51";
        QTest::newRow("all") << 16384 << 0 << "C" << "Transfer progress: 100%   Chk:0";
        // 1024 bytes are 6.25 %: the half goes to the even digit.
        QTest::newRow("half to even, down") << 1024 << 1 << "C" << "Transfer progress: 6.2%   Chk:1";
        // 3072 bytes are 18.75 %, which rounds up to the even 18.8.
        QTest::newRow("half to even, up") << 3072 << 1 << "C" << "Transfer progress: 18.8%   Chk:1";
        // 20000 bytes give 122.07 %, shown as 122.1, with no cap at 100.
        QTest::newRow("beyond the assumed size") << 20000 << 9 << "C" << "Transfer progress: 122.1%   Chk:9";
        // The QLocale passed in chooses the decimal separator.
        QTest::newRow("decimal comma") << 100 << 7 << "de_DE" << "Transfer progress: 0,6%   Chk:7";
        QTest::newRow("whole number, comma locale") << 8192 << 7 << "de_DE" << "Transfer progress: 50%   Chk:7";
    }
    void progressText()
    {
        QFETCH(int, count);
        QFETCH(int, checksum);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(FirmwareUpdate::progressText(count, checksum, QLocale(locale)), text);
    }

    void readsBytesInOrderAndRewinds()
    {
        const QString path = test::testOutputDir() + QStringLiteral("/image.bin");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\x00\xFF\x0D\x0A\x1A", 5)); // raw bytes: no text translation
        f.close();
        FirmwareImage image;
        QVERIFY(image.open(path));
        QByteArray got;
        quint8 b = 0;
        while (image.next(b))
            got.append(char(b));
        QCOMPARE(got, QByteArray("\x00\xFF\x0D\x0A\x1A", 5));
        // position counts the bytes read so far, here all 5.
        QCOMPARE(image.position(), 5);
        // rewind returns to the first byte, so one more next reads it again and leaves position at
        // 1.
        QVERIFY(image.rewind());
        QVERIFY(image.next(b));
        QCOMPARE(b, quint8(0));
        QCOMPARE(image.position(), 1);
        image.close();
        // After close, next reports no byte.
        QVERIFY(!image.next(b));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("path");
        // A missing file, a folder and an empty name all fail to open. Each leaves an error text
        // behind, and next returns false afterwards.
        QTest::newRow("missing") << test::testOutputDir() + QStringLiteral("/no-such-image.bin");
        QTest::newRow("folder") << test::testOutputDir();
        QTest::newRow("empty name") << QString();
    }
    void unreadableFiles()
    {
        QFETCH(QString, path);
        FirmwareImage image;
        QVERIFY(!image.open(path));
        QVERIFY(!image.errorString().isEmpty());
        quint8 b = 0;
        QVERIFY(!image.next(b));
    }
};

QTEST_GUILESS_MAIN(TestFirmwareImage)
#include "tst_firmware_image.moc"
