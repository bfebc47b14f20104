/*
 * Converts between the settings controls and the bytes 1..64 of two device blocks. encode_settings
 * reads the main, config and camera control models of a SettingsModel and fills write_a and
 * write_b; decode_settings does the reverse from image_a and image_b. Multi-byte fields are stored
 * most significant byte first, and flags are packed as sums of powers of two into bytes 10..12 of
 * block A. Block B holds the weekly scheduler, the two intervals and three date groups. Encoding
 * needs image_a to already hold the device's bytes, since several ranges are copied from it. The
 * year byte depends on the software version text through year_code and year_from_code.
 */
#include "settings/settingscodec.h"

#include "settings/devicename.h"

#include "common/textnum.h"
#include "controls/settingscontrols.h"
#include "settings/settingsmodel.h"
#include "settings/weeklyscheduler.h"

#include <algorithm>

namespace trovik {

namespace {

using Block = SettingsImage::Block;

// A field's value: rounded half to even, then kept inside what its bytes can
// carry (the field rules keep real values inside anyway).
qint64 fieldValue(double v, qint64 max)
{
    // Example: 2.5 gives 2 and 3.5 gives 4; -1 gives 0, and 300 with max 0xFF gives 255.
    return std::clamp<qint64>(roundHalfEven(v), 0, max);
}

void put8(Block &b, int at, double v) { b[at] = static_cast<quint8>(fieldValue(v, 0xFF)); }
// Example: 1000 (0x03E8) stores 3 at `at` and 232 at at+1.
void put16(Block &b, int at, double v)
{
    const qint64 x = fieldValue(v, 0xFFFF);
    b[at] = static_cast<quint8>(x >> 8);
    b[at + 1] = static_cast<quint8>(x & 0xFF);
}
// Values above 0xFFFFFF are clamped first, so the shifts below never drop high bits.
void put24(Block &b, int at, double v)
{
    const qint64 x = fieldValue(v, 0xFFFFFF);
    b[at] = static_cast<quint8>(x >> 16);
    b[at + 1] = static_cast<quint8>((x >> 8) & 0xFF);
    b[at + 2] = static_cast<quint8>(x & 0xFF);
}
// Inverse of put16: the bytes 3 and 232 give 3*256+232 = 1000.
int get16(const Block &b, int at) { return b[at] << 8 | b[at + 1]; }
int get24(const Block &b, int at) { return b[at] << 16 | b[at + 1] << 8 | b[at + 2]; }

// "3.5" -> 3 and 5; a text without "." gives its number and 0.
void versionBytes(const QString &text, Block &b, int at)
{
    // Only the first dot splits, so everything after it goes to leadingNumber for the minor byte.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        put8(b, at, leadingNumber(text));
        b[at + 1] = 0;
        return;
    }
    put8(b, at, leadingNumber(text.left(dot)));
    put8(b, at + 1, leadingNumber(text.mid(dot + 1)));
}

// Gives `value` when the named box is checked, else 0. Sums of these calls form a flag byte, so
// each value passed in one sum must be a distinct power of two.
int bit(const ControlModel &m, const char *name, int value) { return m.checked(QLatin1String(name)) ? value : 0; }

// Parallel arrays indexed by the same g: the prefix for SettingsControls::dateBoxes and the check
// box that enables that group. Group g sits at block B offset 53+4g in both encode and decode.
const char *const DateGroups[] = {"ds", "re", "end"};
const char *const DateChecks[] = {"Check_DS", "Check_Recover", "Check_End"};

} // namespace

// Below software 3.1 the byte is the two-digit year itself. From 3.1 on it is the year minus 15,
// so 24 gives 9, and years under 15 give 0.
int year_code(int twoDigitYear, const QString &version)
{
    if (versionBelow(version, "3.1"))
        return twoDigitYear;
    return twoDigitYear < 15 ? 0 : twoDigitYear - 15;
}

// For software 3.1 and later, code 9 gives 24. A year under 15 that was encoded as 0 comes back as
// 15.
int year_from_code(int code, const QString &version)
{
    return versionBelow(version, "3.1") ? code : code + 15;
}

