/*
 * Writes one trace file as traffic happens. open() truncates the file and writes a header, and
 * keeps the offset of its fixed-width logger line so setLogger() can later seek back and overwrite
 * that line in place. bytes() and event() format lines through SerialTrace and pass them to
 * append(), which holds them in memory until kFlushBytes gather or the single-shot timer calls
 * flush(). Transmitted chunks collect in m_tx and become one line when a non-Tx entry arrives, the
 * baud changes, CR LF ends them, or the file closes.
 */
#include "link/tracerecorder.h"

#include <QDir>
#include <QFileInfo>

namespace trovik {

namespace {
// The logger line is reserved at this width, so that it can be filled in
// place once the logger is known without moving what follows.
constexpr int kLoggerLineWidth = 120;
const char *const kUnknownLogger = "not identified";

// Example: a 30-byte header line loses its newline, its 29 characters are padded with blanks to
// 119, and the newline goes back on, giving exactly 120 bytes. A longer identity is cut, so the
// line never grows past the reserved width.
QByteArray paddedLoggerLine(const QString &identity)
{
    QByteArray line = SerialTrace::headerLine(QStringLiteral("logger"), identity);
    line.chop(1); // the line end goes after the padding
    line = line.left(kLoggerLineWidth - 1).leftJustified(kLoggerLineWidth - 1, ' ');
    return line + '\n';
}
} // namespace

TraceRecorder::TraceRecorder(QObject *parent) : QObject(parent)
{
    m_flushTimer.setParent(this); // goes with the recorder to another thread
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &TraceRecorder::flush);
}

TraceRecorder::~TraceRecorder()
{
    close();
}

bool TraceRecorder::open(const QString &path, const Header &header, QString *error)
{
    close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("Cannot write the trace %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_clock.start();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QByteArray head = QByteArray(SerialTrace::kMagic) + ' ' + QByteArray::number(SerialTrace::kVersion) + '\n';
    head += SerialTrace::headerLine(QStringLiteral("program"), header.program);
    head += SerialTrace::headerLine(QStringLiteral("started"), started.toString(Qt::ISODateWithMs));
    head += SerialTrace::headerLine(QStringLiteral("port"), header.port);
    if (!header.command.isEmpty())
        head += SerialTrace::headerLine(QStringLiteral("command"), header.command);
    for (const auto &kv : header.extra)
        head += SerialTrace::headerLine(kv.first, kv.second);
    // The offset is taken before the logger line is added, so it points at that line's first byte.
    // The header is the first thing written at file position 0, so this buffer offset is also the
    // file offset.
    m_loggerOffset = head.size();
    head += paddedLoggerLine(QLatin1String(kUnknownLogger));
    head += '\n';
    append(head);
    // Flushing here puts the header in the file even if the program stops before the timer fires.
    flush();
    return true;
}

void TraceRecorder::append(const QByteArray &line)
{
    m_buffer += line;
    // The timer starts only while idle, so it counts from the oldest unwritten line and later
    // appends do not push it back.
    if (m_buffer.size() >= kFlushBytes)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void TraceRecorder::endTx()
{
    if (m_tx.isEmpty())
        return;
    append(SerialTrace::bytesLine(m_txMs, SerialTrace::Kind::Tx, m_txBaud, m_tx));
    m_tx.clear();
}

void TraceRecorder::bytes(SerialTrace::Kind kind, int baud, const QByteArray &data)
{
    if (!m_file.isOpen() || data.isEmpty())
        return;
    // Any non-Tx entry first closes a pending command, so a reply never appears before the command
    // that caused it.
    if (kind != SerialTrace::Kind::Tx) {
        endTx();
        append(SerialTrace::bytesLine(now(), kind, baud, data));
        return;
    }
    // A Tx line carries one baud, so bytes still pending at the old speed are written before bytes
    // at the new one.
    if (!m_tx.isEmpty() && baud != m_txBaud)
        endTx();
    // The line takes the time and speed of its first chunk.
    if (m_tx.isEmpty()) {
        m_txMs = now();
        m_txBaud = baud;
    }
    m_tx += data;
    // A command ends at CR LF; a check character of 10 alone does not end it.
    if (m_tx.endsWith("\r\n"))
        endTx();
}

void TraceRecorder::event(SerialTrace::Kind kind, int baud, const QString &text)
{
    if (!m_file.isOpen())
        return;
    endTx();
    append(SerialTrace::textLine(now(), kind, baud, text));
    // Port events are where a support case usually turns: on disk at once.
    if (kind != SerialTrace::Kind::Note)
        flush();
}

void TraceRecorder::setLogger(const QString &identity)
{
    if (!m_file.isOpen() || m_loggerOffset < 0)
        return;
    // The flush makes pos() the real end of the file. The seek back to `end` keeps later writes
    // appending after the data rather than after the logger line.
    flush();
    const qint64 end = m_file.pos();
    if (m_file.seek(m_loggerOffset))
        m_file.write(paddedLoggerLine(identity));
    m_file.seek(end);
}

bool TraceRecorder::moveTo(const QString &path)
{
    if (!m_file.isOpen() || path == m_file.fileName())
        return false;
    flush();
    const QString old = m_file.fileName();
    m_file.close();
    // The rename is tried only when nothing exists at `path`, so no file is replaced. On failure
    // the old name is reopened for appending. If that reopen fails too, the file stays closed and
    // later bytes and events are ignored.
    const bool moved = !QFileInfo::exists(path) && QFile::rename(old, path);
    m_file.setFileName(moved ? path : old);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return moved;
}

void TraceRecorder::flush()
{
    // Stopping the timer here also cancels a pending timed flush whenever size or an event forces
    // an earlier one.
    m_flushTimer.stop();
    if (!m_file.isOpen() || m_buffer.isEmpty())
        return;
    m_file.write(m_buffer);
    m_buffer.clear();
}

void TraceRecorder::close()
{
    if (!m_file.isOpen())
        return;
    // A command not yet ended by CR LF is written before the file closes.
    endTx();
    flush();
    m_file.close();
}

} // namespace trovik
