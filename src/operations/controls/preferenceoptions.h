#pragma once
#include "retrieval/exportoptions.h"
#include "retrieval/recordexporter.h"

namespace trovik {

class Preferences;

// The Setup preferences the record decoders and writers use, read from the
// preferences' controls.
ExportOptions exportOptionsFrom(const Preferences &preferences);
// Options read from the Setup dialog's live values for every record (the
// preferences must outlive the exporter).
RecordExporter::OptionsSource liveExportOptions(const Preferences &preferences);

} // namespace trovik
