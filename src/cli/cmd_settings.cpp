// trovikctl settings: settings files from the defaults or a logger, onto a
// logger, and in words.
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controls/settingscontrols.h"
#include "cli/clidevice.h"
#include "cli/clilogger.h"
#include "cli/clitrace.h"
#include "cli/command.h"
#include "operations/connectedlogger.h"
#include "cli/commandline.h"
#include "operations/numberboxes.h"
#include "operations/settingsnumbers.h"
#include "common/textnum.h"
#include "operations/readsettings.h"
#include "operations/settingsfiles.h"
#include "operations/writesettings.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"
#include "settings/settingsrules.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace trovikctl;
using trovik::ControlModel;
using trovik::SettingsFile;
using trovik::SettingsFileForm;
using trovik::SettingsModel;

namespace {

const char *const kName = "settings";

// A settings file to FILE, or standard output for "-" or no name.
int writeSettingsFile(const QByteArray &bytes, const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        return std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == size_t(bytes.size())
                   ? 0
                   : fail(QStringLiteral("cannot write to standard output."));
    }
    QString error;
    if (!SettingsFile::write(path, bytes, &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    noteOutputWritten(path);
    return 0;
}

// A value the file gives a number field that is not a number, with the number
// the field reads it as; empty when it is one (or no number field).
QString notANumber(const QString &key, const QString &fileValue)
{
    const SettingsFile::Entry *e = SettingsFile::find(key);
    if (!e || (e->form != SettingsFile::Form::Text && e->form != SettingsFile::Form::Code))
        return {};
    const trovik::NumberBoxes::Form form = e->form == SettingsFile::Form::Code
                                               ? trovik::NumberBoxes::Form::SignedDecimal
                                               : trovik::NumberBoxes::form(key);
    if (form == trovik::NumberBoxes::Form::None || trovik::NumberBoxes::isNumber(fileValue, form))
        return {};
    return QStringLiteral("not a number: counts as %1").arg(trovik::plainNumber(trovik::leadingNumber(fileValue)));
}

// The settings editor of a window that has just started.
struct FreshSettings {
    ControlModel main{QStringLiteral("hauptform")};
    bool defined = (trovik::defineMainWindowControls(main), true); // before the settings model
    SettingsModel settings{main};
    FreshSettings() { settings.load_defaults(false, QDateTime::currentDateTimeUtc().date()); }
};

int runDefaults(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Writes the settings of a fresh start (no logger attached) as a settings file."));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("The settings file to write (- for standard output)."),
                                    QStringLiteral("FILE"));
    p.addOption(outOpt);
    if (const auto done = p.parse())
        return *done;
    if (!p.isSet(outOpt))
        return usageError(QStringLiteral("give the file to write with --out FILE (or --out - for standard output)."));
    FreshSettings fresh;
    return writeSettingsFile(SettingsFileForm::save(fresh.settings), p.value(outOpt));
}

// Connects as the window does, which reads the logger's settings into the
// fields. False with the reason when they were not read.
bool connectAndRead(CliDevice &device, QString *error)
{
    bool read = false;
    device.shell.onReadSettings = [&] {
        device.prompts.messages.clear();
        trovik::But_ReadSet_Click(device.ctx);
        read = !device.prompts.messages.contains(QStringLiteral("Error while transfering"));
    };
    if (!device.connect(error))
        return false;
    if (!read) {
        *error = messageLines(device.prompts.errors + device.prompts.messages);
        if (error->isEmpty())
            *error = QStringLiteral("the logger's settings could not be read.");
        return false;
    }
    return true;
}

// The same on a logger session: connects and reads the settings as Read
// Settings does.
bool connectAndRead(CliLogger &logger, trovik::LoggerSettings *values, QString *error)
{
    if (!logger.connect(error))
        return false;
    // Software this program does not support: its settings are not read.
    if (!logger.connection().capabilities.writeSettings) {
        *error = messageLines(logger.warnings() + logger.messages());
        return false;
    }
    const trovik::ReadSettingsOutcome r = logger.session().readSettings();
    logger.shown.apply(r.status);
    if (!r.ok()) {
        logger.log(QStringLiteral("Read settings failed"));
        // A logger that went away ends the connect: its message follows.
        const QString lost = logger.portLostLines();
        *error = QStringLiteral("Error while transfering") + (lost.isEmpty() ? QString() : QLatin1Char('\n') + lost);
        return false;
    }
    logger.log(QStringLiteral("Reading settings A: ") + trovik::blockDigits(r.image.image_a));
    logger.log(QStringLiteral("Reading settings B: ") + trovik::blockDigits(r.image.image_b));
    // As the window shows them: its field rules have run on each value.
    *values = r.values;
    trovik::normalise(*values);
    return true;
}

int runRead(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Connects to the logger (--port or --demo), reads its settings and writes "
                                       "them as a settings file."));
    const QCommandLineOption outOpt(QStringLiteral("out"),
                                    QStringLiteral("The settings file to write (default: - for standard output)."),
                                    QStringLiteral("FILE"));
    p.addOption(outOpt);
    p.requirePort();
    if (const auto done = p.parse())
        return *done;

    CliLogger logger;
    QString error;
    trovik::LoggerSettings values;
    if (!connectAndRead(logger, &values, &error))
        return fail(error);
    const QByteArray bytes =
        SettingsFile::text([&values](const SettingsFile::Entry &e) { return SettingsFile::valueText(values, e); });
    const int rc = writeSettingsFile(bytes, p.value(outOpt));
    logger.disconnect();
    return rc;
}

