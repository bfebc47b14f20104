#pragma once
// The virtual logger's recorded track as a download gives it: software 6.2,
// long records, some 600 fixes over a few kilometres with device events.
#include "datamemory.h"
#include "loggerconfig.h"
#include "track/track.h"

namespace trovik::test {

inline Track loggerTrack()
{
    const emu::LoggerConfig config;
    const emu::DataMemory memory(config, 0);
    QByteArray bytes;
    for (int i = 0; i < memory.recordCount(); ++i)
        bytes += memory.record(i);
    return Track::fromRecords(RecordLayout::Long, false, false, bytes);
}

} // namespace trovik::test
