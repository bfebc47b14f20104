/*
 * Writes one CSV line per logger of a batch run to a report file, and adds the header when the
 * file is new or empty. header(), checkColumns() and fleetColumns() fix the column order that
 * line() fills field by field, so the two must change together.
 */
#include "operations/batchreport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace trovik {

namespace {

// RFC 4180 quoting: names and paths may hold separators or quotes.
QString field(const QString &value)
{
    // Only values that hold a comma, quote or line break are quoted; for example, a"b,c becomes
    // "a""b,c".
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString result(const QString &status)
{
    // An empty status is a step that did not run.
    return status.isEmpty() ? QStringLiteral("not run") : status;
}

} // namespace

QString BatchReport::settingsDigest(const SettingsImage::Block &writtenA, const SettingsImage::Block &writtenB)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const SettingsImage::Block *block : {&writtenA, &writtenB})
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(block->data() + 1), 64));
    return QString::fromLatin1(hash.result().toHex());
}

QString BatchReport::header()
{
    return QStringLiteral("time_utc,port,serial,device_name,software,connect,read_data,erase_data,write_settings,"
                          "disconnect,datapoints,data_file") + checkColumns() + fleetColumns();
}

QString BatchReport::checkColumns()
{
    QString out;
    for (const CheckRuleInfo &r : checkRules())
        out += QStringLiteral(",flagged_") + QLatin1String(r.name);
    return out;
}

QString BatchReport::fleetColumns()
{
    return QStringLiteral(",pages,serial_written,settings_sha256,outcome");
}

QString BatchReport::line(const BatchRecord &r)
{
    QStringList f;
    f << r.utc.toUTC().toString(Qt::ISODate) << field(r.port) << field(r.serial) << field(r.deviceName)
      << field(r.software);
    for (const QString &s : r.results)
        f << result(s);
    // A negative count means no read took place and is written as an empty field rather than 0.
    f << (r.read.datapoints >= 0 ? QString::number(r.read.datapoints) : QString()) << field(r.read.fileName);
    // A count per rule that ran; empty for a rule that was off or a read that wrote nothing.
    for (const CheckRuleInfo &c : checkRules())
        f << (r.read.datapoints >= 0 && r.read.checks.isOn(c.rule) ? QString::number(r.read.checkCounts.of(c.rule))
                                                                   : QString());
    f << (r.read.pages >= 0 ? QString::number(r.read.pages) : QString()) << field(r.serialWritten)
      << field(r.settingsSha256) << field(r.outcome);
    return f.join(QLatin1Char(','));
}

bool BatchReport::append(const QString &path, const BatchRecord &record, QString *error)
{
    QByteArray out;
    {
        QFile existing(path);
        // A file that cannot be opened or is empty gets the header first.
        if (existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
            // A line cut short (crash, full disk) stays as it is; the new line starts on its own.
            char last = 0;
            if (existing.seek(existing.size() - 1) && existing.getChar(&last) && last != '\n')
                out += "\r\n";
        } else {
            out += header().toUtf8() + "\r\n";
        }
    }
    // Lines end in CRLF, as RFC 4180 asks.
    out += line(record).toUtf8() + "\r\n";

    // The file is written in append mode and, on Unix, synced to disk with fsync before returning,
    // so a finished report line survives a crash.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    // One write at the end of the file; nothing before it is touched.
    if (file.write(out) != out.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
    return true;
}

} // namespace trovik
