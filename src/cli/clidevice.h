#pragma once
#include "cli/clilogger.h"
#include "operations/prompts.h"
#include "operations/headlesssession.h"
#include "operations/shell.h"

#include <QHash>
#include <QStringList>

#include <functional>

#include <memory>

namespace trovikctl {

// Messages go to the terminal; questions are answered by --yes or on stdin.
class CliPrompts : public trovik::Prompts
{
public:
    bool assumeYes = false;
    QStringList errors;   // error and warning boxes, in order
    QStringList messages; // the other boxes
    // The file a save dialog would return; none: the dialog is cancelled.
    std::function<FileChoice(const FileRequest &)> saveAnswer;

    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    FileChoice openFile(const FileRequest &) override { return {}; }
    FileChoice saveFile(const FileRequest &request) override
    {
        return saveAnswer ? saveAnswer(request) : FileChoice();
    }
};

// The terminal's reactions around the handlers: the command running them
// sets what it shows or does; nothing else is shown.
class CliShell : public trovik::Shell
{
public:
    // Read Settings at the end of a connect; none: the settings stay unread.
    std::function<void()> onReadSettings;
    // A download's progress; none: not shown.
    std::function<void(const trovik::ReadDataProgress &)> onReadDataProgress;

    void readSettings() override
    {
        if (onReadSettings)
            onReadSettings();
    }
    void readDataProgress(const trovik::ReadDataProgress &progress) override
    {
        if (onReadDataProgress)
            onReadDataProgress(progress);
    }
    QString againAfterPortLost() const override
    {
        return againAfterPortLostText();
    }
};

// The main window's state without a window, on the port of the global options,
// for running the same handlers the buttons run.
class CliDevice
{
    CliPrompts m_prompts;
    CliShell m_shell;
    trovik::HeadlessSession m_session;

public:
    CliDevice();
    ~CliDevice();

    // Connects as "Connect" does. False with one line in `error`.
    bool connect(QString *error);
    void disconnect();

    CliPrompts &prompts = m_prompts;
    CliShell &shell = m_shell;
    trovik::AppContext &ctx = m_session.ctx;
    trovik::ControlModel &main = m_session.main;
    trovik::DeviceQueries &queries() { return *m_session.queries; }
};

} // namespace trovikctl
