/*
 * Turns a logger's software version, settings byte and MEM reply into what one download needs:
 * record geometry, the last page to read, expected page counts, whether a speed raise pays, and
 * the file name prefix and export context built from settings block A. Each function works only on
 * its arguments and keeps no state, so they can be called in any order.
 */
#include "retrieval/downloadplan.h"
#include "device/capabilities.h"

#include "settings/devicename.h"

#include "common/textnum.h"

#include <algorithm>

namespace trovik {

DownloadPlan DownloadPlan::forDevice(const FirmwareVersion &sw, quint8 byte11)
{
    Identity identity;
    identity.software = sw;
    const Capabilities caps = capabilitiesFor(identity, false);
    DownloadPlan p;
    p.checksum_present = caps.checkBytes;
    p.record_length = caps.recordLength;
    // Only 23-byte records give 11 per page; every other length keeps 13.
    p.records_per_page = p.record_length == 23 ? 11 : 13;
    p.temperature_logged = caps.temperatureOption && (byte11 & 0x08);
    p.speed_logged = caps.speedOption && (byte11 & 0x10);
    return p;
}

int lastDownloadPage(qint32 mem_used, qint32 mem_total, bool usedOnly)
{
    // A zero or negative total means the MEM reply was unknown, so the whole range up to page 8191
    // is visited whatever `usedOnly` says.
    if (mem_total <= 0)
        return 8191;
    return usedOnly ? std::max(0, mem_used) : mem_total;
}

int expectedDownloadPages(qint32 mem_used, qint32 mem_total, int lastPage, int recordsPerPage)
{
    const int all = lastPage + 1;
    if (mem_total <= 0 || mem_used < 0 || recordsPerPage <= 0)
        return all;
    // Pages needed to hold kEmptyRunLimit empty records, rounded up, plus one: with 13 records per
    // page (1665 + 12) / 13 = 129, so trailing is 130; 50 used pages then give 180, clamped to
    // lastPage + 1.
    const int trailing = (kEmptyRunLimit + recordsPerPage - 1) / recordsPerPage + 1;
    return std::clamp(mem_used + trailing, 1, all);
}

bool speedChangePays(int pages, const DownloadPlan &plan, int speedIndex)
{
    static constexpr double kSpeedChangeSeconds = 5.0; // "BDHx" 2 s, "BDOK" 1 s, "BDLO" 2 s
    static constexpr int kFastBaud[] = {38400, 57600, 115200};
    // An index outside 0..2 falls back to 115200.
    const int fast = kFastBaud[speedIndex >= 0 && speedIndex < 3 ? speedIndex : 2];
    // A page reply: each record framed by "<" and ">XX" with its check byte, and the request.
    const int recordBytes = plan.record_length + (plan.checksum_present ? 1 : 0) + 4;
    // Ten bits go on the line per byte. Example: 19-byte records with a check byte make 24 bytes
    // each, so 13 * 24 + 8 = 320 bytes, or 3200 bits. That is about 0.333 s at 9600 and 0.028 s at
    // 115200, which saves about 0.306 s a page, so 17 pages beat the 5 s cost.
    const double bits = (plan.records_per_page * recordBytes + 8) * 10.0;
    const double saved = pages * (bits / 9600.0 - bits / fast);
    return saved > kSpeedChangeSeconds;
}

int newOnlyPagesFromLogger(int storedPages, qint32 memUsed, qint32 memTotal)
{
    if (memTotal <= 0 || memUsed < 0 || storedPages <= 0)
        return -1;
    // Example: 100 stored pages and 120 used give 2 checked pages plus 120 - 100 + 1 = 21 pages
    // behind them, so 23 in all. With a single stored page only one page is checked.
    return std::min(storedPages, 2) + std::max(0, memUsed - storedPages + 1);
}

int blockSerial(const SettingsImage::Block &a)
{
    return a[5] * 256 + a[6];
}

QString downloadFilePrefix(const SettingsImage::Block &a, bool addSerial, bool addName,
                           const QDate &utcDate)
{
    QString prefix;
    if (addSerial)
        prefix += QString::number(blockSerial(a)) + QLatin1Char('_');
    if (addName) {
        QString name = deviceNameOf(a);
        // Control codes below 32 and the characters that are path separators or invalid in file
        // names all become "_".
        for (QChar &c : name)
            if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
                c = QLatin1Char('_');
        prefix += name + QLatin1Char('_');
    }
    // The year is taken modulo 100, and each part is padded to two digits, so the 5th of March of
    // a year ending in 07 gives "070305".
    prefix += QStringLiteral("%1%2%3")
                  .arg(utcDate.year() % 100, 2, 10, QLatin1Char('0'))
                  .arg(utcDate.month(), 2, 10, QLatin1Char('0'))
                  .arg(utcDate.day(), 2, 10, QLatin1Char('0'));
    return prefix;
}

ExportContext downloadExportContext(const DownloadPlan &plan, const SettingsImage::Block &a, const QString &fileName,
                                    char fieldSeparator, const DataCheckSettings &checks)
{
    ExportContext context;
    context.layout = plan.layout();
    context.temperatureLogged = plan.temperature_logged;
    context.speedLogged = plan.speed_logged;
    context.fieldSeparator = fieldSeparator;
    // The 20 raw name bytes start at offset 21 of block A; they are turned into text later, in
    // ExportContext::deviceNameText.
    context.deviceName = QByteArray(reinterpret_cast<const char *>(&a[21]), 20);
    context.fileName = fileName;
    context.serial = QString::number(blockSerial(a));
    context.checks = checks;
    return context;
}

} // namespace trovik
