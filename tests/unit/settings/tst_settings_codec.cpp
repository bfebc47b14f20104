// Encoding the settings controls into the device's settings blocks, and back.
#include "operations/settingsform.h"
#include "operations/weeklyscheduler.h"
#include "settingsfixture.h"

#include <QtTest>

using namespace trovik;
using trovik::test::SettingsFixture;

// Each test builds its own SettingsFixture, so every case starts from freshly loaded defaults and
// nothing carries from one row to the next. Blocks are indexed from 1, as the loops over write_a
// and image_b show.
class SettingsCodecTest : public QObject
{
    Q_OBJECT
private slots:
    void deviceName_data();
    void deviceName();
    void intervalZero();
    void timeoutMinimum();
    void keepAlive_data();
    void keepAlive();
    void camera_data();
    void camera();
    void yearCodes_data();
    void yearCodes();
    void slotOptionsBySoftware_data();
    void slotOptionsBySoftware();
    void identityBytes();
    void adminIdentity();
    void keepDeviceSpecifics();
    void flagsAndFields();
    void scheduleCell13();
    void decodeName();
    void identityOverride_data();
    void identityOverride();
    void decodeYears_data();
    void decodeYears();
    void decodeGrid();
    void decodeIntervals();
    void decodeCameraAndModes();
    void logLineOfZeros();
};

void SettingsCodecTest::deviceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The 25-character row checks the cut to 20 bytes; shorter names are padded with zero bytes up
    // to 20.
    QTest::newRow("25 chars") << "ABCDEFGHIJKLMNOPQRSTUVWXY" << QByteArray("ABCDEFGHIJKLMNOPQRST");
    QTest::newRow("3 chars") << "Fox" << QByteArray("Fox").append(QByteArray(17, '\0'));
    QTest::newRow("empty") << "" << QByteArray(20, '\0');
}

void SettingsCodecTest::deviceName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    SettingsFixture f;
    // Set the model directly past its 20-character rule: the encoder cuts as well.
    f.main.setText("Text_DevName", name);
    SettingsImage img;
    encode_settings(*f.s, img, {});
    QByteArray got;
    // The name occupies bytes 21 to 40 of block A.
    for (int i = 21; i <= 40; ++i)
        got.append(char(img.write_a[i]));
    QCOMPARE(got, bytes.left(20));

    // The padding does not come back.
    img.image_a = img.write_a;
    SettingsFixture g;
    decode_settings(*g.s, img);
    // Decoding drops the zero padding, so the control reads back the first 20 characters with
    // nothing appended.
    QCOMPARE(g.main.text("Text_DevName"), name.left(20));
}

void SettingsCodecTest::intervalZero()
{
    SettingsFixture f;
    f.main.setText("Text_T_A", "0");
    SettingsImage img;
    encode_settings(*f.s, img, {});
    // Bytes 7 to 9 of block A, read as one big-endian number, keep the 0 that was typed, while the
    // control and block B carry the minimum of 1.
    QCOMPARE(int(img.write_a[7]) << 16 | img.write_a[8] << 8 | img.write_a[9], 0);
    // The encoder writes the raised minimum back into the control itself.
    QCOMPARE(f.main.text("Text_T_A"), QString("1"));
    QCOMPARE(img.write_b[49] << 8 | img.write_b[50], 1);
}

void SettingsCodecTest::timeoutMinimum()
{
    SettingsFixture f;
    f.main.setText("Text_Timeout", "5");
    SettingsImage img;
    encode_settings(*f.s, img, {});
    // A timeout of 5 is raised to 10, both in the control and in bytes 13 and 14 of block A.
    QCOMPARE(f.main.text("Text_Timeout"), QString("10"));
    QCOMPARE(img.write_a[13] << 8 | img.write_a[14], 10);
}