int runWrite(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Connects to the logger (--port or --demo), loads FILE over the settings read "
                                       "from it and writes them as \"Write Settings\" does: plausibility checks, "
                                       "clock, erase, byte writes, read-back compare. Exit status 0 only when the "
                                       "logger holds the settings; otherwise the window's message is the one line "
                                       "on standard error."));
    const QCommandLineOption keep(QStringLiteral("keep-specifics"),
                                  QStringLiteral("Keep the logger's own voltage thresholds (the name is never in a file)."));
    p.addOption(keep);
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("The settings file (*.cfg) to write."));
    p.requirePort();
    if (const auto done = p.parse())
        return *done;
    const QString path = p.positional(0);
    QString error;
    {
        // What the file holds, before the logger is touched.
        FreshSettings probe;
        SettingsFile::LoadResult result;
        if (!SettingsFileForm::load(probe.settings, path, &result, &error))
            return fail(QStringLiteral("cannot open %1: %2").arg(path, error));
        if (result.applied == 0)
            return fail(path + QStringLiteral(": ") + trovik::noSettingsText());
        // What the file gives number fields that is no number or more than
        // the field holds, one line each; Write Settings then refuses what
        // holds no number, before the logger is touched.
        for (const trovik::NumberFinding &f : trovik::fileNumberFindings(probe.settings, result))
            QTextStream(stderr) << errorLine(path + QStringLiteral(": ") + trovik::findingLine(f)) << "\n";
        const QList<trovik::NumberFinding> noNumber = trovik::settingsFieldsWithoutNumber(probe.settings);
        if (!noNumber.isEmpty())
            return fail(trovik::noNumberText(noNumber));
    }

    CliDevice device;
    if (!connectAndRead(device, &error))
        return fail(error);
    if (!trovik::connectedLogger(device.main).canWriteSettings)
        return fail(messageLines(device.prompts.errors)); // software this program does not support

    SettingsModel &s = *device.ctx.settings;
    const double u1 = s.U1, u2 = s.U2;
    const int u3 = s.U3;
    if (!SettingsFileForm::load(s, path, nullptr, &error))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, error));
    if (p.isSet(keep)) {
        s.U1 = u1;
        s.U2 = u2;
        s.U3 = u3;
    }

    device.prompts.messages.clear();
    device.prompts.errors.clear();
    device.ctx.operation_ok = false;
    trovik::But_WriteSet_Click(device.ctx);
    const bool ok = device.ctx.operation_ok;
    const QString said = messageLines(device.prompts.errors + device.prompts.messages);
    device.disconnect();
    if (!ok)
        return fail(said);
    out(said);
    return 0;
}

