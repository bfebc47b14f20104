// trovikctl's command line, the same for every command: the usage line of
// --help, the exit status of a command line that cannot run (2) and the
// command-named error line. Nothing here reaches a logger.
#include "fakes/clirun.h"
#include "fakes/testenv.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using trovik::test::CliRun;

namespace {

// Runs the built tool once through runTrovikctl and returns its exit code and both output streams
// as a CliRun.
CliRun trovikctl(const QStringList &args)
{
    return trovik::test::runTrovikctl(args);
}

// Every command as the help lists it: its words, whether it needs a logger,
// and arguments that satisfy its required positionals.
struct CommandCase {
    // One or two words. everyCommand_data splits them on a space into separate arguments and puts
    // the whole text into the expected messages, as in "trovikctl settings read: ...".
    QString words;
    // Only when this is true does a command get the "without a port" row, since commands that need
    // no logger run without --port or --demo.
    bool needsLogger;
    // Appended after the command words in the error rows, so that the only fault left is the one
    // the row adds; download, for example, needs --out x.csv.
    QStringList arguments;
};
// A command added to the tool but left out of this list gets no check of its usage line, its error
// lines or its exit status 2.
const QList<CommandCase> kCommands = {
    {"info", true, {}},
    {"query", true, {}},
    {"clock", true, {}},
    {"download", true, {"--out", "x.csv"}},
    {"erase", true, {}},
    {"settings defaults", false, {"--out", "-"}},
    {"settings read", true, {}},
    {"settings write", true, {"x.cfg"}},
    {"settings show", false, {"x.cfg"}},
    {"firmware", true, {"x.bin"}},
    {"teach", true, {}},
    {"batch", true, {"--erase"}},
    {"convert", false, {"in.bin", "out.csv"}},
    {"track", false, {"in.bin"}},
    {"simulate", false, {}},
    {"trace show", false, {"x.trace"}},
    {"ports", false, {}},
};

} // namespace

class TestCliUsage : public QObject
{
    Q_OBJECT
private slots:
    // Stops the run before any row when the tool has not been built, with the path in the message,
    // rather than failing every row on its own. The app folder is made fresh once for all rows.
    void initTestCase()
    {
        const QString tool = trovik::test::trovikctlPath();
        QVERIFY2(QFile::exists(tool), qPrintable(tool + " is missing: build the trovikctl target first"));
        trovik::test::freshAppFolder();
    }