void SettingsCodecTest::keepAlive_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("byte");
    // The rows pin byte 57 for several interval pairs, including a fractional interval and a pair
    // that yields 0. The Off row reuses the pair that otherwise gives 48 and shows that option 1
    // forces 0.
    QTest::newRow("10/12") << "10" << "12" << 0 << 48;
    QTest::newRow("10/600") << "10" << "600" << 0 << 40;
    QTest::newRow("100/600") << "100" << "600" << 0 << 0;
    QTest::newRow("14/70") << "14" << "70" << 0 << 56;
    QTest::newRow("Off 10/12") << "10" << "12" << 1 << 0;
    QTest::newRow("fraction 3.3/20") << "3.3" << "20" << 0 << 13;
}

void SettingsCodecTest::keepAlive()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, option);
    QFETCH(int, byte);
    SettingsFixture f;
    f.main.setText("Text_T_A", a);
    f.main.setText("Text_T_B", b);
    f.main.select("Opt_keepa", option);
    SettingsImage img;
    encode_settings(*f.s, img, {});
    QCOMPARE(int(img.write_a[57]), byte);
}

void SettingsCodecTest::camera_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("byte");
    // Byte 54 keeps the mode in its high bits (64 for photo, 128 for video) and a clamped number
    // in its low bits. Photo counts 0 and 99 give 65 and 124, which is 1 and 60. A video time of
    // 2000 seconds gives 188, also 60 in the low bits. Mode 2 writes 0 whatever the fields hold.
    QTest::newRow("photo 0") << 0 << "0" << "15" << 65;
    QTest::newRow("photo 99") << 0 << "99" << "15" << 124;
    QTest::newRow("video 20") << 1 << "1" << "20" << 129;
    QTest::newRow("video 2000") << 1 << "1" << "2000" << 188;
    QTest::newRow("off") << 2 << "5" << "300" << 0;
}

void SettingsCodecTest::camera()
{
    QFETCH(int, mode);
    QFETCH(QString, count);
    QFETCH(QString, seconds);
    QFETCH(int, byte);
    SettingsFixture f;
    f.cam().select("Cam_Option1", mode);
    // Past the field limits on purpose: the encoder clamps on its own.
    f.cam().setText("cam_phot_count", count);
    f.cam().setText("cam_vid_time", seconds);
    SettingsImage img;
    encode_settings(*f.s, img, {});
    QCOMPARE(int(img.write_a[54]), byte);
}

void SettingsCodecTest::yearCodes_data()
{
    QTest::addColumn<QString>("sw");
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("readsBack");
    // The software 3.1 and 6.2 rows expect the year less 15 (17 gives 2, 99 gives 84), and 2.4
    // expects the year itself. Years 14 and 15 end at 0, which reads back as no end date.
    QTest::newRow("3.1 year 17") << "3.1" << "17" << 2 << true;
    QTest::newRow("3.1 year 14") << "3.1" << "14" << 0 << false;
    QTest::newRow("3.1 year 15") << "3.1" << "15" << 0 << false;
    QTest::newRow("2.4 year 17") << "2.4" << "17" << 17 << true;
    QTest::newRow("6.2 year 99") << "6.2" << "99" << 84 << true;
}

void SettingsCodecTest::yearCodes()
{
    QFETCH(QString, sw);
    QFETCH(QString, year);
    QFETCH(int, byte);
    QFETCH(bool, readsBack);
    SettingsFixture f;
    f.main.setText("Text_SW", sw);
    f.main.setValue("Check_End", 1);
    f.main.setText("Text_end_h", "5");
    f.main.setText("Text_end_d", "6");
    f.main.setText("Text_end_m", "7");
    f.main.setText("Text_end_y", year);
    SettingsImage img;
    encode_settings(*f.s, img, {});
    // Byte 61 of block B holds the hour and byte 64 the year code; bytes 62 and 63 hold the day
    // and month, as decodeYears reads them.
    QCOMPARE(int(img.write_b[61]), 5);
    QCOMPARE(int(img.write_b[64]), byte);

    // Decode with the same software version in the identity bytes.
    img.image_a = img.write_a;
    // Without admin mode the encoder copies identity bytes 1 to 6 from image_a (see
    // identityBytes), so the typed version never reaches write_a. The decoder needs the version in
    // bytes 3 and 4 to choose how it reads the year.
    img.image_a[3] = sw.section('.', 0, 0).toInt();
    img.image_a[4] = sw.section('.', 1, 1).toInt();
    img.image_b = img.write_b;
    SettingsFixture g;
    decode_settings(*g.s, img);
    QCOMPARE(g.main.checked("Check_End"), readsBack);
    QCOMPARE(g.main.enabled("Text_end_y"), readsBack);
    // A year the decoder treats as off leaves the box unticked and the field disabled, showing 0.
    QCOMPARE(g.main.text("Text_end_y"), readsBack ? year : QString("0"));
}

