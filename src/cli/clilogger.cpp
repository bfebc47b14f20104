/*
 * Wraps a LoggerSession for the command line. The constructor makes the application folder, loads
 * Setup, opens the event log and gives the session a transport factory for the port of the global
 * options. connect and writeSettings sort notices into errors and other messages, log what the
 * window logs and update shown. disconnect logs a lost port before ending the session. Free
 * helpers fold notice texts into one line per paragraph and ask yes/no questions on the terminal.
 */
#include "cli/clilogger.h"

#include "cli/clilink.h"
#include "cli/command.h"
#include "demo/transportfactory.h"
#include "files/appfolder.h"
#include "files/centersettings.h"
#include "link/transport.h"
#include "operations/programpace.h"
#include "operations/serialtracing.h"
#include "operations/writesettings.h"

#include <QTextStream>

#include <cstdio>

namespace trovikctl {

using namespace trovik;

namespace {

// Warnings count as errors, so they reach the error lists.
bool isError(const Notice &notice)
{
    return notice.icon == Prompts::Icon::Error || notice.icon == Prompts::Icon::Warning;
}

} // namespace

CliLogger::CliLogger() : m_appFolder(appFolderPath())
{
    // A fresh account has no application folder yet: made here as by the
    // window, so the log and the stored pages are kept from the first command.
    QString why;
    if (!ensureAppFolder(m_appFolder, &why))
        for (const QString &line : messageLines({appFolderFailedText(m_appFolder, why)}).split(QLatin1Char('\n')))
            QTextStream(stderr) << "trovikctl: " << line << "\n";
    // The same pacing and options as the window.
    m_prefs.load_setup(m_appFolder);
    // The enable check is a lambda, so Setup's logfile flag is read at each write rather than
    // once.
    m_log = std::make_unique<EventLog>(m_appFolder, [this] { return m_prefs.logfileEnabled(); });

    LoggerSession::Options options;
    options.txLatency = m_prefs.txLatencyText();
    options.pace = programPace();
    // The lambda captures the raw pointer, so the session's log calls rely on m_log still
    // existing.
    const EventLog *log = m_log.get();
    options.log = [log](const QString &line) { log->write_log(line); };
    QString ignored; // connect() reports a missing port
    const QString entry = portEntry(&ignored);
    m_session = std::make_unique<LoggerSession>(
        [entry]() -> std::unique_ptr<Transport> {
            if (entry.isEmpty())
                return nullptr;
            return traced(TransportFactory::create(entry));
        },
        options);
}

CliLogger::~CliLogger()
{
    disconnect();
}

bool CliLogger::connect(QString *error)
{
    // Cleared so notices from an earlier connect are not reported again.
    m_warnings.clear();
    m_messages.clear();
    if (portEntry(error).isEmpty())
        return false;
    m_connection = m_session->connectLogger();
    const QList<Notice> notices = connectNotices(m_connection, CenterSettings::load(m_appFolder).updateUrl);
    QStringList messages;
    QStringList errors;
    for (const Notice &notice : notices)
        (isError(notice) ? errors : messages) << notice.text;
    if (m_connection.ok()) {
        const Identity &id = m_connection.identity;
        log(QStringLiteral("Connected Device HW: ") + id.hardware.text());
        log(QStringLiteral("Connected Device SW: ") + id.software.text());
        log(QStringLiteral("Connected Device Serial: ") + QString::number(id.serial));
        shown.apply(m_connection.status);
        m_connected = true;
    }
    // The port may go away during the connect, also at its very end.
    if (m_session->portLost()) {
        // When connected, disconnect logs the loss followed by "Disconnected"; otherwise only the
        // loss is logged.
        errors << portLostNotice(m_session->lostReason(), QString(), againAfterPortLostText()).text;
        if (m_connected)
            disconnect(); // logs the loss
        else
            log(QStringLiteral("Connection lost: ") + m_session->lostReason());
    }
    m_warnings = errors;
    m_messages = messages;
    // The failure text puts messages before errors, one line per paragraph.
    if (!m_connected) {
        *error = messageLines(messages + errors);
        return false;
    }
    if (SerialTracing *t = cliTracing())
        t->identified(m_connection.image);
    return true;
}

void CliLogger::disconnect()
{
    if (!m_connected)
        return;
    m_connected = false;
    // A port that went away during the command is logged as the window logs it.
    if (m_session->portLost())
        log(QStringLiteral("Connection lost: ") + m_session->lostReason());
    log(QStringLiteral("Disconnected"));
    m_session->disconnectLogger();
}

WriteSettingsOutcome CliLogger::writeSettings(const WriteSettingsRequest &asked, bool successShown,
                                              QStringList *errors, QStringList *messages)
{
    const QString software = m_connection.identity.software.text();
    WriteSettingsRequest request = asked;
    // Only block A's identity lines are logged; the second block is ignored.
    request.encoded = [this](const SettingsImage::Block &a, const SettingsImage::Block &) {
        for (const QString &line : writeIdentityLines(a))
            log(line);
    };
    // A refused send becomes an error notice; every other event is logged with the software
    // version.
    request.events = [&](const SettingsWriteEvent &e) {
        if (e.kind == SettingsWriteEvent::Kind::SendRefused)
            *errors << sendRefusedNotice().text;
        else
            log(writeEventLine(e, software));
    };
    const WriteSettingsOutcome w = m_session->writeSettings(request);
    // A write that was never sent reports the no-answer notice instead of a result.
    if (w.sent) {
        for (const QString &line : writtenBlockLines(w.writtenA, w.writtenB))
            log(line);
        const WriteResultTexts texts = writeResultTexts(w.result.outcome);
        // A success notice is added only when the caller asks for it; Batch Mode passes false.
        if (!w.ok())
            *errors << texts.notice.text;
        else if (successShown)
            *messages << texts.notice.text;
        log(texts.logLine);
    } else {
        *errors << writeNoAnswerNotice().text;
    }
    // The status is read back after every outcome, sent or not.
    shown.apply(m_session->readStatus());
    return w;
}

QString CliLogger::portLostLines(const QString &outcome) const
{
    // Empty when the port is still there.
    if (!m_session->portLost())
        return QString();
    return messageLines({portLostNotice(m_session->lostReason(), outcome, againAfterPortLostText()).text});
}

QString againAfterPortLostText()
{
    return QStringLiteral("Check the cable, then run the command again.");
}

QString messageLines(const QStringList &texts)
{
    QStringList lines;
    for (QString text : texts) {
        // Example: "A\r\nB\n\nC" gives the lines "A B" and "C"; blank paragraphs are dropped.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (const QString &paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
            const QString line = QString(paragraph).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
            if (!line.isEmpty())
                lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

bool askOnTerminal(const Notice &question, bool assumeYes)
{
    // --yes answers without reading stdin.
    if (assumeYes)
        return true;
    QTextStream err(stderr);
    err << QString(question.text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << " [y/N] " << Qt::flush;
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    // Only "y" or "yes", in any case and with spaces trimmed, mean yes. An empty line or end of
    // input means no.
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace trovikctl
