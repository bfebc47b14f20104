// Versions as numbers and the one function that decides every gate from the
// logger's identity.
#include "device/capabilities.h"

#include <QtTest>

using namespace trovik;

namespace {

// Builds an Identity whose software version is parsed from text. identified defaults to true and
// model to 0, so only the camera test passes them.
Identity withSoftware(const QString &text, bool identified = true, int model = 0)
{
    Identity id;
    id.software = FirmwareVersion::fromText(text);
    id.identified = identified;
    id.model = model;
    return id;
}

// The capabilities as one line of flags, in a fixed order:
// page reads, fast-read offer, check bytes, record length, temperature
// option, speed option, full clock, clock on status, advanced sync, almanac,
// write settings, firmware update.
QString flags(const Capabilities &c)
{
    QStringList f;
    for (bool b : {c.pageReads, c.offerFastRead, c.checkBytes})
        f << (b ? "1" : "0");
    // recordLength goes in as a number between the third and fourth flags, matching the table's
    // len column.
    f << QString::number(c.recordLength);
    for (bool b : {c.temperatureOption, c.speedOption, c.fullClock, c.clockOnStatus, c.advancedSync, c.almanac,
                   c.writeSettings, c.firmwareUpdate})
        f << (b ? "1" : "0");
    // Space-joined so that one QTEST compares all twelve values and a mismatch shows the whole
    // line.
    return f.join(' ');
}

} // namespace