void SettingsCodecTest::slotOptionsBySoftware_data()
{
    QTest::addColumn<QString>("sw");
    QTest::addColumn<int>("flagsB");
    // With both slot options at index 0, 5.9 sets bits 8 and 16 of byte 11 and 6.0 sets neither;
    // the mask 0x18 isolates just those two bits.
    QTest::newRow("5.9") << "5.9" << 8 + 16;
    QTest::newRow("6.0") << "6.0" << 0;
}

void SettingsCodecTest::slotOptionsBySoftware()
{
    QFETCH(QString, sw);
    QFETCH(int, flagsB);
    SettingsFixture f;
    f.main.setText("Text_SW", sw);
    f.main.select("Option1", 0);
    f.main.select("Option2", 0);
    SettingsImage img;
    encode_settings(*f.s, img, {});
    QCOMPARE(img.write_a[11] & 0x18, flagsB);
}

void SettingsCodecTest::identityBytes()
{
    SettingsFixture f;
    f.main.setText("Text_HW", "9.9");
    f.main.setText("Text_SW", "9.9");
    f.main.setText("Text_Ser", "999");
    SettingsImage img;
    // Element 0 is never copied, because block indices start at 1.
    const quint8 device[] = {0, 5, 0, 3, 5, 0x80, 0x01};
    for (int i = 1; i <= 6; ++i)
        img.image_a[i] = device[i];
    for (int i = 41; i <= 52; ++i)
        img.image_a[i] = quint8(i * 3);
    // Without the admin flag, the typed hardware, software and serial values are ignored, and
    // bytes 1 to 6 come back exactly as the device image held them.
    encode_settings(*f.s, img, {});
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(img.write_a[i], img.image_a[i]);
    for (int i = 41; i <= 52; ++i)
        QCOMPARE(img.write_a[i], img.image_a[i]); // reserved bytes go back as read
}

void SettingsCodecTest::adminIdentity()
{
    SettingsFixture f;
    f.main.setText("Text_HW", "5.1");
    f.main.setText("Text_SW", "3.12");
    f.main.setText("Text_Ser", "32769");
    SettingsImage img;
    // With the first option set, the identity comes from the controls. 5.1 splits into 5 and 1,
    // and 3.12 into 3 and 12, the minor part taken as a whole number. Serial 32769, which is
    // 0x8001, is stored high byte first.
    encode_settings(*f.s, img, {true, false, false});
    QCOMPARE(int(img.write_a[1]), 5);
    QCOMPARE(int(img.write_a[2]), 1);
    QCOMPARE(int(img.write_a[3]), 3);
    QCOMPARE(int(img.write_a[4]), 12);
    QCOMPARE(int(img.write_a[5]), 0x80);
    QCOMPARE(int(img.write_a[6]), 0x01);
    // A version without "." counts as major only.
    f.main.setText("Text_HW", "7");
    encode_settings(*f.s, img, {true, false, false});
    QCOMPARE(int(img.write_a[1]), 7);
    QCOMPARE(int(img.write_a[2]), 0);
}

