#pragma once
#include "serialtrace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace trovik {

// Writes one serial trace file as the exchange happens. Lines are gathered in
// memory and handed to the system at every port event (open, close, speed
// change, error), when a quarter second has passed, and when a lot has
// gathered, so a program that is killed leaves a file that reads up to the
// moment it stopped; a download is not slowed by a write per chunk.
// Consecutive writes without a read between them form one "tx" line, which
// also ends at CR LF (one command per line).
class TraceRecorder : public QObject
{
    Q_OBJECT
public:
    struct Header {
        QString program;  // "Trovik GPS Control Center 4.2"
        QString port;     // what was opened
        QString command;  // the command line of a trovikctl run; empty in the window
        // Further "key: value" lines (input files of the command, ...).
        QList<QPair<QString, QString>> extra;
    };

    static constexpr qint64 kFlushBytes = 64 * 1024;
    static constexpr int kFlushMs = 250;

    explicit TraceRecorder(QObject *parent = nullptr);
    ~TraceRecorder() override;

    // Creates (replaces) the file and writes the header. False with `error`.
    bool open(const QString &path, const Header &header, QString *error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    void bytes(SerialTrace::Kind kind, int baud, const QByteArray &data);
    void event(SerialTrace::Kind kind, int baud, const QString &text);
    // The logger line of the header, rewritten in place once the logger has
    // said who it is.
    void setLogger(const QString &identity);
    // Moves the file (it stays open for writing). False leaves it where it was.
    bool moveTo(const QString &path);

    // Hands everything gathered to the system.
    void flush();
    void close();

private:
    qint64 now() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    void append(const QByteArray &line);
    void endTx();

    QFile m_file;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    QTimer m_flushTimer;
    qint64 m_loggerOffset = -1; // where the padded logger line starts
    QByteArray m_tx;
    qint64 m_txMs = 0;
    int m_txBaud = 0;
};

} // namespace trovik
