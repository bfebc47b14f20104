/*
 * Finds and checks the records inside logger replies: countPageRecords and pageReplyAccepted judge
 * a whole page reply, then nextPageRecordText cuts it into record texts and parseRecordText
 * validates each one and copies its data bytes out.
 */
#include "retrieval/pagescanner.h"

#include <cstring>

namespace trovik {

namespace {
constexpr char kEnd[] = ">XX";
}

int countPageRecords(QByteArrayView reply, int recordLength)
{
    // State 0 waits for "<", state 1 reads the data bytes and then the check byte, state 2 skips
    // to the closing ">".
    int state = 0;
    int n = 0;
    quint8 check = 0;
    int records = 0;
    for (char ch : reply) {
        const quint8 c = static_cast<quint8>(ch);
        switch (state) {
        case 0:
            if (c == '<') {
                check = 0;
                n = 0;
                state = 1;
            }
            break;
        case 1:
            ++n;
            if (n <= recordLength) {
                check ^= c;
            } else {
                // One bad check byte rejects the whole page; a record cut off before its ">" is
                // not counted.
                if (c != check)
                    return -1;
                state = 2;
            }
            break;
        default:
            if (c == '>') {
                ++records;
                state = 0;
            }
            break;
        }
    }
    return records;
}

bool pageReplyAccepted(QByteArrayView reply, QByteArrayView address, int recordLength,
                       int recordsPerPage)
{
    return reply.indexOf(address) >= 0 && countPageRecords(reply, recordLength) == recordsPerPage;
}

bool nextPageRecordText(QByteArrayView reply, qsizetype &pos, const RecordFraming &framing,
                        QByteArrayView &text)
{
    const QByteArrayView end(kEnd, 3);
    qsizetype e = reply.indexOf(end, pos);
    if (e < 0)
        return false;
    const qsizetype start = reply.indexOf('<', pos);
    if (start >= 0 && start < e) {
        // The marker that ends this record lies behind its data and check bytes.
        const qsizetype dataEnd = start + 1 + framing.recordLength + (framing.checksumPresent ? 1 : 0);
        // Example: 19 data bytes and a check byte put the closing ">" at start + 21; a ">XX" found
        // before that lies inside the data, so the search restarts there.
        if (e < dataEnd) {
            const qsizetype later = reply.indexOf(end, dataEnd);
            if (later >= 0)
                e = later;
        }
    }
    text = reply.sliced(pos, e + 1 - pos);
    // pos lands just after "XX", where the next record's text begins.
    pos = e + 3;
    return true;
}

RecordVerdict parseRecordText(QByteArrayView text, const RecordFraming &framing, quint8 *data)
{
    const qsizetype start = text.indexOf('<');
    if (start < 0)
        return RecordVerdict::Failed;
    const int n = framing.recordLength;
    const qsizetype tail = framing.checksumPresent ? 2 : 1;
    // After "<" there must be room for the data bytes, then the check byte and ">", or ">" alone.
    if (text.size() - start - 1 < n + tail)
        return RecordVerdict::Failed;
    const auto *bytes = reinterpret_cast<const quint8 *>(text.data()) + start + 1;
    quint8 check = 0;
    bool empty = true;
    for (int i = 0; i < n; ++i) {
        check ^= bytes[i];
        if (bytes[i] != 0x00 && bytes[i] != 0xFF)
            empty = false;
    }
    qsizetype at = n;
    // at moves past the check byte only when one is present, so it then points where ">" must be.
    if (framing.checksumPresent && bytes[at++] != check)
        return RecordVerdict::Failed;
    if (bytes[at] != '>')
        return RecordVerdict::Failed;
    std::memcpy(data, bytes, size_t(n));
    return empty ? RecordVerdict::Empty : RecordVerdict::Data;
}

} // namespace trovik