void SettingsCodecTest::keepDeviceSpecifics()
{
    SettingsFixture f;
    f.main.setText("Text_DevName", "Window");
    f.s->U1 = 183.6;
    f.s->U2 = 173.4;
    f.s->U3 = 163;
    SettingsImage img;
    QByteArray devName("Device");
    for (int i = 0; i < devName.size(); ++i)
        img.image_a[21 + i] = quint8(devName[i]);
    img.image_a[62] = 190;
    img.image_a[63] = 180;
    img.image_a[64] = 170;

    // With the second and third options set, the device name and the voltage bytes 62 to 64 stay
    // as image_a held them, so the typed name and the U1 to U3 values are not written.
    encode_settings(*f.s, img, {false, true, true});
    QCOMPARE(int(img.write_a[21]), int('D'));
    QCOMPARE(int(img.write_a[62]), 190);
    QCOMPARE(int(img.write_a[64]), 170);

    // The box alone does nothing until the batch dialog has been used.
    encode_settings(*f.s, img, {false, false, true});
    QCOMPARE(int(img.write_a[21]), int('W'));
    QCOMPARE(int(img.write_a[62]), 184); // 183.6 rounded
    QCOMPARE(int(img.write_a[63]), 173);
    QCOMPARE(int(img.write_a[64]), 163);
}

void SettingsCodecTest::flagsAndFields()
{
    SettingsFixture f;
    f.main.setText("Text_SW", "3.5");
    f.main.setValue("Check_LED", 1);
    f.cfg().setValue("Check_Geo", 1);
    f.main.setValue("Check_Schedul", 1);
    f.main.setValue("Check_2nd", 1);
    f.main.setValue("Check_Black", 1);
    f.main.setText("Text_Black", "1000");
    f.main.setValue("Check_Velo", 1);
    f.main.setText("Text_Knots", "30");
    f.main.setText("Text_T_Vel", "5");
    f.cfg().setValue("Check_GPSCHARGE", 1);
    f.main.setValue("Check_Advsync", 1);
    f.cfg().setValue("Check_Vib", 1);
    f.cfg().select("Option_vib", 0);
    f.cfg().setValue("Check_GLONASS", 1);
    f.cfg().setValue("Check_GLP", 1);
    f.cfg().select("Option_Mode", 4);
    f.main.setValue("Check_Recover", 0);
    f.main.setText("Text_Rec_int", "500");
    f.main.setText("Text_Delay", "7");
    f.main.setText("Text_Retry", "30");
    SettingsImage img;
    encode_settings(*f.s, img, {});
    const auto &a = img.write_a;
    QCOMPARE(int(a[10]), 1 + 2 + 4 + 8 + 64);
    QCOMPARE(int(a[11]), 2 + 64 + 128);
    QCOMPARE(int(a[12]), 1 + 2 + 4 + 128);
    // Byte 15 carries Text_Delay, and bytes 16 and 17 carry the retry count, high byte first.
    QCOMPARE(int(a[15]), 7);
    QCOMPARE(a[16] << 8 | a[17], 30);
    // With Check_Recover off, the interval bytes are 0 even though Text_Rec_int holds 500.
    QCOMPARE(a[18] << 8 | a[19], 0); // recovery off
    QCOMPARE(int(a[20]), 30);
    QCOMPARE(int(a[55]), 2);
    // Byte 56 is the index selected in Option_Mode.
    QCOMPARE(int(a[56]), 4);
    QCOMPARE(a[58] << 8 | a[59], 5);
    QCOMPARE(a[60] << 8 | a[61], 1000);

    // Unticking the two boxes zeroes the knots, fast-interval and blackout bytes, while their text
    // fields still hold 30, 5 and 1000.
    f.main.setValue("Check_Velo", 0);
    f.main.setValue("Check_Black", 0);
    encode_settings(*f.s, img, {});
    QCOMPARE(int(img.write_a[20]), 0);
    QCOMPARE(img.write_a[58] << 8 | img.write_a[59], 0);
    QCOMPARE(img.write_a[60] << 8 | img.write_a[61], 0);
}

