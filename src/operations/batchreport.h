#pragma once
#include <QDateTime>
#include <QString>

#include "settings/settingsimage.h"
#include "track/datachecks.h"

#include <array>

namespace trovik {

// What one Read Data wrote.
struct BatchReadInfo {
    qint64 datapoints = -1; // -1: not known
    QString fileName;
    bool stopped = false;   // Stop ended the read before the end of the memory
    int pages = -1;         // pages gone through (from the logger or the store); -1: not known
    // What the data checks flagged; the columns stay empty when they were off.
    DataCheckSettings checks = DataCheckSettings::none();
    CheckCounts checkCounts;
};

// One batch run as the report keeps it.
struct BatchRecord {
    QDateTime utc;       // when the run started
    QString port;        // the port list's entry
    QString serial;      // as last seen while connected
    QString deviceName;
    QString software;
    std::array<QString, 5> results; // per step: "" (not run), "Done", "Failed", "already connected"
    BatchReadInfo read;
    // Written with the settings: the serial number given, and the SHA-256 of
    // the two blocks (128 bytes) written and read back equal.
    QString serialWritten;
    QString settingsSha256;
    // How the run ended, in words ("Done", or what stopped it).
    QString outcome;
};

// "batch-report.csv" in the batch target folder: one line per run, so that
// after a batch over dozens of loggers one can tell which logger was emptied
// and configured. Lines are only ever appended, each with one write, and a
// line cut short by a crash is closed before the next one is added, so an
// earlier line is never changed. Columns are only ever added at the end (the
// data checks' flagged_* columns came last), so a reader by position keeps
// working with older files (pages, serial_written, settings_sha256 and
// outcome came after them).
class BatchReport
{
public:
    static constexpr const char *kFileName = "batch-report.csv";

    static QString header();
    // ",flagged_satellites,...": one column per data check, at the end.
    static QString checkColumns();
    // ",pages,serial_written,settings_sha256,outcome": after the checks' columns.
    static QString fleetColumns();
    static QString line(const BatchRecord &record);
    // The settings_sha256 column: the SHA-256, in hex, of the two settings
    // blocks as written (64 bytes each from byte 1, A first).
    static QString settingsDigest(const SettingsImage::Block &writtenA, const SettingsImage::Block &writtenB);
    // Appends the record's line (and the header to a new file). False with
    // `error` set when the file cannot be written.
    static bool append(const QString &path, const BatchRecord &record, QString *error);
};

} // namespace trovik