// --- show ---------------------------------------------------------------------------

QString checkWord(int value)
{
    return value == 1 ? QStringLiteral("on") : value == 2 ? QStringLiteral("grey") : QStringLiteral("off");
}

class Shower
{
public:
    Shower(const SettingsModel &s, const SettingsFile::LoadResult &r) : m_s(s), m_r(r) {}

    void section(const QString &title, SettingsFile::Window window)
    {
        m_out << "\n" << title << "\n";
        QString doneGroup;
        for (const SettingsFile::Entry &e : SettingsFile::entries()) {
            if (e.window != window || e.form == SettingsFile::Form::Cell)
                continue;
            if (!e.group.isEmpty()) {
                if (e.group != doneGroup)
                    optionGroup(e);
                doneGroup = e.group;
                continue;
            }
            single(e);
        }
    }

    void grid()
    {
        const ControlModel &m = m_s.main();
        m_out << "\nWeekly scheduler (\"Enable Scheduler\": " << checkWord(m.value(QLatin1String(trovik::SettingsControls::kSchedulerEnable)))
              << "; A = interval A, B = interval B, - = off)\n    ";
        for (int h = 0; h < trovik::WeeklyScheduler::Hours; ++h)
            m_out << QString::number(h).rightJustified(2, QLatin1Char('0')).rightJustified(3);
        m_out << "\n";
        const char *const days[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
        int missing = 0;
        for (int d = 0; d < trovik::WeeklyScheduler::Days; ++d) {
            m_out << "  " << days[d];
            for (int h = 0; h < trovik::WeeklyScheduler::Hours; ++h) {
                const QString cell = trovik::WeeklyScheduler::cell(h, d);
                missing += !m_r.values.contains(cell);
                m_out << QString(m.text(cell)).rightJustified(3);
            }
            m_out << "\n";
        }
        if (missing)
            m_out << "  (" << missing << " of 168 cells not in the file: defaults shown)\n";
    }

    void skipped()
    {
        if (m_r.skipped.isEmpty())
            return;
        m_out << "\nLines that loading skips (" << m_r.skipped.size() << "):\n";
        for (const auto &k : m_r.skipped)
            m_out << "  line " << k.line << ": \"" << QString::fromLatin1(k.text.left(60))
                  << (k.text.size() > 60 ? "..." : "") << "\": " << k.reason << "\n";
    }

    QString text() const { return m_text; }

private:
    const ControlModel &model(SettingsFile::Window w) const
    {
        return w == SettingsFile::Window::Config ? m_s.config()
               : w == SettingsFile::Window::Camera ? m_s.camera() : m_s.main();
    }

    // Where a value came from: the file as it stands, changed by a field rule, or
    // not in the file; and a file value that is not a number where one belongs.
    QString origin(const QString &key, const QString &shown) const
    {
        const auto it = m_r.values.constFind(key);
        if (it == m_r.values.constEnd())
            return QStringLiteral("  (not in the file: default)");
        const QString why = notANumber(key, *it);
        if (!why.isEmpty())
            return QStringLiteral("  (file: \"%1\" is %2)").arg(*it, why);
        if (*it != shown)
            return QStringLiteral("  (file: \"%1\")").arg(*it);
        return {};
    }

    void single(const SettingsFile::Entry &e)
    {
        QString caption = e.caption;
        QString value;
        if (e.form == SettingsFile::Form::Code) {
            const double code = e.key == QLatin1String("U1") ? m_s.U1 : e.key == QLatin1String("U2") ? m_s.U2 : m_s.U3;
            value = code == 0 ? QStringLiteral("device default")
                              : SettingsModel::voltsText(code) + QStringLiteral(" V");
            value += QStringLiteral(" (code %1)").arg(trovik::plainNumber(code));
            const auto it = m_r.values.constFind(e.key);
            const QString why = it == m_r.values.constEnd() ? QString() : notANumber(e.key, *it);
            m_out << "  " << caption << ": " << value
                  << (it == m_r.values.constEnd() ? QStringLiteral("  (not in the file: default)")
                      : why.isEmpty()             ? QString()
                                                  : QStringLiteral("  (file: \"%1\" is %2)").arg(*it, why))
                  << "\n";
            return;
        }
        const ControlModel &m = model(e.window);
        if (caption.isEmpty())
            caption = m.text(e.key);
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1); // "Delayed start from date:"
        const QString raw = SettingsFileForm::valueText(m_s, e);
        value = e.form == SettingsFile::Form::Check ? checkWord(m.value(e.key)) : raw;
        m_out << "  " << caption << ": " << value << origin(e.key, raw) << "\n";
    }

