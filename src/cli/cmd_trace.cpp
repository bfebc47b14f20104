// trovikctl trace show: a recorded serial exchange in words: each command
// with the size and time of its reply, pauses, speed changes, port events and
// how the recording ended.
#include "cli/command.h"
#include "cli/commandline.h"

#include "serialtrace.h"

#include <QFile>
#include <QTextStream>

using namespace trovik;
using Kind = SerialTrace::Kind;

namespace {

// A pause this long without traffic gets a line of its own.
constexpr qint64 kGapMs = 1000;
// Prints a recorded serial trace in words. runShow parses the file with SerialTrace::parse, prints
// the header without its "input" entry, then passes each event in order to a Printer and finally
// calls finish. Printer collects transmitted bytes into one command and the received or dropped
// bytes after them into its reply. endCommand turns each such pair into one line. Any other event
// first flushes the pending exchange and then gets a line of its own. A silence of at least kGapMs
// gets its own line, and finish prints how many exchanges there were and how the recording ended.
constexpr int kPreview = 40;

QString seconds(qint64 ms)
{
    // Milliseconds as seconds with three decimals, right-justified to 9 characters; for example,
    // 1234 ms gives "    1.234 s".
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3).rightJustified(9) + QStringLiteral(" s");
}

QString preview(const QByteArray &bytes)
{
    return SerialTrace::preview(bytes, kPreview);
}

class Printer
{
public:
    explicit Printer(QTextStream &out) : m_out(out) {}

    // Tx, Rx and Drop events only update the pending exchange; every other kind prints at once.
    void event(const SerialTrace::Event &e)
    {
        if (e.kind == Kind::Tx) {
            // A new command after a reply, or after a line ended with CR LF
            // that got none.
            if (!m_inCommand || m_command.endsWith("\r\n")) {
                // The previous exchange is printed first, and any gap is measured from the last
                // traffic, before the new command's time and speed are taken.
                endCommand();
                gap(e.ms);
                m_commandMs = e.ms;
                m_commandBaud = e.baud;
                m_inCommand = true;
            }
            // A command sent in several pieces grows here until a reply comes or the collected
            // text ends with CR LF.
            m_command += e.bytes;
            m_lastMs = e.ms;
            return;
        }
        if (e.kind == Kind::Rx || e.kind == Kind::Drop) {
            // A reply with no command or reply pending is unsolicited, so a gap before it is
            // reported too.
            if (m_command.isEmpty() && m_replyBytes == 0 && !m_inCommand)
                gap(e.ms);
            // Clearing this makes the next Tx start a new command.
            m_inCommand = false;
            m_replyBytes += e.bytes.size();
            m_dropped += e.kind == Kind::Drop ? e.bytes.size() : 0;
            // At most kPreview + 1 bytes of the reply are kept; for example, with 30 bytes kept,
            // 20 new ones add only 11, giving 41, and after that nothing more is added.
            m_reply += e.bytes.left(kPreview + 1 - m_reply.size());
            m_replyEndMs = m_lastMs = e.ms;
            return;
        }
        // The pending exchange is printed first, so this event's line comes after it.
        endCommand();
        QString what;
        switch (e.kind) {
        case Kind::Open: what = QStringLiteral("port opened at ") + e.text; break;
        case Kind::OpenFailed: what = QStringLiteral("port did not open: ") + e.text; break;
        case Kind::Close: what = e.text.isEmpty() ? QStringLiteral("port closed") : QStringLiteral("port closed with an error: ") + e.text; break;
        case Kind::Speed: what = QStringLiteral("line speed changed to ") + e.text; break;
        case Kind::Error: what = QStringLiteral("ERROR: ") + e.text; break;
        case Kind::Note: what = e.text; break;
        case Kind::Outcome: what = QStringLiteral("outcome: ") + e.text; break;
        // Other kinds print nothing, although the pending exchange has already been flushed.
        default: return;
        }
        m_out << seconds(e.ms) << "  " << what << "\n";
        m_lastMs = e.ms;
        // The last printed event is remembered so that finish can say how the recording ended.
        m_last = e;
    }

