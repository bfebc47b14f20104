#pragma once
#include "loggerconfig.h"

#include <QByteArray>

namespace trovik::emu {

// The logger's data memory: fixed-length records in 256-byte pages, 13 records
// of 19 bytes (software below 6.0) or 11 of 23 bytes (6.0 on). Generated from
// a plausible track with status events; erased memory reads as 0xFF.
class DataMemory
{
public:
    // flagsB: settings byte 11; bits 3/4 choose temperature/speed for the short layout.
    DataMemory(const LoggerConfig &config, quint8 flagsB);

    int recordLength() const { return m_long ? 23 : 19; }
    int recordsPerPage() const { return m_long ? 11 : 13; }
    bool hasCheckByte() const { return m_checkByte; }
    int recordCount() const { return m_data.size() / recordLength(); }
    // Data bytes of record `index` (page * recordsPerPage + slot); 0xFF when erased.
    QByteArray record(int index) const;
    int usedPages() const;
    int totalPages() const { return m_totalPages; }
    void erase() { m_data.clear(); }

private:
    void generate(const LoggerConfig &config, quint8 flagsB);

    bool m_long;
    bool m_checkByte;
    int m_totalPages;
    QByteArray m_data;
};

} // namespace trovik::emu