void SettingsCodecTest::scheduleCell13()
{
    SettingsFixture f;
    // Clears every cell first, so only the two cells set below can produce bits.
    trovik::WeeklyScheduler::setAllCaptions(f.main, "-");
    f.main.setText("Command1(13)", "A");
    f.main.setText("Command1(0)", "B");
    SettingsImage img;
    encode_settings(*f.s, img, {});
    // Cell 13 set to A lands on bit 0x02 of byte 3, and cell 0 set to B on bit 0x80 of byte 2.
    // Every other byte of the 48 schedule bytes stays 0.
    QCOMPARE(int(img.write_b[3]), 2);
    QCOMPARE(int(img.write_b[2]), 128);
    for (int i = 1; i <= 48; ++i)
        if (i != 3 && i != 2)
            QCOMPARE(int(img.write_b[i]), 0);
}

void SettingsCodecTest::decodeName()
{
    SettingsFixture f;
    SettingsImage img;
    img.image_a[21] = 'A';
    img.image_a[22] = 'B';
    img.image_a[23] = 0;
    img.image_a[24] = 'C';
    // The zero byte and byte 27 are skipped rather than ending the name, so the C after the zero
    // is still read.
    img.image_a[25] = 27;
    decode_settings(*f.s, img);
    QCOMPARE(f.main.text("Text_DevName"), QString("ABC"));
}

void SettingsCodecTest::identityOverride_data()
{
    QTest::addColumn<int>("id2");
    QTest::addColumn<int>("id4");
    QTest::addColumn<QString>("hw");
    QTest::addColumn<QString>("sw");
    QTest::newRow("60") << 0x00 << 60 << "3.0" << "6.0";
    QTest::newRow("7") << 0x00 << 7 << "3.0" << "7.0";
    QTest::newRow("hw 0x23") << 0x23 << 35 << "6.0" << "3.5";
    QTest::newRow("hw 0x02") << 0x02 << 123 << "5.0" << "12.3";
}

void SettingsCodecTest::identityOverride()
{
    QFETCH(int, id2);
    QFETCH(int, id4);
    QFETCH(QString, hw);
    QFETCH(QString, sw);
    SettingsFixture f;
    SettingsImage img;
    // Bytes 1 and 2 start at 9, so the expected hardware text shows that the override replaced
    // them before decoding.
    img.image_a[1] = 9;
    img.image_a[2] = 9;
    apply_identity_override(img.image_a, quint8(id2), quint8(id4));
    decode_settings(*f.s, img);
    QCOMPARE(f.main.text("Text_HW"), hw);
    QCOMPARE(f.main.text("Text_SW"), sw);
}

void SettingsCodecTest::decodeYears_data()
{
    QTest::addColumn<int>("swMajor");
    QTest::addColumn<int>("swMinor");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("year");
    QTest::newRow("3.1 code 2") << 3 << 1 << 2 << "17";
    QTest::newRow("2.4 code 17") << 2 << 4 << 17 << "17";
}

void SettingsCodecTest::decodeYears()
{
    QFETCH(int, swMajor);
    QFETCH(int, swMinor);
    QFETCH(int, code);
    QFETCH(QString, year);
    SettingsFixture f;
    SettingsImage img;
    img.image_a[3] = quint8(swMajor);
    img.image_a[4] = quint8(swMinor);
    // Bytes 61 to 64 of block B are the hour, day, month and year code; only the year's reading
    // depends on the software version in bytes 3 and 4.
    img.image_b[61] = 10;
    img.image_b[62] = 11;
    img.image_b[63] = 12;
    img.image_b[64] = quint8(code);
    img.image_b[57] = 1; // recovery: year code 0 -> disabled
    // Ticked beforehand, so the decoder's unticking is visible.
    f.main.setValue("Check_Recover", 1);
    decode_settings(*f.s, img);
    QVERIFY(f.main.checked("Check_End"));
    QCOMPARE(f.main.text("Text_end_h"), QString("10"));
    QCOMPARE(f.main.text("Text_end_d"), QString("11"));
    QCOMPARE(f.main.text("Text_end_m"), QString("12"));
    QCOMPARE(f.main.text("Text_end_y"), year);
    QVERIFY(f.main.enabled("Text_end_h"));
    QVERIFY(!f.main.checked("Check_Recover"));
    QCOMPARE(f.main.text("Text_re_h"), QString("0"));
    QVERIFY(!f.main.enabled("Text_re_h"));
    QVERIFY(!f.main.enabled("Text_Rec_int"));
}

