#include "retrieval/exportformats.h"

#include "retrieval/binwriter.h"
#include "retrieval/csvwriter.h"
#include "retrieval/geojsonwriter.h"
#include "retrieval/gpxwriter.h"
#include "retrieval/kmlwriter.h"
#include "retrieval/movebankwriter.h"
#include "retrieval/txtwriter.h"

#include <QStringList>

namespace trovik {

namespace {
template <class W>
std::unique_ptr<ExportWriter> make(QIODevice *device, const ExportContext &context)
{
    return std::make_unique<W>(device, context);
}
} // namespace

const std::vector<ExportFormatInfo> &exportFormats()
{
    static const std::vector<ExportFormatInfo> table = {
        {ExportFormat::Csv, "csv", "CSV for Data Viewer (*.csv)", &make<CsvWriter>},
        {ExportFormat::Txt, "txt", "Text Table with additional data (*.txt)", &make<TxtWriter>},
        {ExportFormat::Gpx, "gpx", "GPX Format (*.gpx)", &make<GpxWriter>},
        {ExportFormat::Bin, "bin", "Compressed Binary Format (*.bin)", &make<BinWriter>},
        // For the tools people use next (Google Earth, QGIS, web maps); after
        // the four formats the dialogs have always listed first, in their order.
        {ExportFormat::Kml, "kml", "KML for Google Earth (*.kml)", &make<KmlWriter>},
        {ExportFormat::GeoJson, "geojson", "GeoJSON for web maps and GIS (*.geojson)", &make<GeoJsonWriter>},
        // A CSV for tracking databases: its own ending, since ".csv" alone is
        // the data viewer's CSV above.
        {ExportFormat::Movebank, "movebank", "Movebank CSV (*.movebank.csv)", &make<MovebankWriter>,
         "movebank.csv"},
    };
    return table;
}

const ExportFormatInfo &exportFormatInfo(ExportFormat format)
{
    for (const ExportFormatInfo &f : exportFormats())
        if (f.format == format)
            return f;
    return exportFormats().front();
}

const ExportFormatInfo *exportFormatByName(QStringView name)
{
    for (const ExportFormatInfo &f : exportFormats())
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const ExportFormatInfo &exportFormatForFileName(const QString &fileName)
{
    // CSV is also the answer for "anything else", so it is not looked for. An
    // ending of two parts counts with its point ("x.movebank.csv", not "xmovebank.csv").
    for (const ExportFormatInfo &f : exportFormats())
        if (f.format != ExportFormat::Csv
            && fileName.endsWith(f.ending ? QLatin1Char('.') + f.extension() : f.extension(),
                                 Qt::CaseInsensitive))
            return f;
    return exportFormatInfo(ExportFormat::Csv);
}

QString exportDialogFilter()
{
    QStringList parts;
    for (const ExportFormatInfo &f : exportFormats())
        parts << QLatin1String(f.filter) << QStringLiteral("*.") + f.extension();
    return parts.join(QLatin1Char('|'));
}

std::unique_ptr<ExportWriter> createExportWriter(ExportFormat format, QIODevice *device,
                                                 const ExportContext &context)
{
    return exportFormatInfo(format).create(device, context);
}

} // namespace trovik