// Index 0 is not dumped. Each byte is written in decimal without padding, so the bytes 1, 23 give
// "123".
QString blockDigits(const SettingsImage::Block &block)
{
    QString s;
    for (int i = 1; i <= 64; ++i)
        s += QString::number(block[i]);
    return s;
}

// Hardware major is the low five bits of idByte2 plus 3, and hardware minor is 0. Software major
// and minor are split from the decimal text of idByte4: 35 gives 3 and 5, 123 gives 12 and 3, and
// 7 gives 7 and 0.
void apply_identity_override(SettingsImage::Block &a, quint8 idByte2, quint8 idByte4)
{
    a[1] = static_cast<quint8>((idByte2 & 0x1F) + 3);
    a[2] = 0;
    const QString s = QString::number(idByte4);
    if (s.size() > 1) {
        a[3] = static_cast<quint8>(s.left(s.size() - 1).toInt());
        a[4] = static_cast<quint8>(s.right(1).toInt());
    } else {
        a[3] = static_cast<quint8>(s.toInt());
        a[4] = 0;
    }
}

void encode_settings(SettingsModel &settings, SettingsImage &image, const EncodeParams &p)
{
    ControlModel &m = settings.main();
    const ControlModel &cfg = settings.config();
    const ControlModel &cam = settings.camera();
    Block &a = image.write_a;
    Block &b = image.write_b;
    // The name bytes 21..40 and bytes 62..64 come from image_a only in a batch with the keep
    // option. A single write takes them from the window.
    const bool keepDevice = p.inBatch && p.keepDeviceSpecifics;
    const QString sw = m.text(QStringLiteral("Text_SW"));

    // Clearing first leaves every byte not set below at zero, such as the tail after a short name,
    // or the camera byte when no camera option is chosen.
    a.fill(0);
    if (!p.admin_mode) {
        // Without admin mode, bytes 1..6 (both versions and the serial) are copied from the
        // device, so window edits to them are not written.
        std::copy(image.image_a.begin() + 1, image.image_a.begin() + 7, a.begin() + 1);
    } else {
        versionBytes(m.text(QStringLiteral("Text_HW")), a, 1);
        versionBytes(sw, a, 3);
        put16(a, 5, m.number(QStringLiteral("Text_Ser")));
    }
    // Bytes 41..52 are always carried over unchanged from the device image.
    std::copy(image.image_a.begin() + 41, image.image_a.begin() + 53, a.begin() + 41);

    // Written before Text_T_A is raised to at least 1 further down, so a 0 here goes out as 0.
    put24(a, 7, m.number(QStringLiteral("Text_T_A")));

    // The window is corrected too, not only the byte: a timeout of 5 becomes 10 in Text_Timeout
    // and is written as 10.
    if (m.number(QStringLiteral("Text_Timeout")) < 10)
        m.setText(QStringLiteral("Text_Timeout"), QStringLiteral("10"));
    put16(a, 13, m.number(QStringLiteral("Text_Timeout")));

    if (keepDevice) {
        std::copy(image.image_a.begin() + 21, image.image_a.begin() + 41, a.begin() + 21);
    } else {
        // At most 20 Latin-1 bytes land in 21..40; the zeros from fill(0) pad a shorter name.
        const QByteArray name = m.text(QStringLiteral("Text_DevName")).left(20).toLatin1();
        for (int i = 0; i < name.size(); ++i)
            a[21 + i] = static_cast<quint8>(name.at(i));
    }

    a[10] = static_cast<quint8>(bit(m, "Check_LED", 1) + bit(cfg, "Check_Geo", 2) + bit(m, "Check_3D", 4)
                                + bit(m, "Check_Schedul", 8) + bit(m, "Check_On", 16) + bit(m, "Check_2nd", 64));
    int flagsB = bit(m, "Check_Sync", 1) + bit(m, "Check_Black", 2) + bit(m, "Check_Log", 4)
                 + bit(m, "Check_Velo", 64) + bit(cfg, "Check_GPSCHARGE", 128);
    int flagsC = bit(m, "Check_Advsync", 1) + bit(cfg, "Check_Logbat", 2) + bit(cfg, "Check_Charge", 16)
                 + bit(cfg, "Check_Eph", 32) + bit(cfg, "Check_Lowc", 64) + bit(cfg, "Check_GLONASS", 128);
    // Bits 8 and 16 are set only for software below 6.0; for later versions they stay clear even
    // when the options are chosen.
    if (versionBelow(sw, "6.0")) {
        if (m.checked(QStringLiteral("Option1(0)")))
            flagsB += 8;
        if (m.checked(QStringLiteral("Option2(0)")))
            flagsB += 16;
    }
    // The mode bits 4 and 8 are written only with Check_Vib on. Decode derives Check_Vib back from
    // these same bits.
    if (cfg.checked(QStringLiteral("Check_Vib"))) {
        if (cfg.checked(QStringLiteral("Option_vib(0)")))
            flagsC += 4;
        if (cfg.checked(QStringLiteral("Option_vib(1)")))
            flagsC += 8;
    }
    a[11] = static_cast<quint8>(flagsB);
    a[12] = static_cast<quint8>(flagsC);

    put8(a, 15, m.number(QStringLiteral("Text_Delay")));
    put16(a, 16, m.number(QStringLiteral("Text_Retry")));
    // With recovery off the interval is written as 0, whatever the box holds.
    put16(a, 18, m.checked(QStringLiteral("Check_Recover")) ? m.number(QStringLiteral("Text_Rec_int")) : 0);
    put8(a, 53, cfg.number(QStringLiteral("text_vib")));

    // Photo mode stores 64 plus a count clamped to 1..60, so 5 photos give 69. Video mode stores
    // 128 plus the seconds clamped to 15..900 and divided by 15. For example, 100 s gives 128+6 =
    // 134, which decodes back as 90 s.
    if (cam.checked(QStringLiteral("Cam_Option1(0)"))) {
        a[54] = static_cast<quint8>(64 + std::clamp<qint64>(roundHalfEven(cam.number(QStringLiteral("cam_phot_count"))), 1, 60));
    } else if (cam.checked(QStringLiteral("Cam_Option1(1)"))) {
        a[54] = static_cast<quint8>(128 + std::clamp<qint64>(roundHalfEven(cam.number(QStringLiteral("cam_vid_time"))), 15, 900) / 15);
    }

    a[55] = cfg.checked(QStringLiteral("Check_GLP")) ? 2 : 0;
    // A negative selection (none chosen) is stored as mode 0.
    a[56] = static_cast<quint8>(std::max(0, cfg.selected(QStringLiteral("Option_Mode"))));

    // The base is the larger interval when both are under 15, the one under 15 when only one is,
    // and 0 otherwise. Example: A=10 and B=600 give base 10 and byte 40; 254 is the cap. These
    // reads come before the intervals are raised to at least 1 below.
    if (m.checked(QStringLiteral("Opt_keepa(0)"))) {
        const double ta = m.number(QStringLiteral("Text_T_A"));
        const double tb = m.number(QStringLiteral("Text_T_B"));
        double base = 0;
        if (ta < 15 && tb < 15)
            base = std::max(ta, tb);
        else if (ta < 15 || tb < 15)
            base = std::min(ta, tb);
        a[57] = static_cast<quint8>(fieldValue(4 * base, 254));
    }

    // With Check_Velo off, bytes 58, 59 and 20 stay zero.
    if (m.checked(QStringLiteral("Check_Velo"))) {
        put16(a, 58, m.number(QStringLiteral("Text_T_Vel")));
        put8(a, 20, m.number(QStringLiteral("Text_Knots")));
    }
    put16(a, 60, m.checked(QStringLiteral("Check_Black")) ? m.number(QStringLiteral("Text_Black")) : 0);

    if (keepDevice) {
        std::copy(image.image_a.begin() + 62, image.image_a.begin() + 65, a.begin() + 62);
    } else {
        put8(a, 62, settings.U1);
        put8(a, 63, settings.U2);
        put8(a, 64, settings.U3);
    }

    b.fill(0);
    // Block B is cleared before the scheduler writes into it; the intervals and dates follow from
    // byte 49.
    WeeklyScheduler::encode(m, b);

    // The window is corrected before writing, so an interval below 1 is never written to block B.
    for (const char *interval : {"Text_T_A", "Text_T_B"})
        if (m.number(QLatin1String(interval)) < 1)
            m.setText(QLatin1String(interval), QStringLiteral("1"));
    put16(b, 49, m.number(QStringLiteral("Text_T_A")));
    put16(b, 51, m.number(QStringLiteral("Text_T_B")));

    // Each date group takes four bytes from 53; boxes[3] is written as the year code, and
    // boxes[0..2] fill the three bytes before it.
    for (int g = 0; g < 3; ++g) {
        const int at = 53 + 4 * g;
        if (!m.checked(QLatin1String(DateChecks[g])))
            continue; // a disabled group is four zero bytes
        const QStringList boxes = SettingsControls::dateBoxes(QLatin1String(DateGroups[g]));
        put8(b, at, m.number(boxes[0]));
        put8(b, at + 1, m.number(boxes[1]));
        put8(b, at + 2, m.number(boxes[2]));
        // The year is rounded and clamped to 0..255 before year_code; for example, 24 with
        // software 3.1 gives 9.
        put8(b, at + 3, year_code(static_cast<int>(fieldValue(m.number(boxes[3]), 0xFF)), sw));
    }
}