class TestCapabilities : public QObject
{
    Q_OBJECT
private slots:
    // A version with no minor parses with minor 0, and surrounding blanks are ignored. Text that
    // is not a number gives major 0, minor 0 and isValid false.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "3.5" << 3 << 5 << true;
        QTest::newRow("two-digit major") << "10.0" << 10 << 0 << true;
        QTest::newRow("two-digit minor") << "3.10" << 3 << 10 << true;
        QTest::newRow("no minor") << "6" << 6 << 0 << true;
        QTest::newRow("blanks") << " 6.2 " << 6 << 2 << true;
        QTest::newRow("n/a") << "n/a" << 0 << 0 << false;
        QTest::newRow("empty") << "" << 0 << 0 << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        const FirmwareVersion v = FirmwareVersion::fromText(text);
        QTEST(v.major(), "major");
        QTEST(v.minor(), "minor");
        QTEST(v.isValid(), "valid");
    }

    // The byte is major times ten plus minor: 35 gives 3.5, 7 gives 7.0, 100 gives 10.0 and 255
    // gives 25.5.
    void identityByte_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::newRow("35") << 35 << "3.5";
        QTest::newRow("7") << 7 << "7.0";
        QTest::newRow("62") << 62 << "6.2";
        QTest::newRow("100") << 100 << "10.0";
        QTest::newRow("255") << 255 << "25.5";
    }
    void identityByte()
    {
        QFETCH(int, byte);
        QTEST(FirmwareVersion::fromIdentityByte(byte).text(), "text");
    }

    // Major first, then minor, both as numbers: text order would put "10.0"
    // below "3.6" and "3.10" below "3.9".
    void order_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("minor") << "2.2" << "2.3";
        QTest::newRow("major") << "6.8" << "7.0";
        QTest::newRow("two-digit major") << "6.3" << "10.0";
        QTest::newRow("two-digit major over 3.6") << "3.6" << "10.0";
        QTest::newRow("two-digit minor") << "3.9" << "3.10";
        // An invalid version sorts below 2.2.
        QTest::newRow("no version") << "n/a" << "2.2";
    }
    void order()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const FirmwareVersion a = FirmwareVersion::fromText(lower);
        const FirmwareVersion b = FirmwareVersion::fromText(higher);
        QVERIFY(a < b);
        // below, atLeast and above must agree with operator<. The free helpers take the version
        // text and a C-string threshold.
        QVERIFY(a.below(b) && !a.atLeast(b) && b.above(a) && !b.below(a));
        QVERIFY(versionBelow(lower, higher.toLatin1().constData()));
        QVERIFY(versionAtLeast(higher, lower.toLatin1().constData()));
        QVERIFY(a == FirmwareVersion::fromText(lower));
    }

    // Every version the gates name, on both sides of each threshold, and
    // versions beyond all of them.
    void table_data()
    {
        // Reading down a column shows where each gate changes. Temperature comes in at 2.4; check
        // bytes and speed at 3.0; full clock and advanced sync at 3.1; page reads and fast-read
        // offer at 3.7; clock on status at 3.9; almanac and record length 23 at 6.0; firmware
        // update at 6.2. Write settings holds only up to 6.8.
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected");
        //                                          page fast chk len tmp spd clk st adv alm wr fw
        QTest::newRow("2.2") << "2.2" << false << "0 0 0 19 0 0 0 0 0 0 1 0";
        QTest::newRow("2.4") << "2.4" << false << "0 0 0 19 1 0 0 0 0 0 1 0";
        QTest::newRow("3.0") << "3.0" << false << "0 0 1 19 1 1 0 0 0 0 1 0";
        QTest::newRow("3.1") << "3.1" << false << "0 0 1 19 1 1 1 0 1 0 1 0";
        QTest::newRow("3.6") << "3.6" << false << "0 0 1 19 1 1 1 0 1 0 1 0";
        QTest::newRow("3.7") << "3.7" << false << "1 1 1 19 1 1 1 0 1 0 1 0";
        QTest::newRow("3.9") << "3.9" << false << "1 1 1 19 1 1 1 1 1 0 1 0";
        QTest::newRow("5.9") << "5.9" << false << "1 1 1 19 1 1 1 1 1 0 1 0";
        QTest::newRow("6.0") << "6.0" << false << "1 1 1 23 1 1 1 1 1 1 1 0";
        QTest::newRow("6.1") << "6.1" << false << "1 1 1 23 1 1 1 1 1 1 1 0";
        QTest::newRow("6.2") << "6.2" << false << "1 1 1 23 1 1 1 1 1 1 1 1";
        QTest::newRow("6.8") << "6.8" << false << "1 1 1 23 1 1 1 1 1 1 1 1";
        QTest::newRow("6.9") << "6.9" << false << "1 1 1 23 1 1 1 1 1 1 0 1";
        QTest::newRow("7.0") << "7.0" << false << "1 1 1 23 1 1 1 1 1 1 0 1";
        QTest::newRow("10.0") << "10.0" << false << "1 1 1 23 1 1 1 1 1 1 0 1";
        QTest::newRow("25.5") << "25.5" << false << "1 1 1 23 1 1 1 1 1 1 0 1";
        // Admin mode lifts the user interface's gates; what the logger sends stays its own.
        QTest::newRow("2.2 admin") << "2.2" << true << "1 0 0 19 0 0 0 0 1 1 1 1";
        // Admin restores write settings, which the version alone turns off from 6.9.
        QTest::newRow("10.0 admin") << "10.0" << true << "1 1 1 23 1 1 1 1 1 1 1 1";
    }
    // admin goes straight to capabilitiesFor. With 2.2 it adds page reads, advanced sync, almanac
    // and firmware update, and every other flag keeps the version's value.
    void table()
    {
        QFETCH(QString, version);
        QFETCH(bool, admin);
        QTEST(flags(capabilitiesFor(withSoftware(version), admin)), "expected");
    }

    // Both values are raw command bytes, empty when none applies. 3.0, 3.2 and 3.4 send the same
    // bytes on connect and to unbrick. 3.6 and 10.0 send bytes only to unbrick. 2.9, 3.1 and 3.5
    // get neither.
    void repairAndUnbrick_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("repair");
        QTest::addColumn<QByteArray>("unbrick");
        QTest::newRow("2.9") << "2.9" << QByteArray() << QByteArray();
        QTest::newRow("3.0") << "3.0" << QByteArray("TW02AF00\r\n") << QByteArray("TW02AF00\r\n");
        QTest::newRow("3.1") << "3.1" << QByteArray() << QByteArray();
        QTest::newRow("3.2") << "3.2" << QByteArray("TW02B600\r\n") << QByteArray("TW02B600\r\n");
        QTest::newRow("3.4") << "3.4" << QByteArray("TW02B600\r\n") << QByteArray("TW02B600\r\n");
        QTest::newRow("3.5") << "3.5" << QByteArray() << QByteArray();
        QTest::newRow("3.6") << "3.6" << QByteArray() << QByteArray("RST\r\n");
        QTest::newRow("10.0") << "10.0" << QByteArray() << QByteArray("RST\r\n");
    }
    void repairAndUnbrick()
    {
        QFETCH(QString, version);
        const Capabilities c = capabilitiesFor(withSoftware(version), false);
        QTEST(c.repairOnConnect, "repair");
        QTEST(c.unbrickCommand, "unbrick");
    }

    // The rows show the camera flag set only when the logger is identified and its model has 0x04
    // set. 0xE7 carries that bit among others; 0x08 lacks it.
    void camera_data()
    {
        QTest::addColumn<bool>("identified");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("camera");
        QTest::newRow("camera model") << true << 0x04 << true;
        QTest::newRow("other bits too") << true << 0xE7 << true;
        QTest::newRow("other model") << true << 0x08 << false;
        QTest::newRow("not identified") << false << 0x04 << false;
    }
    void camera()
    {
        QFETCH(bool, identified);
        QFETCH(int, model);
        QTEST(capabilitiesFor(withSoftware("6.2", identified, model), false).camera, "camera");
    }
};

QTEST_GUILESS_MAIN(TestCapabilities)
#include "tst_capabilities.moc"
