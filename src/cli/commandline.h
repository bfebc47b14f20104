#pragma once
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "track/datachecks.h"

#include <array>

#include <functional>
#include <optional>
#include <vector>

namespace trovik {
struct ExportOptions;
}

namespace trovikctl {

// The command line of one subcommand: its options and arguments, its help
// and its usage errors, the same for every command. Typical use:
//
//   CommandLine cl(args, QStringLiteral("What the command does."));
//   cl.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
//   cl.addPositional(QStringLiteral("FILE"), QStringLiteral("The file to read."));
//   if (const auto done = cl.parse())
//       return *done; // --help shown, or a usage error reported
//
// The global options may also follow the command (trovikctl info --demo).
class CommandLine
{
public:
    // `args` as the command gets them: args[0] names the command
    // ("trovikctl download", "trovikctl settings write").
    CommandLine(const QStringList &args, const QString &description);

    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    // A positional argument. Every required one must be given; optional ones
    // come after them and show in brackets.
    void addPositional(const QString &name, const QString &description, bool optional = false);

    // The command talks to a logger: without --port PATH or --demo its
    // command line is incomplete.
    void requirePort() { m_needsPort = true; }

    // Reads the arguments. An exit status when the command ends here: 0 after
    // --help, 2 after a usage error (one line on standard error). Empty: go on.
    std::optional<int> parse();
    // Reads the arguments without a word on any output; false when they do
    // not parse. For a look at what a command line names before it runs.
    bool parseQuietly() { return m_parser.parse(m_args); }

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    QStringList positionals() const { return m_parser.positionalArguments(); }
    QString positional(int index) const { return positionals().value(index); }

    // "trovikctl download", as the usage line and the error lines name it.
    QString commandText() const { return m_command; }
    // Every --port PATH given after the command, in order (a command that
    // serves several loggers takes more than one).
    QStringList ports() const { return m_parser.values(m_port); }
    QString usageLine() const;
    QString helpText() const;

    // "Usage: trovikctl [--port PATH | --demo] " + rest.
    static QString usage(const QString &rest);
    // `text` wrapped to the terminal's usual width, paragraphs kept.
    static QString wrapped(const QString &text, int width = 79);
    // What a usage error adds: where to read more about the command.
    QString helpHint() const;

private:
    QStringList m_args;
    QString m_command;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_port;
    QCommandLineOption m_demo;
    QStringList m_required;
    QStringList m_optional;
    bool m_needsPort = false;
};

// A command made of actions ("settings read", "settings show"): each action
// parses its own command line; the command alone explains the actions.
struct Action {
    const char *name;
    const char *synopsis; // "write FILE [--keep-specifics]"
    const char *summary;
    std::function<int(const QStringList &args)> run;
};
int runAction(const QStringList &args, const QString &description, const std::vector<Action> &actions);

// The export formats for a help text: "csv (CSV for Data Viewer), txt (...), ...".
QString exportFormatList();
// How a file name's ending chooses the export format, for a help text.
QString exportFormatByEnding();

// The export options on a command line: --date, --separator,
// --positions-only, --temp-corr, --timezone. Each one not given leaves the
// value it is laid over (the defaults, or the preferences) as it is.
struct ExportOptionFlags {
    std::optional<bool> dateYmd;
    std::optional<bool> semicolon;
    bool positionsOnly = false;
    QString temperatureCorrection; // the text given, a number; empty: not given
    std::optional<int> timezoneHours;

    // Laid over `options`; `number` reads the temperature text.
    void applyTo(trovik::ExportOptions &options, double (*number)(const QString &)) const;
};
// Reads them; a wrong value is a usage error, and its exit status is returned.
std::optional<int> readExportOptions(const CommandLine &p, ExportOptionFlags &flags);

// The data check options: --checks, --no-checks and a limit per rule that has
// one (--check-min-satellites N, --check-max-hdop X, --check-max-speed X). A
// limit given turns its rule on.
struct CheckOptionFlags {
    std::optional<bool> all; // --checks: every rule on; --no-checks: every rule off
    std::array<std::optional<double>, trovik::kCheckRuleCount> limits;

    // Laid over `settings` (the defaults, or the preferences).
    void applyTo(trovik::DataCheckSettings &settings) const;
};
// The options for a command's description; `base` says where the rules not
// named come from ("as Setup sets them").
QList<QCommandLineOption> checkOptions(const QString &base);
// Reads them; a wrong value or --no-checks with a limit is a usage error.
std::optional<int> readCheckOptions(const CommandLine &p, CheckOptionFlags &flags);

} // namespace trovikctl
