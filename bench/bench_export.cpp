// Decode + write throughput of every export format for a million long-layout
// records (a full logger holds fewer), against the floor of writing the same
// output bytes to the same file with no decoding at all; and Movebank CSV with
// the data checks on against the same export with them off.
#include "operations/preferences.h"
#include "operations/controls/preferenceoptions.h"
#include "retrieval/exportformats.h"
#include "retrieval/recorddecoder.h"
#include "retrieval/recordexporter.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace trovik;

namespace {

constexpr int kRecords = 1000000;
constexpr int kRuns = 3; // best of: the machine is shared

// A plausible track: moving coordinates, changing values, a status event now and then.
std::vector<quint8> makeRecords()
{
    std::vector<quint8> data(size_t(kRecords) * kLongRecordBytes);
    for (int i = 0; i < kRecords; ++i) {
        quint8 *r = &data[size_t(i) * kLongRecordBytes];
        const int s = i * 10;
        const quint8 head[] = {quint8(0x10 | (1 + (i / 100000) % 12)), quint8(1 + (s / 86400) % 28),
                               quint8((s / 3600) % 24), quint8((s / 60) % 60), quint8(s % 60)};
        std::copy(head, head + 5, r);
        if (i % 97 == 0) {
            const quint8 status[] = {200, 201, 202, 'B', 'V', quint8(160 + i % 60)};
            std::copy(status, status + 6, r + 5);
            std::fill(r + 11, r + kLongRecordBytes, 0);
            continue;
        }
        const quint8 pos[] = {quint8(48 + i % 3), quint8((i / 7) % 60), quint8((i * 13) % 100),
                              quint8((i * 7) % 100), quint8(11 + i % 2), quint8((i / 5) % 60),
                              quint8((i * 17) % 100), quint8((i * 3) % 100),
                              quint8(0x80 + (i % 8)), quint8(i), quint8(5 + i % 40),
                              quint8(((4 + i % 9) << 2) | (i % 4)), quint8(10 + i % 30),
                              quint8(140 + i % 20), quint8(i % 60), quint8(i % 45), quint8(30 + i % 10),
                              quint8(40 + i % 8)};
        std::copy(pos, pos + sizeof pos, r + 5);
    }
    return data;
}

struct Result {
    double seconds = 1e9;
    double cpu = 1e9;
    qint64 bytes = 0;
};

Result exportOnce(ExportFormat format, const std::vector<quint8> &records, const QString &path,
                  const RecordExporter::OptionsSource &options,
                  const DataCheckSettings &checks = DataCheckSettings::none())
{
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ExportContext c;
    c.layout = RecordLayout::Long;
    c.deviceName = "Trovik";
    c.fileName = path;
    c.checks = checks;
    QElapsedTimer t;
    t.start();
    const double cpu0 = bench::cpuSeconds();
    RecordExporter e(format, &out, c, options);
    e.writeHeader();
    for (int i = 0; i < kRecords; ++i)
        e.addRecord(&records[size_t(i) * kLongRecordBytes]);
    e.writeFooter();
    e.flush();
    out.close();
    return {t.nsecsElapsed() / 1e9, bench::cpuSeconds() - cpu0, QFile(path).size()};
}

// The floor: the finished file's bytes written again in the writer's block size.
double copyOnce(const QByteArray &bytes, const QString &path)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 16)
        out.write(bytes.constData() + at, qMin<qsizetype>(1 << 16, bytes.size() - at));
    out.close();
    return t.nsecsElapsed() / 1e9;
}

