/*
 * Compares pages kept from an earlier download with the pages read now, and drops trailing pages
 * that hold only erased records. trimmed and agrees both rest on isEmptyRecord to find the last
 * real record. agreesWith runs agrees page by page.
 */
#include "retrieval/storedpages.h"

#include <algorithm>

namespace trovik {

bool isEmptyRecord(const char *data, int length)
{
    return std::all_of(data, data + length, [](char c) { return quint8(c) == 0x00 || quint8(c) == 0xFF; });
}

StoredPages StoredPages::trimmed() const
{
    StoredPages out(recordLength, recordsPerPage);
    // Without a geometry pageBytes is 0, so no records are scanned and the result stays empty.
    const int records = pageBytes() > 0 ? pageCount() * recordsPerPage : 0;
    int last = -1;
    for (int r = records - 1; r >= 0 && last < 0; --r)
        if (!isEmptyRecord(data.constData() + qsizetype(r) * recordLength, recordLength))
            last = r;
    if (last >= 0)
        out.data = data.left(qsizetype(last / recordsPerPage + 1) * pageBytes());
    return out;
}

bool StoredPages::agrees(int p, const QByteArray &now) const
{
    if (p < 0 || p >= pageCount() || now.size() != pageBytes())
        return false;
    const QByteArray stored = page(p);
    if (p < pageCount() - 1)
        return stored == now;
    // The last page: its records up to the last stored one must be the same;
    // empty ones behind it may have been filled since.
    int keep = 0;
    for (int r = 0; r < recordsPerPage; ++r)
        if (!isEmptyRecord(stored.constData() + r * recordLength, recordLength))
            keep = r + 1;
    // keep stays 0 when the stored page is all empty, so any page read now agrees with it.
    return stored.left(keep * recordLength) == now.left(keep * recordLength);
}

bool StoredPages::agreesWith(const StoredPages &read) const
{
    if (!sameGeometry(read))
        return false;
    // Only the pages that both sides hold are compared, so a run that read fewer pages agrees as
    // far as it goes.
    const int n = std::min(pageCount(), read.pageCount());
    for (int p = 0; p < n; ++p)
        if (!agrees(p, read.page(p)))
            return false;
    return true;
}

} // namespace trovik
