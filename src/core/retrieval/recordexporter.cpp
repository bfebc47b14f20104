/*
 * Wraps one format writer so that raw records can be streamed into an export: writeHeader, then
 * one addRecord per record, then writeFooter and flush. Each record is decoded into a single
 * reused LogRecord, with the options fetched at that call, and that LogRecord is passed to the
 * writer together with those same options. The writer owns the device state, so error queries go
 * to it.
 */
#include "retrieval/recordexporter.h"

#include "retrieval/recorddecoder.h"

namespace trovik {

RecordExporter::RecordExporter(ExportFormat format, QIODevice *device,
                               const ExportContext &context, OptionsSource options)
    : RecordExporter(createExportWriter(format, device, context), std::move(options))
{
}

RecordExporter::RecordExporter(std::unique_ptr<ExportWriter> writer, OptionsSource options)
    : m_writer(std::move(writer)), m_options(std::move(options))
{
    // An empty source is replaced by default ExportOptions, so addRecord never calls an empty
    // function.
    if (!m_options)
        m_options = fixedOptions(ExportOptions());
}

RecordExporter::~RecordExporter() = default;

RecordExporter::OptionsSource RecordExporter::fixedOptions(const ExportOptions &options)
{
    return [options] { return options; };
}

void RecordExporter::writeHeader()
{
    m_writer->writeHeader();
}

void RecordExporter::addRecord(const quint8 *bytes)
{
    const ExportContext &c = m_writer->context();
    // The options are fetched once per record so that the decoder and the writer see the same
    // values, even if the source changes between records.
    const ExportOptions options = m_options();
    decode_record(c.layout, bytes, c.temperatureLogged, c.speedLogged, options, m_record);
    m_writer->writeRecord(m_record, options);
    ++m_count;
}

void RecordExporter::writeFooter()
{
    m_writer->writeFooter();
}

bool RecordExporter::flush()
{
    return m_writer->flush();
}

bool RecordExporter::hasError() const
{
    return m_writer->hasError();
}

QString RecordExporter::errorString() const
{
    return m_writer->errorString();
}

} // namespace trovik
