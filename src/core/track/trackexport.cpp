/*
 * Writes a track's stored records through a RecordExporter into a QSaveFile, so the target is
 * replaced only after the header, every record and the footer were written and flushed. The export
 * context carries the track's layout and logged-value flags, so the exporter decodes the raw bytes
 * the way the track did.
 */
#include "track/trackexport.h"

#include "retrieval/recordexporter.h"
#include "track/track.h"

#include <QFileInfo>
#include <QSaveFile>

namespace trovik {

bool exportTrack(const Track &track, const QString &path, const ExportOptions &options,
                 QString &error, const DataCheckSettings &checks)
{
    const ExportFormatInfo &format = exportFormatForFileName(path);
    ExportContext context;
    context.layout = track.layout;
    context.speedLogged = track.speedLogged;
    context.temperatureLogged = track.temperatureLogged;
    context.fieldSeparator = options.fieldSeparator();
    context.deviceNameGiven = track.deviceName;
    context.serial = track.serial;
    context.fileName = QFileInfo(path).absoluteFilePath();
    context.checks = checks;

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    // Records are passed raw and in record order, events included.
    RecordExporter exporter(format.format, &out, context, RecordExporter::fixedOptions(options));
    exporter.writeHeader();
    for (int i = 0; i < track.recordCount(); ++i)
        exporter.addRecord(track.record(i));
    exporter.writeFooter();
    // A failed flush cancels the save file, so any file already at path is left unchanged.
    if (!exporter.flush()) {
        out.cancelWriting();
        error = QStringLiteral("Cannot write %1: %2").arg(path, exporter.errorString());
        return false;
    }
    if (!out.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

} // namespace trovik
