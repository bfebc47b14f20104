/*
 * Builds each subcommand's command line on QCommandLineParser and reports its errors in one shared
 * form. The constructor adds the shared help, --port and --demo options and records the command
 * name for error lines. addPositional keeps the required and optional names that parse() counts,
 * and parse() stores --port and --demo in the global options. runAction chooses an action by the
 * second argument and passes it arguments renamed to "trovikctl settings write", so the action
 * builds its own CommandLine. The export and data check readers fill flag structs holding only
 * what was given, which applyTo later lays over defaults or preferences.
 */
#include "cli/commandline.h"

#include "cli/command.h"
#include "retrieval/exportformats.h"
#include "retrieval/exportoptions.h"

#include <QTextStream>

#include <cstdio>

namespace trovikctl {

namespace {

// The prefix stripped from args[0] to get the command's own name.
const QString kTool = QStringLiteral("trovikctl");

// Qt's error text may run over lines and end in a period; this makes it one line with no final
// period, so the help hint can follow it directly.
QString oneLineOf(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.simplified();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

CommandLine::CommandLine(const QStringList &args, const QString &description)
    : m_args(args),
      m_command(args.value(0)),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")),
      m_port(QStringLiteral("port"), QStringLiteral("Serial device of the logger."), QStringLiteral("PATH")),
      m_demo(QStringLiteral("demo"), QStringLiteral("Use the built-in virtual logger."))
{
    // Only an args[0] beginning with "trovikctl " renames the current command: "trovikctl track"
    // gives "track".
    if (m_command.startsWith(kTool + QLatin1Char(' ')))
        setCurrentCommand(m_command.mid(kTool.size() + 1));
    m_parser.setApplicationDescription(wrapped(description));
    // The help option without Qt's --help-all; the global options also work
    // after the command, but their place in the help is the usage line.
    m_parser.addOption(m_help);
    // Hidden because the usage line already shows "[--port PATH | --demo]".
    m_port.setFlags(QCommandLineOption::HiddenFromHelp);
    m_demo.setFlags(QCommandLineOption::HiddenFromHelp);
    m_parser.addOption(m_port);
    m_parser.addOption(m_demo);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption> &options)
{
    m_parser.addOptions(options);
}

void CommandLine::addPositional(const QString &name, const QString &description, bool optional)
{
    // An optional name shows in brackets in Qt's help; the order of calls is the order of the
    // arguments.
    const QString syntax = optional ? QLatin1Char('[') + name + QLatin1Char(']') : name;
    m_parser.addPositionalArgument(name, description, syntax);
    (optional ? m_optional : m_required) << name;
}

QString CommandLine::helpHint() const
{
    return QStringLiteral(" (see \"%1 --help\")").arg(m_command);
}

std::optional<int> CommandLine::parse()
{
    // Qt's parse fails on an unknown option or a missing option value; the result is one line plus
    // the hint, exit status 2.
    if (!m_parser.parse(m_args))
        return usageError(oneLineOf(m_parser.errorText()) + helpHint());
    // --help is answered before the positional and port checks, so "track --help" works without
    // FILE.
    if (m_parser.isSet(m_help)) {
        QTextStream(stdout) << helpText();
        return ExitOk;
    }
    // A --port or --demo given after the command is stored in the same global options as one given
    // before it, and overwrites it.
    if (m_parser.isSet(m_port))
        globalOptions().port = m_parser.value(m_port);
    if (m_parser.isSet(m_demo))
        globalOptions().demo = true;
    const QStringList given = m_parser.positionalArguments();
    // With FILE and OUT required and one argument given, mid(1) yields "missing OUT".
    if (given.size() < m_required.size())
        return usageError(QStringLiteral("missing ") + m_required.mid(given.size()).join(QStringLiteral(" and "))
                          + helpHint());
    // Names the first argument past all required and optional ones.
    if (given.size() > m_required.size() + m_optional.size())
        return usageError(QStringLiteral("unexpected argument \"%1\"")
                              .arg(given.at(m_required.size() + m_optional.size()))
                          + helpHint());
    // This conflict is checked for every command, and the missing port only for commands that
    // called requirePort().
    if (globalOptions().demo && !globalOptions().port.isEmpty())
        return usageError(QStringLiteral("--demo and --port name two loggers: give one of them."));
    if (m_needsPort && !globalOptions().demo && globalOptions().port.isEmpty())
        return usageError(QStringLiteral("No port given: use --port PATH or --demo."));
    return std::nullopt;
}

QString CommandLine::usage(const QString &rest)
{
    return QStringLiteral("Usage: trovikctl [--port PATH | --demo] ") + rest;
}

QString CommandLine::usageLine() const
{
    // Strips "trovikctl " and appends the positionals: "track [options] FILE", with optional names
    // in brackets.
    QString rest = m_command.startsWith(kTool + QLatin1Char(' ')) ? m_command.mid(kTool.size() + 1) : m_command;
    rest += QStringLiteral(" [options]");
    for (const QString &name : m_required)
        rest += QLatin1Char(' ') + name;
    for (const QString &name : m_optional)
        rest += QStringLiteral(" [") + name + QLatin1Char(']');
    return usage(rest);
}

QString CommandLine::helpText() const
{
    // Qt's text begins with a usage line naming the executable's path; ours
    // names the command and sets the description apart.
    const QString qtHelp = m_parser.helpText();
    // Qt's first line is dropped; if its text has no newline, only our usage line is left.
    const qsizetype lineEnd = qtHelp.indexOf(QLatin1Char('\n'));
    return usageLine() + QStringLiteral("\n\n") + (lineEnd < 0 ? QString() : qtHelp.mid(lineEnd + 1));
}

QString CommandLine::wrapped(const QString &text, int width)
{
    // Greedy wrapping: words are split on single spaces and empty words dropped; each newline
    // starts a new paragraph, and an empty paragraph stays an empty line.
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A line is broken before a word that would pass `width`, e.g. width 10 with "aaa bbb
            // ccc" gives "aaa bbb" then "ccc". The isEmpty test puts a word longer than `width` on
            // a line of its own, not after an empty line.
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

int runAction(const QStringList &args, const QString &description, const std::vector<Action> &actions)
{
    const QString command = args.value(0);
    const QString action = args.value(1);
    QStringList names;
    for (const Action &a : actions)
        names << QLatin1String(a.name);
    const QString hint = QStringLiteral(" (see \"%1 --help\")").arg(command);
    // Only help given in the action's place is answered here; "ACTION --help" reaches the action's
    // own CommandLine.
    if (action == QLatin1String("-h") || action == QLatin1String("--help")) {
        QTextStream o(stdout);
        // mid drops the "trovikctl " prefix of args[0], leaving e.g. "settings ACTION [options]".
        o << CommandLine::usage(command.mid(kTool.size() + 1) + QStringLiteral(" ACTION [options]")) << "\n\n"
          << CommandLine::wrapped(description) << "\n\nActions:\n";
        int width = 0;
        // The synopsis column is as wide as the longest synopsis, plus two spaces before the
        // summary.
        for (const Action &a : actions)
            width = std::max(width, int(qstrlen(a.synopsis)));
        for (const Action &a : actions)
            o << "  " << QString::fromLatin1(a.synopsis).leftJustified(width + 2) << a.summary << "\n";
        o << "\n\"" << command << " ACTION --help\" shows an action's own help.\n";
        return ExitOk;
    }
    if (action.isEmpty())
        return usageError(QStringLiteral("missing ACTION: %1").arg(names.join(QStringLiteral(", "))) + hint);
    for (const Action &a : actions) {
        if (action != QLatin1String(a.name))
            continue;
        // The action gets the arguments after its name, with "trovikctl settings write" prepended
        // as args[0], so its help and error lines name both words.
        QStringList rest = args.mid(2);
        rest.prepend(command + QLatin1Char(' ') + action);
        setCurrentCommand(rest.first().mid(kTool.size() + 1));
        return a.run(rest);
    }
    // An unknown action lists every valid name along with the hint.
    return usageError(QStringLiteral("unknown action \"%1\": use %2").arg(action, names.join(QStringLiteral(", "))) + hint);
}

QString exportFormatList()
{
    QStringList items;
    for (const trovik::ExportFormatInfo &f : trovik::exportFormats()) {
        // The label is the filter cut before its last " ("; `pattern > 0` keeps a filter that
        // begins with " (" whole.
        QString label = QLatin1String(f.filter);
        const qsizetype pattern = label.lastIndexOf(QStringLiteral(" ("));
        if (pattern > 0)
            label.truncate(pattern);
        items << QStringLiteral("%1 (%2)").arg(QLatin1String(f.name), label);
    }
    return items.join(QStringLiteral(", "));
}

QString exportFormatByEnding()
{
    QStringList endings;
    for (const trovik::ExportFormatInfo &f : trovik::exportFormats())
        endings << QLatin1Char('.') + f.extension();
    // The last ending is joined with "or"; takeLast needs at least one export format.
    const QString last = endings.takeLast();
    return QStringLiteral("The file name's ending chooses the format: %1 or %2, in any case; any other ending "
                          "gives CSV.")
        .arg(endings.join(QStringLiteral(", ")), last);
}

std::optional<int> readExportOptions(const CommandLine &p, ExportOptionFlags &flags)
{
    // Each option not given leaves its flag unset, so applyTo keeps the value it is laid over.
    if (p.isSet(QStringLiteral("date"))) {
        const QString d = p.value(QStringLiteral("date"));
        if (d != QLatin1String("mdy") && d != QLatin1String("ymd"))
            return usageError(QStringLiteral("--date is mdy or ymd"));
        flags.dateYmd = d == QLatin1String("ymd");
    }
    if (p.isSet(QStringLiteral("separator"))) {
        const QString s = p.value(QStringLiteral("separator"));
        if (s != QLatin1String("comma") && s != QLatin1String("semicolon"))
            return usageError(QStringLiteral("--separator is comma or semicolon"));
        flags.semicolon = s == QLatin1String("semicolon");
    }
    // positionsOnly is set from the option's presence, so it is always assigned.
    flags.positionsOnly = p.isSet(QStringLiteral("positions-only"));
    if (p.isSet(QStringLiteral("temp-corr"))) {
        bool ok = false;
        const double v = p.value(QStringLiteral("temp-corr")).toDouble(&ok);
        // The number is only checked here, and must be finite; the text is kept, and applyTo's
        // `number` function reads it.
        if (!ok || !qIsFinite(v))
            return usageError(QStringLiteral("--temp-corr needs a number"));
        flags.temperatureCorrection = p.value(QStringLiteral("temp-corr"));
    }
    if (p.isSet(QStringLiteral("timezone"))) {
        bool ok = false;
        const int h = p.value(QStringLiteral("timezone")).toInt(&ok);
        if (!ok || h < -12 || h > 12)
            return usageError(QStringLiteral("--timezone needs whole hours -12..12"));
        flags.timezoneHours = h;
    }
    return std::nullopt;
}

void ExportOptionFlags::applyTo(trovik::ExportOptions &options, double (*number)(const QString &)) const
{
    // Only fields that were given override `options`.
    if (dateYmd)
        options.dateYmd = *dateYmd;
    if (semicolon)
        options.semicolon = *semicolon;
    // --positions-only turns the status info off and never turns it back on.
    if (positionsOnly)
        options.statusInfo = false;
    if (!temperatureCorrection.isEmpty())
        options.temperatureCorrection = number(temperatureCorrection);
    // A time zone given also turns the time zone output on.
    if (timezoneHours) {
        options.timezoneOn = true;
        options.timezoneHours = *timezoneHours;
    }
}

namespace {
QString checkLimitOption(const trovik::CheckRuleInfo &r)
{
    // The limit option's name is "check-" plus the rule's limit name, e.g. "check-max-hdop".
    return QStringLiteral("check-") + QLatin1String(r.limitName);
}
} // namespace

QList<QCommandLineOption> checkOptions(const QString &base)
{
    QList<QCommandLineOption> o{
        {QStringLiteral("checks"),
         QStringLiteral("Data checks on, every rule: they flag fixes (Movebank CSV: import-marked-outlier, "
                        "GeoJSON: flag) and never remove one. Without --checks or --no-checks: %1.").arg(base)},
        {QStringLiteral("no-checks"), QStringLiteral("Data checks off: nothing flagged, every file as without them.")},
    };
    for (const trovik::CheckRuleInfo &r : trovik::checkRules())
        if (r.limitName) {
            // The default prints with one decimal for the HDOP rule and none for the others.
            const QString def = QString::number(r.defaultLimit, 'f', r.rule == trovik::CheckRule::Hdop ? 1 : 0);
            o.append({checkLimitOption(r),
                      QStringLiteral("Data check \"%1\" with this limit (default %2); turns the rule on.")
                          .arg(r.label(r.defaultLimit), def),
                      r.rule == trovik::CheckRule::Satellites ? QStringLiteral("N") : QStringLiteral("X")});
        }
    return o;
}

std::optional<int> readCheckOptions(const CommandLine &p, CheckOptionFlags &flags)
{
    const bool on = p.isSet(QStringLiteral("checks"));
    const bool off = p.isSet(QStringLiteral("no-checks"));
    if (on && off)
        return usageError(QStringLiteral("give either --checks or --no-checks"));
    // When neither option is given, `all` stays empty and every rule keeps its base setting.
    if (on || off)
        flags.all = on;
    for (const trovik::CheckRuleInfo &r : trovik::checkRules()) {
        // Rules without a limit have no option of their own and are skipped.
        if (!r.limitName || !p.isSet(checkLimitOption(r)))
            continue;
        const QString name = checkLimitOption(r);
        // A limit turns its rule on, which --no-checks forbids.
        if (off)
            return usageError(QStringLiteral("--%1 does not go with --no-checks").arg(name));
        bool ok = false;
        const double v = p.value(name).toDouble(&ok);
        // validCheckLimit decides the range; the message names it per rule (whole 0..63 for
        // satellites, above 0 for speed).
        if (!ok || !trovik::validCheckLimit(r.rule, v))
            return usageError(r.rule == trovik::CheckRule::Satellites
                                  ? QStringLiteral("--%1 needs a whole number 0..63").arg(name)
                              : r.rule == trovik::CheckRule::Speed
                                  ? QStringLiteral("--%1 needs a number above 0 (m/s)").arg(name)
                                  : QStringLiteral("--%1 needs a number from 0").arg(name));
        // Limits are stored by the rule's index in the CheckRule order.
        flags.limits[size_t(r.rule)] = v;
    }
    return std::nullopt;
}

void CheckOptionFlags::applyTo(trovik::DataCheckSettings &settings) const
{
    // `all` is applied first, so a limit given alongside it still turns its own rule on and sets
    // its limit.
    if (all)
        settings.on.fill(*all);
    for (size_t i = 0; i < limits.size(); ++i)
        if (limits[i]) {
            settings.on[i] = true;
            settings.limit[i] = *limits[i];
        }
}

} // namespace trovikctl
