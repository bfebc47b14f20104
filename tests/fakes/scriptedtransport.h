#pragma once
#include "link/transport.h"

#include <QElapsedTimer>
#include <QList>

namespace trovik::test {

// A Transport that answers from a script: each command line written (the
// bytes up to CR LF) is matched against the expectations in order, and the
// matching reply arrives `delayMs` later through the event loop, never inside
// write(). Records every write with its time for pacing checks.
class ScriptedTransport : public Transport
{
    Q_OBJECT
public:
    struct Write {
        QByteArray bytes;
        qint64 atMs; // since construction
    };

    explicit ScriptedTransport(QObject *parent = nullptr);

    // When `line` (without CR LF) is written, reply after delayMs. A repeating
    // expectation stays; others are used once. Unmatched lines get no answer.
    void expect(const QByteArray &line, const QByteArray &reply, int delayMs = 0, bool repeat = false);
    // Bytes that arrive delayMs from now, unasked.
    void deliver(const QByteArray &bytes, int delayMs = 0);
    // Replies leave in pieces of `bytes` bytes, `intervalMs` apart (0 = whole).
    void setChunking(int bytes, int intervalMs) { m_chunk = bytes; m_chunkInterval = intervalMs; }
    // The next open fails with this text.
    void failOpen(const QString &error) { m_openError = error; }
    // The device goes away delayMs from now (cable pulled): nothing more
    // arrives, writes and opens fail, and lost() is emitted.
    void loseDevice(int delayMs = 0);

    QString portName() const override { return QStringLiteral("scripted"); }
    bool open() override;
    bool close() override;
    bool isOpen() const override { return m_open; }
    bool setLineSettings(const QString &settings) override;
    QString lineSettings() const override { return m_settings; }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    const QList<Write> &writes() const { return m_writes; }
    QByteArray written() const;          // all bytes written, concatenated
    QList<QByteArray> lines() const { return m_lines; } // command lines seen
    QStringList settingsHistory() const { return m_settingsHistory; }

private:
    struct Expectation {
        QByteArray line;
        QByteArray reply;
        int delayMs;
        bool repeat;
    };
    void arrive(const QByteArray &bytes);

    QElapsedTimer m_clock;
    QList<Expectation> m_expect;
    QList<Write> m_writes;
    QList<QByteArray> m_lines;
    QByteArray m_pending; // partial line
    QByteArray m_in;
    QString m_settings = QStringLiteral("9600,N,8,1");
    QStringList m_settingsHistory;
    QString m_openError;
    bool m_open = false;
    bool m_gone = false;
    int m_chunk = 0;
    int m_chunkInterval = 0;
};

} // namespace trovik::test