    void optionGroup(const SettingsFile::Entry &first)
    {
        const ControlModel &m = model(first.window);
        const int selected = m.selected(first.group);
        bool any = false;
        for (int i = 0; i < m.itemCount(first.group); ++i)
            any = any || m_r.values.contains(ControlModel::item(first.group, i));
        m_out << "  " << first.caption << ": "
              << (selected < 0 ? QStringLiteral("none selected") : m.text(ControlModel::item(first.group, selected)))
              << (any ? QString() : QStringLiteral("  (not in the file: default)")) << "\n";
    }

    const SettingsModel &m_s;
    const SettingsFile::LoadResult &m_r;
    QString m_text;

public:
    QTextStream m_out{&m_text};
};

int runShow(const QStringList &args)
{
    CommandLine p(args, QStringLiteral("Shows a settings file in words, as loading it into the settings of a fresh "
                                       "start gives them: each field's caption and value, the voltage thresholds in "
                                       "volts, the weekly scheduler as a grid, and the lines that loading would "
                                       "skip."));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("The settings file (*.cfg) to show."));
    if (const auto done = p.parse())
        return *done;
    const QString path = p.positional(0);
    FreshSettings fresh;
    SettingsFile::LoadResult result;
    QString error;
    if (!SettingsFileForm::load(fresh.settings, path, &result, &error))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, error));
    if (result.applied == 0)
        return fail(path + QStringLiteral(": ") + trovik::noSettingsText());

    Shower show(fresh.settings, result);
    show.m_out << "Settings file " << path << ": " << result.applied << " entries applied, "
               << result.skipped.size() << " lines skipped\n";
    show.section(QStringLiteral("Main window"), SettingsFile::Window::Main);
    show.section(QStringLiteral("Advanced Device Settings"), SettingsFile::Window::Config);
    show.section(QStringLiteral("Voltage thresholds"), SettingsFile::Window::Codes);
    show.section(QStringLiteral("Camera Settings"), SettingsFile::Window::Camera);
    show.grid();
    show.skipped();
    show.m_out.flush();
    QTextStream(stdout) << show.text();
    return 0;
}

// --- dispatch ---------------------------------------------------------------------------

int runSettings(const QStringList &args)
{
    return runAction(args, QStringLiteral("Settings files (*.cfg, 229 key=value lines) and the logger's settings."),
                     {{"defaults", "defaults --out FILE", "the settings of a fresh start as a settings file", &runDefaults},
                      {"read", "read [--out FILE]", "the logger's settings as a settings file (default: standard output)",
                       &runRead},
                      {"write", "write FILE [--keep-specifics]", "load FILE over the logger's settings and write them to it",
                       &runWrite},
                      {"show", "show FILE", "the file in words, with the lines loading would skip", &runShow}});
}

Registration reg({kName, "settings files: defaults, read from and write to a logger, show", &runSettings});

} // namespace