    void endCommand()
    {
        // With nothing collected, no line is printed and the exchange count does not change.
        if (m_command.isEmpty() && m_replyBytes == 0)
            return;
        QString line = seconds(m_commandMs) + QStringLiteral("  ") + QString::number(m_commandBaud).rightJustified(6) +
                       QStringLiteral("  ");
        if (!m_command.isEmpty())
            line += QStringLiteral("sent ") + preview(m_command) + QStringLiteral("  ");
        if (m_replyBytes == 0) {
            line += QStringLiteral("-> no reply");
        } else {
            line += QStringLiteral("-> %1 byte%2").arg(m_replyBytes).arg(m_replyBytes == 1 ? "" : "s");
            if (!m_command.isEmpty())
                line += QStringLiteral(" in %1 ms").arg(m_replyEndMs - m_commandMs);
            if (m_dropped > 0)
                line += QStringLiteral(" (%1 thrown away unread)").arg(m_dropped);
            line += QStringLiteral(": ") + preview(m_reply);
        }
        m_out << line << "\n";
        ++m_commands;
        m_last = SerialTrace::Event();
        // The marker is an Rx or Tx kind, which finish treats as ending with the port still open.
        m_last.kind = m_command.isEmpty() ? Kind::Rx : Kind::Tx;
        m_command.clear();
        m_reply.clear();
        m_replyBytes = 0;
        m_dropped = 0;
        m_inCommand = false;
    }

    void finish(const SerialTrace::Parsed &p)
    {
        endCommand();
        m_out << "\n" << m_commands << " exchanges. ";
        // A cut recording takes precedence over whatever the last event was.
        if (p.cut)
            m_out << "The recording stops in the middle of a line at " << seconds(m_lastMs).trimmed()
                  << ": the program was stopped or the disk was full.\n";
        else if (m_last.kind == Kind::Outcome || m_last.kind == Kind::Close)
            m_out << "Ended at " << seconds(m_lastMs).trimmed() << " with the port closed.\n";
        else if (m_last.kind == Kind::Error)
            m_out << "Ended at " << seconds(m_lastMs).trimmed() << " with an error: " << m_last.text << "\n";
        else
            m_out << "Ended at " << seconds(m_lastMs).trimmed()
                  << " with the port still open: the program stopped while talking to the logger.\n";
    }

private:
    void gap(qint64 ms)
    {
        // m_lastMs is -1 until the first event, so no gap line can appear before it; for example,
        // last traffic at 2000 ms and an event at 3500 ms gives "(1.5 s without traffic)".
        if (m_lastMs >= 0 && ms - m_lastMs >= kGapMs)
            m_out << QStringLiteral("%1  (%2 s without traffic)\n")
                         .arg(seconds(m_lastMs))
                         .arg(QString::number(static_cast<double>(ms - m_lastMs) / 1000.0, 'f', 1));
    }

    QTextStream &m_out;
    // Bytes of the pending command; they are cleared by endCommand.
    QByteArray m_command;
    QByteArray m_reply;
    qint64 m_commandMs = 0;
    int m_commandBaud = 0;
    qint64 m_replyEndMs = 0;
    // Time of the latest event of any kind, or -1 before the first one.
    qint64 m_lastMs = -1;
    int m_replyBytes = 0;
    int m_dropped = 0;
    int m_commands = 0;
    bool m_inCommand = false;
    // Either the last printed event, or the Rx/Tx marker set by endCommand.
    SerialTrace::Event m_last;
};

int runShow(const QStringList &args)
{
    trovikctl::CommandLine p(args, QStringLiteral("Shows a recorded serial exchange (*.trace) in words: commands, "
                                                  "reply sizes and times, pauses, speed changes, port events and "
                                                  "where the recording ended."));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("The trace to show."));
    if (const auto done = p.parse())
        return *done;
    const QString path = p.positional(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return trovikctl::fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const SerialTrace::Parsed trace = SerialTrace::parse(file.readAll());
    // A parse error ends the run before anything is printed.
    if (!trace.error.isEmpty())
        return trovikctl::fail(QStringLiteral("%1: %2").arg(path, trace.error));

    QTextStream out(stdout);
    out << "Serial trace (format " << trace.version << ")\n";
    for (const auto &kv : trace.header)
        if (kv.first != QLatin1String("input"))
            out << "  " << kv.first << ": " << kv.second << "\n";
    out << "\n";
    Printer printer(out);
    for (const SerialTrace::Event &e : trace.events)
        printer.event(e);
    printer.finish(trace);
    return 0;
}

int runTrace(const QStringList &args)
{
    // "show" is the only sub-action.
    return trovikctl::runAction(
        args,
        QStringLiteral("Recorded serial exchanges (*.trace), made with \"Record the serial exchange (for support)\" "
                       "in Setup Center or with trovikctl --trace FILE COMMAND."),
        {{"show", "show FILE", "the exchange in words", &runShow}});
}

// Registered at static initialisation with its name, summary and handler.
trovikctl::Registration reg({"trace", "show a recorded serial exchange (trace show FILE)", &runTrace});

} // namespace
