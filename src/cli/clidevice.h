#pragma once
#include "common/controlmodel.h"
#include "common/prompts.h"
#include "ui/controller/appcontext.h"

#include <QStringList>

#include <memory>

namespace trovik {
class DeviceLink;
class DeviceQueries;
class EventLog;
class Preferences;
class SettingsModel;
} // namespace trovik

namespace trovikctl {

// Messages go to the terminal; questions are answered by --yes or on stdin.
class CliPrompts : public trovik::Prompts
{
public:
    bool assumeYes = false;
    QStringList errors;   // error and warning boxes, in order
    QStringList messages; // the other boxes

    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    FileChoice openFile(const FileRequest &) override { return {}; }
    FileChoice saveFile(const FileRequest &) override { return {}; }
};

// The main window's state without a window, on the port of the global options,
// for running the same handlers the buttons run.
class CliDevice
{
public:
    CliDevice();
    ~CliDevice();

    // Connects as "Connect" does. False with one line in `error`.
    bool connect(QString *error);
    void disconnect();

    trovik::AppContext ctx;
    CliPrompts prompts;
    trovik::ControlModel main{QStringLiteral("hauptform")};
    std::unique_ptr<trovik::Preferences> prefs;
    std::unique_ptr<trovik::SettingsModel> settings;
    std::unique_ptr<trovik::DeviceLink> link;
    std::unique_ptr<trovik::DeviceQueries> queries;
    std::unique_ptr<trovik::EventLog> log;
};

// One line: every message text joined, line breaks folded.
QString oneLine(const QStringList &texts);

} // namespace trovikctl
