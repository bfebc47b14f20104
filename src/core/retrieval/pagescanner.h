#pragma once
#include <QByteArrayView>
#include <QtGlobal>

namespace trovik {

// How records travel inside the logger's "XB" and "XR" replies: "<", the data
// bytes (any value 0..255), the XOR of the data bytes when the software has a
// check byte ("3.0" on), then ">". Page replies end every record with ">XX".
// Everything here is pure: bytes in, verdicts out, no I/O and no allocation.
struct RecordFraming {
    int recordLength = 19;        // data bytes per record: 19, or 23 from "6.0"
    bool checksumPresent = true;  // a check byte follows the data
};

// Counts the complete records of a page reply: outside a record everything but
// "<" is skipped; after "<" come the data bytes and a byte that must equal
// their XOR, then everything up to the next ">" belongs to the record. Returns
// -1 as soon as one check byte is wrong. The page check always expects the
// check byte; pages of software without one fall back to single records.
int countPageRecords(QByteArrayView reply, int recordLength);

// An "XB" reply is taken whole when it names the page's address and holds
// exactly `recordsPerPage` complete records.
bool pageReplyAccepted(QByteArrayView reply, QByteArrayView address, int recordLength,
                       int recordsPerPage);

// The next record's text in an accepted page reply, from `pos` up to and
// including the ">" of the ">XX" that ends it; `pos` then moves past "XX".
// The end marker is looked for behind the record's data (and check) bytes,
// because the data themselves may contain ">XX". Returns false, leaving
// `pos`, when no ">XX" follows.
bool nextPageRecordText(QByteArrayView reply, qsizetype &pos, const RecordFraming &framing,
                        QByteArrayView &text);

enum class RecordVerdict {
    Failed, // no "<", too short, wrong check byte, or no ">" where it belongs
    Empty,  // erased memory: every data byte 0x00 or 0xFF
    Data,   // a record to decode
};

// Checks one record text: it starts at the first "<"; the data bytes follow,
// then the check byte (when present) and ">". On Empty and Data the data bytes
// are copied to `data` (room for `recordLength` bytes).
RecordVerdict parseRecordText(QByteArrayView text, const RecordFraming &framing, quint8 *data);

} // namespace trovik
