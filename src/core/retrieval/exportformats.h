#pragma once
#include "retrieval/exportwriter.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QIODevice;

namespace trovik {

// export_format numbers; a new format takes the next number.
enum class ExportFormat { Csv = 0, Bin = 1, Txt = 2, Gpx = 3, Kml = 4, GeoJson = 5, Movebank = 6 };

// One row of the format table: how the format is named, offered and made.
struct ExportFormatInfo {
    ExportFormat format;
    const char *name;   // file extension and the command line's --format word
    const char *filter; // its label in the save dialog's filter list
    std::unique_ptr<ExportWriter> (*create)(QIODevice *device, const ExportContext &context);
    // The file name's ending when it is not the name itself ("movebank.csv").
    const char *ending = nullptr;

    // The ending a file of this format gets, without the leading point.
    QString extension() const { return QLatin1String(ending ? ending : name); }
};

// All formats in the save dialog's order. Adding a format is one writer file
// pair plus one row here.
const std::vector<ExportFormatInfo> &exportFormats();
const ExportFormatInfo &exportFormatInfo(ExportFormat format);
// By name ("csv", "gpx", ...; any case); null when unknown.
const ExportFormatInfo *exportFormatByName(QStringView name);
// By the output file's name: a name ending in a format's extension (any case)
// selects it; every other name gets CSV.
const ExportFormatInfo &exportFormatForFileName(const QString &fileName);
// The save dialog's filter text: label|pattern pairs joined by "|".
QString exportDialogFilter();

std::unique_ptr<ExportWriter> createExportWriter(ExportFormat format, QIODevice *device,
                                                 const ExportContext &context);

} // namespace trovik
