#pragma once
#include <QByteArray>

namespace trovik {

// The data bytes of the first pages of a logger's memory, as an earlier
// download read and checked them: page 0 first, every page `recordsPerPage`
// records of `recordLength` bytes, empty records included (they are part of
// what a download counts towards the end of the data).
struct StoredPages {
    int recordLength = 0;
    int recordsPerPage = 0;
    QByteArray data;

    StoredPages() = default;
    StoredPages(int recordLength, int recordsPerPage) : recordLength(recordLength), recordsPerPage(recordsPerPage) {}

    int pageBytes() const { return recordLength * recordsPerPage; }
    int pageCount() const { return pageBytes() > 0 ? int(data.size() / pageBytes()) : 0; }
    bool isEmpty() const { return pageCount() == 0; }
    QByteArray page(int p) const { return data.mid(qsizetype(p) * pageBytes(), pageBytes()); }
    void append(const QByteArray &page) { data.append(page); }
    bool sameGeometry(const StoredPages &o) const
    {
        return recordLength == o.recordLength && recordsPerPage == o.recordsPerPage;
    }

    // Without the pages after the last one that holds a record: those tell
    // nothing a later download could skip.
    StoredPages trimmed() const;

    // Whether page `p` as read now agrees with the stored one. The logger
    // only ever adds records behind the last one, so the last stored page may
    // since have gained records where it had empty ones; every other page
    // must be the same byte for byte.
    bool agrees(int p, const QByteArray &now) const;

    // Whether the pages read in a run (page 0 on) agree with these.
    bool agreesWith(const StoredPages &read) const;
};

// An empty record: erased memory, every byte 0x00 or 0xFF.
bool isEmptyRecord(const char *data, int length);

} // namespace trovik