void decode_settings(SettingsModel &settings, const SettingsImage &image)
{
    ControlModel &m = settings.main();
    ControlModel &cfg = settings.config();
    ControlModel &cam = settings.camera();
    const Block &a = image.image_a;
    const Block &b = image.image_b;
    auto num = [](int v) { return QString::number(v); };
    auto check = [](ControlModel &w, const char *name, bool on) { w.setValue(QLatin1String(name), on ? 1 : 0); };

    // Versions are rebuilt as "major.minor" text: a[3]=3 and a[4]=5 give "3.5", which the date
    // loop below reads back as the software version.
    m.setText(QStringLiteral("Text_HW"), num(a[1]) + QLatin1Char('.') + num(a[2]));
    m.setText(QStringLiteral("Text_SW"), num(a[3]) + QLatin1Char('.') + num(a[4]));
    m.setText(QStringLiteral("Text_Ser"), num(get16(a, 5)));
    // This 24-bit value is replaced later by the 16-bit Text_T_A from block B, and the later one
    // stays.
    m.setText(QStringLiteral("Text_T_A"), num(get24(a, 7)));
    m.setText(QStringLiteral("Text_Timeout"), num(get16(a, 13)));
    m.setText(QStringLiteral("Text_Retry"), num(get16(a, 16)));
    m.setText(QStringLiteral("Text_Rec_int"), num(get16(a, 18)));

    m.setText(QStringLiteral("Text_DevName"), deviceNameOf(a));

    const int fa = a[10], fb = a[11], fc = a[12];
    check(m, "Check_LED", fa & 1);
    check(cfg, "Check_Geo", fa & 2);
    check(m, "Check_3D", fa & 4);
    check(m, "Check_Schedul", fa & 8);
    check(m, "Check_On", fa & 16);
    check(m, "Check_2nd", fa & 64);

    check(m, "Check_Sync", fb & 1);
    check(m, "Check_Black", fb & 2);
    check(m, "Check_Log", fb & 4);
    check(m, "Check_Velo", fb & 64);
    check(cfg, "Check_GPSCHARGE", fb & 128);

    check(m, "Check_Advsync", fc & 1);
    check(cfg, "Check_Logbat", fc & 2);
    check(cfg, "Check_Eph", fc & 32);
    check(cfg, "Check_Lowc", fc & 64);
    check(cfg, "Check_GLONASS", fc & 128);
    // 1 selects button 0 and 2 selects button 1. 3 selects neither but still checks Check_Vib, and
    // 0 clears Check_Vib.
    const int vib = (fc >> 2) & 3;
    if (vib == 1)
        cfg.select(QStringLiteral("Option_vib"), 0);
    else if (vib == 2)
        cfg.select(QStringLiteral("Option_vib"), 1);
    check(cfg, "Check_Vib", vib != 0);
    check(cfg, "Check_Charge", fc & 16);

    // Each group is first cleared, then set to button 0 when its bit is present and to button 1
    // otherwise.
    m.select(QStringLiteral("Option1"), -1);
    m.select(QStringLiteral("Option2"), -1);
    m.select(QStringLiteral("Option1"), (fb & 8) ? 0 : 1);
    m.select(QStringLiteral("Option2"), (fb & 16) ? 0 : 1);

    m.setText(QStringLiteral("Text_Delay"), num(a[15]));
    cfg.setText(QStringLiteral("text_vib"), num(a[53]));

    // Bit 128 is tested first: 134 gives video with (134&63)*15 = 90 s, and 69 gives 5 photos. The
    // unused mode gets its lowest value. A byte with neither bit leaves the camera controls as
    // they were.
    const int camera = a[54];
    if (camera & 128) {
        cam.select(QStringLiteral("Cam_Option1"), 1);
        cam.setText(QStringLiteral("cam_vid_time"), num((camera & 63) * 15));
        cam.setText(QStringLiteral("cam_phot_count"), QStringLiteral("1"));
    } else if (camera & 64) {
        cam.select(QStringLiteral("Cam_Option1"), 0);
        cam.setText(QStringLiteral("cam_phot_count"), num(camera & 63));
        cam.setText(QStringLiteral("cam_vid_time"), QStringLiteral("15"));
    }

    check(cfg, "Check_GLP", a[55] & 2);
    // Only the low three bits are read, and values 5..7 leave Option_Mode unchanged.
    const int mode = a[56] & 7;
    if (mode <= 4)
        cfg.select(QStringLiteral("Option_Mode"), mode);

    // Any nonzero byte selects button 0; the interval it was derived from is not read back.
    m.select(QStringLiteral("Opt_keepa"), a[57] != 0 ? 0 : 1);

    m.setText(QStringLiteral("Text_Knots"), num(a[20]));
    m.setText(QStringLiteral("Text_T_Vel"), num(get16(a, 58)));
    m.setText(QStringLiteral("Text_Black"), num(get16(a, 60)));

    settings.U1 = a[62];
    settings.U2 = a[63];
    settings.U3 = a[64];

    WeeklyScheduler::decode(m, b);

    // These overwrite the Text_T_A set from block A with block B's 16-bit value.
    m.setText(QStringLiteral("Text_T_A"), num(get16(b, 49)));
    m.setText(QStringLiteral("Text_T_B"), num(get16(b, 51)));

    // Read after Text_SW was set from block A, so the years decode with the device's software
    // version.
    const QString sw = m.text(QStringLiteral("Text_SW"));
    for (int g = 0; g < 3; ++g) {
        const int at = 53 + 4 * g;
        QStringList boxes = SettingsControls::dateBoxes(QLatin1String(DateGroups[g]));
        const QString checkName = QLatin1String(DateChecks[g]);
        // A group counts as enabled only when its year byte is nonzero, so a year code of 0 reads
        // back as disabled with all boxes "0".
        const bool on = b[at + 3] != 0;
        if (on) {
            m.setValue(checkName, 1);
            m.setText(boxes[0], num(b[at]));
            m.setText(boxes[1], num(b[at + 1]));
            m.setText(boxes[2], num(b[at + 2]));
            m.setText(boxes[3], num(year_from_code(b[at + 3], sw)));
        } else {
            m.setValue(checkName, 0);
            for (const QString &box : boxes)
                m.setText(box, QStringLiteral("0"));
        }
        // The recovery group also enables or disables Text_Rec_int along with its own boxes.
        if (g == 1)
            boxes << QStringLiteral("Text_Rec_int");
        for (const QString &box : boxes)
            m.setEnabled(box, on);
    }
}

} // namespace trovik
