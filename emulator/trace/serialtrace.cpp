/*
 * Writes and reads the trace text format. prefix gives every event its time, kind and speed
 * columns; bytesLine adds the bytes as hex pairs and then as a quoted escaped copy; textLine and
 * headerLine fold line breaks so that each record stays on one line. parse undoes this: it checks
 * the magic line and version, collects "key: value" header lines up to the first blank line, then
 * reads one event per line. kindName and kindFromName search the same table, so kind names
 * round-trip. Unknown kinds and header lines without a colon are skipped so that newer files still
 * read.
 */
#include "serialtrace.h"

namespace trovik {

namespace {

// One table serves both directions of the name lookup, so adding a kind here makes it both written
// and read.
struct KindName {
    SerialTrace::Kind kind;
    const char *name;
};
const KindName kKinds[] = {
    {SerialTrace::Kind::Open, "open"},     {SerialTrace::Kind::OpenFailed, "open-failed"},
    {SerialTrace::Kind::Close, "close"},   {SerialTrace::Kind::Speed, "speed"},
    {SerialTrace::Kind::Error, "error"},   {SerialTrace::Kind::Tx, "tx"},
    {SerialTrace::Kind::Rx, "rx"},         {SerialTrace::Kind::Drop, "drop"},
    {SerialTrace::Kind::Note, "note"},     {SerialTrace::Kind::Outcome, "outcome"},
};

QByteArray prefix(qint64 ms, SerialTrace::Kind kind, int baud)
{
    // The time is right-justified to eight columns; for example 21 ms, Tx, 9600 gives "      21 tx
    // 9600". Longer times just widen the line.
    QByteArray line = QByteArray::number(ms).rightJustified(8, ' ');
    line += ' ';
    line += SerialTrace::kindName(kind);
    line += ' ';
    line += QByteArray::number(baud);
    return line;
}

// Appends the bytes in double quotes, C escapes for what is not plain text.
void appendReadable(QByteArray &out, const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    // Sized for the worst case of four characters per byte ("\xNN") plus two quotes, then shrunk
    // to what was written.
    out.resize(start + 4 * bytes.size() + 2);
    char *o = out.data() + start;
    *o++ = '"';
    for (char ch : bytes) {
        const auto c = static_cast<quint8>(ch);
        switch (c) {
        case '\r': *o++ = '\\'; *o++ = 'r'; break;
        case '\n': *o++ = '\\'; *o++ = 'n'; break;
        case '\t': *o++ = '\\'; *o++ = 't'; break;
        case '"': *o++ = '\\'; *o++ = '"'; break;
        case '\\': *o++ = '\\'; *o++ = '\\'; break;
        default:
            // Printable ASCII is copied as is; any other byte becomes "\x" and two upper-case hex
            // digits, for example 0x00 becomes \x00.
            if (c >= 0x20 && c < 0x7F) {
                *o++ = ch;
            } else {
                *o++ = '\\';
                *o++ = 'x';
                *o++ = digits[c >> 4];
                *o++ = digits[c & 15];
            }
        }
    }
    *o++ = '"';
    out.resize(o - out.data());
}

// Returns -1 for anything that is not a hex digit, which parse reports as a bad hex byte.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QString SerialTrace::Parsed::headerValue(const QString &key) const
{
    // Linear search: with duplicate keys the first one wins, and a missing key returns the same
    // empty string as an empty value.
    for (const auto &kv : header)
        if (kv.first == key)
            return kv.second;
    return {};
}

const char *SerialTrace::kindName(Kind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return k.name;
    // "unknown" is not in the table, so a line written with it reads back as Kind::Unknown and
    // parse skips it.
    return "unknown";
}

SerialTrace::Kind SerialTrace::kindFromName(const QByteArray &name)
{
    for (const KindName &k : kKinds)
        if (name == k.name)
            return k.kind;
    return Kind::Unknown;
}

QByteArray SerialTrace::readable(const QByteArray &bytes)
{
    QByteArray out;
    appendReadable(out, bytes);
    return out;
}

QString SerialTrace::preview(const QByteArray &bytes, int maxBytes)
{
    QByteArray text = readable(bytes.left(maxBytes));
    // The "..." goes before the closing quote; for example "ABCDE" with maxBytes 3 gives "ABC..."
    // inside quotes.
    if (bytes.size() > maxBytes)
        text.insert(text.size() - 1, "...");
    return QString::fromLatin1(text);
}

QByteArray SerialTrace::bytesLine(qint64 ms, Kind kind, int baud, const QByteArray &bytes)
{
    // Written for every chunk of a download: one pass, no temporaries.
    static const char digits[] = "0123456789ABCDEF";
    // For example ms 3, Tx, 9600 and bytes 3F 0D 0A give "       3 tx 9600 3F 0D 0A " followed by
    // the quoted "?\r\n". The space after the last pair separates the hex half from the readable
    // half.
    QByteArray line = prefix(ms, kind, baud);
    const qsizetype start = line.size();
    line.resize(start + 3 * bytes.size() + 1);
    char *o = line.data() + start;
    *o++ = ' ';
    for (char ch : bytes) {
        const auto c = static_cast<quint8>(ch);
        *o++ = digits[c >> 4];
        *o++ = digits[c & 15];
        *o++ = ' ';
    }
    if (bytes.isEmpty())
        *o++ = ' ';
    line.resize(o - line.data());
    appendReadable(line, bytes);
    line += '\n';
    return line;
}

QByteArray SerialTrace::textLine(qint64 ms, Kind kind, int baud, const QString &text)
{
    QByteArray line = prefix(ms, kind, baud);
    QString folded = text;
    // CRLF is replaced first so that it becomes one space rather than two; empty text adds no
    // trailing space.
    folded.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!folded.isEmpty())
        line += ' ' + folded.toUtf8();
    line += '\n';
    return line;
}

QByteArray SerialTrace::headerLine(const QString &key, const QString &value)
{
    QString folded = value;
    // CR and LF are folded separately here, so a CRLF in a value becomes two spaces.
    folded.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return key.toUtf8() + ": " + folded.toUtf8() + '\n';
}

SerialTrace::Parsed SerialTrace::parse(const QByteArray &text)
{
    Parsed p;
    // For example "a\nb\n" splits into a, b and an empty piece, so cut is false, while "a\nb" ends
    // in "b", so cut is true and "b" is dropped.
    QList<QByteArray> lines = text.split('\n');
    // A complete file ends with a line end, which leaves one empty piece.
    // A cut last line is left out whole: what it holds may be half a chunk.
    p.cut = !lines.isEmpty() && !lines.last().isEmpty();
    const QByteArray cutLine = lines.takeLast();
    if (lines.isEmpty() && p.cut)
        lines << cutLine; // a first line without its end: still say what it is
    // Empty input splits into one empty piece, which takeLast removes, leaving nothing.
    if (lines.isEmpty()) {
        p.error = QStringLiteral("the file is empty");
        return p;
    }
    // The magic line must have exactly two space-separated fields; trimmed also removes a trailing
    // CR.
    const QList<QByteArray> magic = lines.first().trimmed().split(' ');
    if (magic.size() != 2 || magic[0] != kMagic) {
        p.error = QStringLiteral("not a serial trace (the first line is not \"%1 <version>\")").arg(QLatin1String(kMagic));
        return p;
    }
    bool ok = false;
    p.version = magic[1].toInt(&ok);
    if (!ok || p.version < 1) {
        p.error = QStringLiteral("unreadable trace version \"%1\"").arg(QString::fromLatin1(magic[1]));
        return p;
    }
    // Only newer versions are refused; any version from 1 up to kVersion is read.
    if (p.version > kVersion) {
        p.error = QStringLiteral("trace version %1 is newer than this program reads (%2)").arg(p.version).arg(kVersion);
        return p;
    }
    int i = 1;
    for (; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.trimmed().isEmpty()) {
            // The blank line is consumed here because break skips the loop's own increment. If
            // there is no blank line, every remaining line is treated as a header line and no
            // events are read.
            ++i;
            break;
        }
        const int colon = l.indexOf(':');
        if (colon < 0)
            continue; // a header line of a later version that we do not know
        // The split is at the first colon, so values that contain colons, such as clock times,
        // keep them.
        p.header.append({QString::fromUtf8(l.left(colon)).trimmed(), QString::fromUtf8(l.mid(colon + 1)).trimmed()});
    }
    for (; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.trimmed().isEmpty() || l.trimmed().startsWith('#'))
            continue;
        // The first three fields: time, kind, speed.
        const QByteArray trimmed = l.trimmed();
        int pos = 0;
        // Runs of spaces are skipped, so the padded time column written by prefix reads back.
        auto field = [&]() {
            while (pos < trimmed.size() && trimmed[pos] == ' ')
                ++pos;
            const int start = pos;
            while (pos < trimmed.size() && trimmed[pos] != ' ')
                ++pos;
            return trimmed.mid(start, pos - start);
        };
        Event e;
        // lines[0] is the file's first line, so index plus one gives the 1-based line number.
        e.line = i + 1;
        bool msOk = false, baudOk = false;
        e.ms = field().toLongLong(&msOk);
        e.kind = kindFromName(field());
        e.baud = field().toInt(&baudOk);
        // A line with an unknown kind is still an error when its time or speed is not a number.
        if (!msOk || !baudOk) {
            p.error = QStringLiteral("line %1 is not an event: %2").arg(e.line).arg(QString::fromUtf8(l.left(60)));
            return p;
        }
        if (e.kind == Kind::Unknown)
            continue; // an event of a later version: skipped, the rest still reads
        // pos + 1 skips the single space after the speed column.
        const QByteArray rest = pos < trimmed.size() ? trimmed.mid(pos + 1) : QByteArray();
        if (carriesBytes(e.kind)) {
            // Hex pairs up to the readable half, which starts with a quote.
            for (int k = 0; k < rest.size();) {
                if (rest[k] == ' ') {
                    ++k;
                    continue;
                }
                if (rest[k] == '"')
                    break;
                const int hi = hexDigit(rest[k]);
                const int lo = k + 1 < rest.size() ? hexDigit(rest[k + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    p.error = QStringLiteral("line %1: \"%2\" is not a hex byte")
                                  .arg(e.line)
                                  .arg(QString::fromLatin1(rest.mid(k, 2)));
                    return p;
                }
                // For example "3F" gives 3 * 16 + 15 = 63.
                e.bytes += static_cast<char>(hi * 16 + lo);
                k += 2;
            }
        } else {
            // Text kinds keep the rest of the line verbatim, including any quotes.
            e.text = QString::fromUtf8(rest);
        }
        p.events.append(e);
    }
    return p;
}

} // namespace trovik
