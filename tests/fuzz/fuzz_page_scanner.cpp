// The download's page scanner and record extraction: an "XB" page reply
// counted, accepted or not, split into record texts, each record checked; and
// an "XR" reply checked as one record.
#include "fuzzinput.h"
#include "retrieval/pagescanner.h"
#include "retrieval/logrecord.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Reader in(data, size);
    const quint8 bits = in.byte();
    RecordFraming framing;
    framing.recordLength = (bits & 1) ? kLongRecordBytes : kShortRecordBytes;
    framing.checksumPresent = bits & 2;
    const int perPage = framing.recordLength == kLongRecordBytes ? 11 : 13;
    const QByteArray reply = in.rest();

    const int count = countPageRecords(reply, framing.recordLength);
    if (count > reply.size())
        __builtin_trap();
    quint8 record[kLongRecordBytes];
    if (pageReplyAccepted(reply, "0000", framing.recordLength, perPage)) {
        qsizetype pos = 0;
        QByteArrayView text;
        for (int r = 0; r < perPage && nextPageRecordText(reply, pos, framing, text); ++r) {
            if (pos > reply.size() || text.size() > reply.size())
                __builtin_trap();
            (void)parseRecordText(text, framing, record);
        }
    }
    (void)parseRecordText(reply, framing, record);
    return 0;
}
