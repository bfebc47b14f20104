#pragma once
#include "device/firmwareversion.h"
#include "retrieval/exportcontext.h"
#include "retrieval/logrecord.h"
#include "retrieval/pagescanner.h"
#include "settings/settingsimage.h"

#include <QDate>
#include <QString>

namespace trovik {

// The values one download runs with, from the device software version and
// settings block A byte 11.
struct DownloadPlan {
    bool checksum_present = true; // "3.0" on: a check byte follows each record
    int record_length = 19;       // 23 from "6.0"
    int records_per_page = 13;    // 11 for 23-byte records
    bool temperature_logged = false; // byte 11 bit 3, from "2.4"
    bool speed_logged = false;       // byte 11 bit 4, from "3.0"

    RecordLayout layout() const { return record_length == 23 ? RecordLayout::Long : RecordLayout::Short; }
    RecordFraming framing() const { return {record_length, checksum_present}; }

    static DownloadPlan forDevice(const FirmwareVersion &software, quint8 blockAByte11);
    static DownloadPlan forDevice(const QString &softwareText, quint8 blockAByte11)
    {
        return forDevice(FirmwareVersion::fromText(softwareText), blockAByte11);
    }
};

// Consecutive empty records after which no further page is requested.
inline constexpr int kEmptyRunLimit = 1665;

// The last page to read (inclusive): the MEM total, 8191 when it is unknown
// (0); the used pages instead when only those are wanted and the total is known.
int lastDownloadPage(qint32 mem_used, qint32 mem_total, bool usedOnly);

// Pages a run can be expected to request: up to the last page, but when the
// used pages are known, the run ends once the empty records after them reach
// the limit. For progress and time estimates only.
int expectedDownloadPages(qint32 mem_used, qint32 mem_total, int lastPage, int recordsPerPage);

// Whether raising the line speed for `pages` page requests saves time: the
// change there and back costs about five seconds of pauses, a page at 9600
// baud about a third of a second. Speed index as in Setup (0: 38400, 1:
// 57600, 2: 115200).
bool speedChangePays(int pages, const DownloadPlan &plan, int speedIndex);
// The pages a read of only what is new asks of the logger when `storedPages`
// pages are kept from earlier reads and the logger reports `memUsed` used
// pages: page 0 and the last stored page to check the store, then those
// behind it. -1 when the logger's memory use is unknown.
int newOnlyPagesFromLogger(int storedPages, qint32 memUsed, qint32 memTotal);

// The serial number of block A (bytes 5..6, big-endian).
int blockSerial(const SettingsImage::Block &a);
// The download file's name without folder and extension: serial and "_" when
// wanted, the device name and "_" when wanted, then the UTC date as yymmdd.
// The device name comes from the logger: characters that would make it a path
// or an invalid file name on some system become "_".
QString downloadFilePrefix(const SettingsImage::Block &a, bool addSerial, bool addName,
                           const QDate &utcDate);

// The export context of a download of the logger whose settings block A is
// `a`, by this plan, into `fileName`.
ExportContext downloadExportContext(const DownloadPlan &plan, const SettingsImage::Block &a, const QString &fileName,
                                    char fieldSeparator, const DataCheckSettings &checks);

} // namespace trovik