    // Adds three rows per command, four when it needs a logger, then rows for global errors, the
    // action commands and single cases. Exit 0 goes with help on stdout, 2 with a command line
    // that cannot run, and 1 with a command that ran and failed. For "settings read" the
    // bad-option row passes --demo settings read --no-such-option.
    void everyCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stdoutStart"); // checked when not empty
        QTest::addColumn<QString>("stderrStart"); // checked when not empty: the one error line
        for (const CommandCase &c : kCommands) {
            // "settings defaults" becomes two arguments, as a shell would pass them.
            const QStringList words = c.words.split(' ');
            const QByteArray name = c.words.toLatin1();
            QTest::newRow(name + " --help")
                << words + QStringList{"--help"} << 0
                << "Usage: trovikctl [--port PATH | --demo] " + c.words + " [options]" << QString();
            // --demo comes first so the missing-port check cannot be what fails; the unknown
            // option is the only fault.
            QTest::newRow(name + " bad option")
                << QStringList{"--demo"} + words + c.arguments + QStringList{"--no-such-option"} << 2 << QString()
                << "trovikctl " + c.words + ": Unknown option 'no-such-option'";
            // Two surplus positionals after the satisfied ones must be rejected with exit 2.
            QTest::newRow(name + " extra argument")
                << QStringList{"--demo"} + words + c.arguments + QStringList{"surplus", "and-more"} << 2 << QString()
                << "trovikctl " + c.words + ": unexpected argument";
            // Neither --port nor --demo is given, and the expected error names both ways to choose
            // a logger.
            if (c.needsLogger)
                QTest::newRow(name + " without a port")
                    << words + c.arguments << 2 << QString()
                    << "trovikctl " + c.words + ": No port given: use --port PATH or --demo.";
        }
        // With no arguments the usage line goes to stderr with exit 2. It does not start with
        // "trovikctl", so everyCommand skips the one-line check for it.
        QTest::newRow("no arguments") << QStringList{} << 2 << QString()
                                      << "Usage: trovikctl [--port PATH | --demo] COMMAND [options]";
        QTest::newRow("unknown command") << QStringList{"--demo", "dance"} << 2 << QString()
                                         << "trovikctl: unknown command \"dance\"";
        QTest::newRow("unknown global option") << QStringList{"--loud", "info"} << 2 << QString()
                                               << "trovikctl: unknown option --loud";
        QTest::newRow("--port without a path") << QStringList{"--port"} << 2 << QString()
                                               << "trovikctl: --port needs a PATH";
        // The commands made of actions.
        for (const QString command : {"settings", "trace"}) {
            const QByteArray name = command.toLatin1();
            // These two commands take an ACTION before their options, so their usage line shows
            // ACTION where the others show only [options].
            QTest::newRow(name + " --help") << QStringList{command, "--help"} << 0
                                            << "Usage: trovikctl [--port PATH | --demo] " + command + " ACTION [options]"
                                            << QString();
            QTest::newRow(name + " without an action") << QStringList{command} << 2 << QString()
                                                       << "trovikctl " + command + ": missing ACTION";
            QTest::newRow("unknown " + name + " action") << QStringList{command, "paint"} << 2 << QString()
                                                         << "trovikctl " + command + ": unknown action \"paint\"";
        }
        // convert given only its input must name the positional it lacks.
        QTest::newRow("missing argument") << QStringList{"convert", "in.bin"} << 2 << QString()
                                          << "trovikctl convert: missing OUTPUT";
        QTest::newRow("bad option value") << QStringList{"simulate", "--condition", "cloudy"} << 2 << QString()
                                          << "trovikctl simulate: --condition must be one of";
        // --demo placed after the command is still read as the global option: ports exits 0 with
        // the virtual logger on stdout.
        QTest::newRow("global option after the command") << QStringList{"ports", "--demo"} << 0
                                                         << "Virtual logger (demo)\n" << QString();
        // A failure while the command runs, here an unreadable input, exits 1 rather than 2; only
        // the message prefix is checked.
        QTest::newRow("a failure exits 1") << QStringList{"track", "/no/such/file.bin"} << 1 << QString()
                                           << "trovikctl track: ";
        QTest::newRow("an action's failure exits 1") << QStringList{"trace", "show", "/no/such/file.trace"} << 1
                                                     << QString() << "trovikctl trace show: cannot read";
    }
    // Stdout and stderr are each checked only by prefix, and only when the row gives one.
    void everyCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, stdoutStart);
        QFETCH(QString, stderrStart);
        const CliRun r = trovikctl(args);
        // The message carries the exit code and stderr, so a failing row explains itself.
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(r.code).arg(r.err)));
        if (!stdoutStart.isEmpty())
            QVERIFY2(r.out.startsWith(stdoutStart), qPrintable(r.out.left(300)));
        if (!stderrStart.isEmpty()) {
            QVERIFY2(r.err.startsWith(stderrStart), qPrintable(r.err.left(300)));
            // An error line that starts with the tool name must be all of stderr, ending in one
            // newline, with stdout empty.
            if (stderrStart.startsWith("trovikctl")) {
                QCOMPARE(r.err.count('\n'), 1);
                QVERIFY(r.out.isEmpty());
            }
        }
        // The --help-all option that Qt's command-line parser adds on its own must appear in no
        // output, whether help or error.
        QVERIFY2(!(r.out + r.err).contains("--help-all"), "Qt's --help-all is not ours");
    }

    // Indented lines holding a lowercase word, two or more spaces and then text count as commands;
    // unindented lines ending in ':' count as group titles and are recorded as '|'. The expected
    // string fixes both the grouping and the order, with two titles before info.
    void helpListsTheCommandsInGroups()
    {
        const CliRun r = trovikctl({"--help"});
        QCOMPARE(r.code, 0);
        QStringList listed;
        for (const QString &line : r.out.split('\n')) {
            // Static, so the pattern is compiled once for all lines.
            static const QRegularExpression command(QStringLiteral("^  ([a-z]+) {2,}\\S"));
            const QRegularExpressionMatch m = command.match(line);
            if (m.hasMatch())
                listed << m.captured(1);
            else if (line.endsWith(':') && !line.startsWith(' '))
                listed << QStringLiteral("|"); // a group's title
        }
        QCOMPARE(listed.join(' '), QStringLiteral("| | info query clock download erase settings firmware teach batch "
                                                  "| convert track simulate trace | ports"));
    }

    void downloadHelpNamesEveryFormat()
    {
        const CliRun r = trovikctl({"download", "--help"});
        QCOMPARE(r.code, 0);
        // simplified() folds line breaks and runs of spaces into one space, so help text wrapped
        // across lines still matches. Each format must appear both as "csv (" and as ".csv".
        const QString help = r.out.simplified();
        for (const char *format : {"csv", "txt", "gpx", "bin", "kml", "geojson"})
            QVERIFY2(help.contains(QStringLiteral("%1 (").arg(QLatin1String(format)))
                         && help.contains(QStringLiteral(".%1").arg(QLatin1String(format))),
                     format);
        QVERIFY(help.contains("The file name's ending chooses the format"));
        QVERIFY(help.contains("any other ending gives CSV"));
    }
};

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
