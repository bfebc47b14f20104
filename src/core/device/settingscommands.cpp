/*
 * Builds the time-set, checked and byte-write command texts of a settings write.
 */
#include "device/settingscommands.h"
#include "device/firmwareversion.h"

#include "common/textnum.h"
#include "device/devicequeries.h"

namespace trovik {

QByteArray timeSetText(const QString &sw, const UtcClockFields &u)
{
    QByteArray t("TS");
    const bool fine = versionAtLeast(sw, "3.1");
    const int values[] = {u.year, u.month, u.day, u.hour, fine ? u.minute : u.slot16, u.second};
    // Below "3.1" only five values go out, the fifth being the sixteen-second slot and the second
    // dropped; each is offset by 30, so hour 14 goes out as code 44.
    for (int i = 0; i < (fine ? 6 : 5); ++i)
        t.append(static_cast<char>(values[i] + 30));
    return t;
}

QByteArray checkedCommand(const QByteArray &text)
{
    return text + static_cast<char>(xor_crc(text)) + "\r\n";
}

QByteArray writeByteText(int address, int value)
{
    // The mask keeps the low byte and the padding gives two digits: value 10 becomes "0A".
    return "TW" + hexAddress(address).toLatin1() + QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

} // namespace trovik
