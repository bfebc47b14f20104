/*
 * Parses BIN dump text line by line into a ByteDump. Each line's blank-separated decimals are
 * collected in a fixed buffer, and any line that has values must hold exactly recordSize of them.
 * With expectedSize 0, the first line of 19 or 23 values sets the size, and a first line of any
 * other count fails.
 */
#include "retrieval/bytedump.h"

#include "retrieval/logrecord.h"

namespace trovik {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
} // namespace

bool ByteDump::parse(QByteArrayView text, int expectedSize, ByteDump &out, int &errorLine,
                     QString &error)
{
    out.recordSize = expectedSize;
    out.bytes.clear();
    out.bytes.reserve(text.size() / 3);
    const char *p = text.data();
    const char *const end = p + text.size();
    int lineNo = 0;
    quint8 line[kLongRecordBytes + 1];
    while (p < end) {
        ++lineNo;
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        int n = 0;
        bool tooMany = false;
        for (const char *q = p; q < eol;) {
            if (isBlank(*q)) {
                ++q;
                continue;
            }
            const char *start = q;
            int value = 0;
            while (q < eol && *q >= '0' && *q <= '9') {
                // Accumulation stops once value passes 255, so long digit runs cannot overflow.
                // Example: 99999 stops at 999 and is then reported as out of range with its full
                // text.
                if (value <= 255)
                    value = value * 10 + (*q - '0');
                ++q;
            }
            // A token must be all digits, ended by a blank or the line end. "12a" and "-3" fail
            // here, and the whole token is quoted in the error.
            if (q == start || (q < eol && !isBlank(*q))) {
                while (q < eol && !isBlank(*q))
                    ++q;
                errorLine = lineNo;
                error = QStringLiteral("\"%1\" is not a decimal byte value")
                            .arg(QString::fromLatin1(start, q - start));
                return false;
            }
            if (value > 255) {
                errorLine = lineNo;
                error = QStringLiteral("%1 is not a byte value (0..255)")
                            .arg(QString::fromLatin1(start, q - start));
                return false;
            }
            // Values beyond the buffer are counted but not stored, so an overlong line still
            // reports its true count.
            if (n < kLongRecordBytes)
                line[n] = quint8(value);
            else
                tooMany = true;
            ++n;
        }
        // A CR left before the newline counts as a blank, so CR LF and LF lines both parse. A
        // blanks-only line gives n == 0 and is skipped.
        p = eol < end ? eol + 1 : end;
        if (n == 0)
            continue;
        if (out.recordSize == 0 && !tooMany && (n == kShortRecordBytes || n == kLongRecordBytes))
            out.recordSize = n;
        if (n != out.recordSize) {
            errorLine = lineNo;
            error = out.recordSize
                ? QStringLiteral("%1 byte values, a record here has %2").arg(n).arg(out.recordSize)
                : QStringLiteral("%1 byte values, a record has 19 or 23").arg(n);
            return false;
        }
        out.bytes.append(reinterpret_cast<const char *>(line), n);
    }
    return true;
}

} // namespace trovik
