#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace trovik {

// A byte dump as the BIN export writes it: one record per line, its data bytes
// as decimal numbers separated by blanks, read back for offline conversion.
struct ByteDump {
    int recordSize = 0; // 19 or 23; 0 while no record was read
    QByteArray bytes;   // the records back to back

    int count() const { return recordSize ? int(bytes.size() / recordSize) : 0; }
    const quint8 *record(int i) const
    {
        return reinterpret_cast<const quint8 *>(bytes.constData()) + qsizetype(i) * recordSize;
    }

    // Parses a whole dump. Lines may end in CR LF or LF; blank lines are
    // skipped. expectedSize 19 or 23 fixes the layout, 0 takes it from the first
    // record line. On a bad line: false, `errorLine` is its number (from 1) and
    // `error` says what is wrong; `out` is then incomplete.
    static bool parse(QByteArrayView text, int expectedSize, ByteDump &out, int &errorLine,
                      QString &error);
};

} // namespace trovik