double decodeOnly(const std::vector<quint8> &records)
{
    ExportOptions o;
    LogRecord r;
    qint64 sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRecords; ++i) {
        decode_long_record(&records[size_t(i) * kLongRecordBytes], o, r);
        sink += r.latitude.size;
    }
    const double s = t.nsecsElapsed() / 1e9;
    return sink > 0 ? s : s + 0; // keeps the loop from being optimised away
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const std::vector<quint8> records = makeRecords();

    double decode = 1e9;
    for (int run = 0; run < kRuns; ++run)
        decode = std::min(decode, decodeOnly(records));
    out << "records: " << kRecords << " long layout (1 in 97 a status record), best of " << kRuns
        << " runs\n";
    out << QStringLiteral("decode only: %1 records/s\n").arg(kRecords / decode, 0, 'f', 0);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg("format", -8)
               .arg("MB", 8)
               .arg("records/s", 12)
               .arg("cpu rec/s", 12)
               .arg("floor rec/s", 13)
               .arg("time/floor", 11);

    Preferences prefs;
    struct Case {
        ExportFormat format;
        bool live;
    };
    const Case cases[] = {{ExportFormat::Csv, false}, {ExportFormat::Txt, false},
                          {ExportFormat::Gpx, false}, {ExportFormat::Bin, false},
                          {ExportFormat::Csv, true}};
    for (const Case &c : cases) {
        const ExportFormatInfo &f = exportFormatInfo(c.format);
        const QString path = dir.filePath(QStringLiteral("bench.") + QLatin1String(f.name));
        const RecordExporter::OptionsSource options =
            c.live ? liveExportOptions(prefs) : RecordExporter::fixedOptions({});
        Result best;
        for (int run = 0; run < kRuns; ++run) {
            const Result r = exportOnce(c.format, records, path, options);
            best.cpu = std::min(best.cpu, r.cpu);
            if (r.seconds < best.seconds) {
                best.seconds = r.seconds;
                best.bytes = r.bytes;
            }
        }
        QFile done(path);
        done.open(QIODevice::ReadOnly);
        const QByteArray bytes = done.readAll();
        done.close();
        double floor = 1e9;
        for (int run = 0; run < kRuns; ++run)
            floor = std::min(floor, copyOnce(bytes, path));
        const QString name = QLatin1String(f.name) + (c.live ? QStringLiteral("+live") : QString());
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(name, -8)
                   .arg(best.bytes / 1e6, 8, 'f', 1)
                   .arg(kRecords / best.seconds, 12, 'f', 0)
                   .arg(kRecords / best.cpu, 12, 'f', 0)
                   .arg(kRecords / floor, 13, 'f', 0)
                   .arg(best.seconds / floor, 11, 'f', 2);
    }
    // Movebank CSV with the data checks on against off, the runs taken in
    // turn so that both see the same machine. Target: on within 15 % of off.
    // The track above is a worst case for the checks: it jumps by degrees,
    // so nearly every fix is flagged and the speed rule always measures.
    {
        const QString path = dir.filePath(QStringLiteral("bench.movebank.csv"));
        const RecordExporter::OptionsSource fixed = RecordExporter::fixedOptions({});
        Result off, on;
        for (int run = 0; run < 3 * kRuns; ++run) {
            const Result a = exportOnce(ExportFormat::Movebank, records, path, fixed);
            const Result b = exportOnce(ExportFormat::Movebank, records, path, fixed, DataCheckSettings());
            off.seconds = std::min(off.seconds, a.seconds);
            off.cpu = std::min(off.cpu, a.cpu);
            on.seconds = std::min(on.seconds, b.seconds);
            on.cpu = std::min(on.cpu, b.cpu);
        }
        const double ratio = on.seconds / off.seconds;
        QFile written(path);
        written.open(QIODevice::ReadOnly);
        const QByteArray csv = written.readAll();
        out << QStringLiteral("movebank: %1 of %2 fixes flagged\n")
                   .arg(csv.count(",TRUE\r\n"))
                   .arg(csv.count('\n') - 1);
        out << QStringLiteral("movebank, data checks off: %1 records/s (cpu %2)\n")
                   .arg(kRecords / off.seconds, 0, 'f', 0)
                   .arg(kRecords / off.cpu, 0, 'f', 0);
        out << QStringLiteral("movebank, data checks on:  %1 records/s (cpu %2)\n")
                   .arg(kRecords / on.seconds, 0, 'f', 0)
                   .arg(kRecords / on.cpu, 0, 'f', 0);
        // Judged on processor time (the process's, writes included): on a
        // shared machine the wall clock of two equal runs differs by more.
        const double cpuRatio = on.cpu / off.cpu;
        out << QStringLiteral("checks on / off: %1 cpu, %2 wall (target: cpu at most 1.15) %3\n")
                   .arg(cpuRatio, 0, 'f', 3)
                   .arg(ratio, 0, 'f', 3)
                   .arg(cpuRatio <= 1.15 ? QStringLiteral("ok") : QStringLiteral("ABOVE TARGET"));
    }
    out << "records/s: wall clock, best run; floor: the same output bytes written again to the\n"
           "same file in 64 KiB blocks (no decoding, no formatting); time/floor: how many times\n"
           "the floor the export takes. +live reads the Setup values for every record, as a\n"
           "download does. Target: csv at least 2000000 records/s.\n";
    return 0;
}
