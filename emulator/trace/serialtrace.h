#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

namespace trovik {

// The text format of a recorded serial exchange ("*.trace"). The program
// writes it while it talks to a logger; the virtual logger replays it and
// `trovikctl trace show` prints it. README.md documents the format; what is
// written here must stay readable by every later version.
//
//   trovik-trace 1                       first line: format and its version
//   program: Trovik GPS Control Center 4.2 (trovikctl)
//   started: 2026-12-13T09:16:48.123Z     header lines "key: value" up to
//   port: /dev/ttyUSB0                    the first empty line
//   logger: serial 4711, hardware 5.0, software 6.2, name "Trovik Demo"
//
//         0 open 9600 9600,N,8,1          then one event per line:
//         3 tx 9600 3F 0D 0A "?\r\n"      ms since start, kind, line speed,
//        21 rx 9600 54 52 ... "TR..."     and the bytes (hex, then readable)
//                                         or a text
struct SerialTrace {
    static constexpr int kVersion = 1;
    static constexpr const char *kMagic = "trovik-trace";

    enum class Kind {
        Open,       // text: line settings
        OpenFailed, // text: why
        Close,      // text: the close error, if any
        Speed,      // text: new line settings; baud is the new speed
        Error,      // text: what went wrong (the port went away, a write failed)
        Tx,         // bytes the program wrote
        Rx,         // bytes the program read
        Drop,       // bytes that arrived and were thrown away unread (stale input)
        Note,       // text: what the program was doing
        Outcome,    // text: how the command ended ("exit 0", "file 3 <sha256> <size>")
        Unknown
    };

    struct Event {
        qint64 ms = 0;
        Kind kind = Kind::Unknown;
        int baud = 0;
        QByteArray bytes; // Tx, Rx, Drop
        QString text;     // every other kind
        int line = 0;     // 1-based line of the file
    };

    struct Parsed {
        int version = 0;
        QList<QPair<QString, QString>> header;
        QVector<Event> events;
        // Empty when the file reads as a trace; otherwise the reason.
        QString error;
        // The last line had no line end: the writer stopped in the middle (a
        // crash, a full disk). Everything before it is read.
        bool cut = false;
        QString headerValue(const QString &key) const;
    };

    static const char *kindName(Kind kind);
    static Kind kindFromName(const QByteArray &name);
    static bool carriesBytes(Kind kind) { return kind == Kind::Tx || kind == Kind::Rx || kind == Kind::Drop; }

    // One event as its line, with the line end.
    static QByteArray bytesLine(qint64 ms, Kind kind, int baud, const QByteArray &bytes);
    static QByteArray textLine(qint64 ms, Kind kind, int baud, const QString &text);
    // A header line "key: value" (line breaks in the value folded to spaces).
    static QByteArray headerLine(const QString &key, const QString &value);
    // Bytes as the readable half of a line: C escapes inside double quotes.
    static QByteArray readable(const QByteArray &bytes);
    // The same for at most `maxBytes` of them, "..." inside the quotes when
    // there were more: for messages.
    static QString preview(const QByteArray &bytes, int maxBytes);

    static Parsed parse(const QByteArray &text);
};

} // namespace trovik