void SettingsCodecTest::decodeGrid()
{
    SettingsFixture f;
    SettingsImage img;
    // Bytes 1 and 2 both set 0x80 for cell 0, and the cell shows B, so B wins where both masks are
    // set; 0x02 in byte 3 gives cell 13 the value A.
    img.image_b[1] = 0x80;
    img.image_b[2] = 0x80;
    img.image_b[3] = 0x02;
    decode_settings(*f.s, img);
    QCOMPARE(f.main.text("Command1(0)"), QString("B"));
    QCOMPARE(f.main.text("Command1(13)"), QString("A"));
    QCOMPARE(f.main.text("Command1(1)"), QString("-"));
    // With only bytes 1 to 3 set, every Command2 cell shows -.
    for (int h = 0; h < 24; ++h)
        QCOMPARE(f.main.text(QString("Command2(%1)").arg(h)), QString("-"));
}

void SettingsCodecTest::decodeIntervals()
{
    SettingsFixture f;
    SettingsImage img;
    // Block A's byte 9 holds 60, but the control ends up showing 120, the value in block B.
    img.image_a[9] = 60;
    img.image_b[50] = 120;
    img.image_b[52] = 200;
    decode_settings(*f.s, img);
    QCOMPARE(f.main.text("Text_T_A"), QString("120"));
    QCOMPARE(f.main.text("Text_T_B"), QString("200"));
}

void SettingsCodecTest::decodeCameraAndModes()
{
    SettingsFixture f;
    SettingsImage img;
    img.image_a[54] = 128 + 4;
    // Mode byte 3 selects Option_Mode index 3, and keep-alive byte 0 selects Opt_keepa index 1.
    img.image_a[56] = 3;
    img.image_a[57] = 0;
    img.image_a[12] = 4; // vibration mode 1
    decode_settings(*f.s, img);
    QCOMPARE(f.cam().selected("Cam_Option1"), 1);
    QCOMPARE(f.cam().text("cam_vid_time"), QString("60"));
    QCOMPARE(f.cam().text("cam_phot_count"), QString("1"));
    QCOMPARE(f.cfg().selected("Option_Mode"), 3);
    QCOMPARE(f.main.selected("Opt_keepa"), 1);
    QVERIFY(f.cfg().checked("Check_Vib"));
    QCOMPARE(f.cfg().selected("Option_vib"), 0);

    // Out of range: mode 5..7 and camera without a mode bit leave their groups alone;
    // vibration mode 3 ticks the box and selects nothing new.
    img.image_a[54] = 0;
    img.image_a[56] = 6;
    img.image_a[12] = 12;
    decode_settings(*f.s, img);
    QCOMPARE(f.cam().selected("Cam_Option1"), 1);
    QCOMPARE(f.cfg().selected("Option_Mode"), 3);
    QVERIFY(f.cfg().checked("Check_Vib"));
    QCOMPARE(f.cfg().selected("Option_vib"), 0);

    img.image_a[54] = 64 + 3;
    decode_settings(*f.s, img);
    QCOMPARE(f.cam().selected("Cam_Option1"), 0);
    QCOMPARE(f.cam().text("cam_phot_count"), QString("3"));
    // After the photo decode, the video time reads 15 rather than the 60 decoded earlier.
    QCOMPARE(f.cam().text("cam_vid_time"), QString("15"));
}

void SettingsCodecTest::logLineOfZeros()
{
    SettingsImage::Block zeros{};
    // Each of the 64 bytes is written as its decimal value with no separator, so 255 takes three
    // digits and a zero takes one.
    QCOMPARE(blockDigits(zeros), QString(64, QLatin1Char('0')));
    SettingsImage::Block b{};
    b[1] = 255;
    b[64] = 7;
    QCOMPARE(blockDigits(b), QString("255") + QString(62, QLatin1Char('0')) + "7");
}

QTEST_GUILESS_MAIN(SettingsCodecTest)
#include "tst_settings_codec.moc"
