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
    // What happens between two downloads: the logger records more (records
    // of recordLength bytes, behind the last one, as far as the memory goes),
    // one record is overwritten with other bytes, or the memory is erased and
    // filled with the track of `config`.
    void append(const QByteArray &records);
    void rewrite(int index);
    void refill(const LoggerConfig &config, quint8 flagsB);
    // `count` records of a later session: the track of `config` with another
    // seed, starting an hour after it ends.
    static QByteArray laterRecords(const LoggerConfig &config, quint8 flagsB, int count);

private:
    void generate(const LoggerConfig &config, quint8 flagsB);

    bool m_long;
    bool m_checkByte;
    int m_totalPages;
    QByteArray m_data;
};

} // namespace trovik::emu
