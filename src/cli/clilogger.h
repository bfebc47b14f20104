#pragma once
#include "device/loggersession.h"
#include "files/eventlog.h"
#include "operations/preferences.h"
#include "operations/sessiontexts.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace trovikctl {

// The logger on the port of the global options, as one typed session: the
// application folder, its preferences and event log as the window keeps
// them, and what the window would show of the logger as values.
class CliLogger
{
public:
    CliLogger();
    ~CliLogger();
    CliLogger(const CliLogger &) = delete;
    CliLogger &operator=(const CliLogger &) = delete;

    // Connects as "Connect" does. False with the lines to print in `error`.
    bool connect(QString *error);
    void disconnect();

    trovik::LoggerSession &session() { return *m_session; }
    const trovik::ConnectOutcome &connection() const { return m_connection; }
    const trovik::Preferences &preferences() const { return m_prefs; }
    const QString &appFolder() const { return m_appFolder; }
    void log(const QString &line) const { m_log->write_log(line); }

    // The last connect's warnings (error boxes in the window) and its other
    // messages, each in order; also when it failed.
    const QStringList &warnings() const { return m_warnings; }
    const QStringList &messages() const { return m_messages; }
    // What the main window shows of the logger's status, kept up to date by
    // the operations that read it again.
    trovik::StatusShown shown;

    // "Write Settings" on the session: the log lines as the write goes and
    // the status read after it. The messages come in `errors` (error boxes in
    // the window) and `messages`, in order; a batch run leaves out the success
    // message (`successShown`).
    trovik::WriteSettingsOutcome writeSettings(const trovik::WriteSettingsRequest &request, bool successShown,
                                               QStringList *errors, QStringList *messages);

    // After an exchange: the lines that say the port went away, with what the
    // operation kept; empty while the port is there.
    QString portLostLines(const QString &outcome = {}) const;

private:
    QString m_appFolder;
    trovik::Preferences m_prefs;
    std::unique_ptr<trovik::EventLog> m_log;
    std::unique_ptr<trovik::LoggerSession> m_session;
    trovik::ConnectOutcome m_connection;
    QStringList m_warnings;
    QStringList m_messages;
    bool m_connected = false;
};

// What the user does when the port went away.
QString againAfterPortLostText();

// The messages as lines: each message, and each paragraph of one, on a
// line of its own; line breaks inside a paragraph are folded.
QString messageLines(const QStringList &texts);

// A question on the terminal, answered on standard input (" [y/N] "); yes
// without asking when `assumeYes`.
bool askOnTerminal(const trovik::Notice &question, bool assumeYes);

} // namespace trovikctl
