// trovikctl simulate: the battery simulator without a window. Prints the four
// result lines the dialog shows after a run with realtime display off, or with
// --plan the shortest capture interval A that lasts the days given.
#include "cli/command.h"
#include "cli/commandline.h"

#include "common/textnum.h"
#include "operations/plancontroller.h"
#include "simulator/batteryplanner.h"
#include "simulator/batterysimulation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>
#include <optional>

using namespace trovik;

namespace {

// A number option; false (with one message line) when it is not a number
// or lies outside [min, max].
bool numberOption(const trovikctl::CommandLine &p, const QString &name, double min, double max,
                  bool whole, double &value, QString &error)
{
    // Runs the battery simulator without a window. It declares the options, reads them into
    // SimInputs, and then either simulates one run to the end or, with --plan, searches for the
    // shortest interval A that lasts the given days. readInputs checks each choice, number, flag,
    // grid and capacity in turn and stops at the first wrong value, returning a usage exit status
    // for it. printRun and runPlan both build their JSON from runJson. runPlan adds the search
    // results to it and fails when no interval is found. --advanced-sync is accepted only together
    // with --plan.
    if (!p.isSet(name))
        return true;
    // The text is trimmed before parsing, but error messages quote the value as it was given.
    const QString text = p.value(name).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Rejects text that does not parse, non-finite results, and fractions where a whole number is
    // required; for example, --delay 2.5 fails because 2.5 differs from its floor 2.
    if (!ok || !std::isfinite(v) || (whole && v != std::floor(v))) {
        error = QStringLiteral("--%1 expects %2, got \"%3\"")
                    .arg(name, whole ? QStringLiteral("a whole number") : QStringLiteral("a number"),
                         p.value(name));
        return false;
    }
    // A value outside the range names the bound it crossed; for example, --interval-a 0 gives
    // "--interval-a must be at least 1, got 0".
    if (v < min || v > max) {
        error = QStringLiteral("--%1 must be %2 %3, got %4")
                    .arg(name, v < min ? QStringLiteral("at least") : QStringLiteral("at most"),
                         QString::number(v < min ? min : max), text);
        return false;
    }
    // value is assigned only here, so an unset or rejected option leaves the input at its existing
    // value.
    value = v;
    return true;
}

int choice(const QString &value, const QStringList &names)
{
    // The index of the trimmed, lower-cased value in names, or -1 when it is absent; for example,
    // " Good" gives 1.
    return static_cast<int>(names.indexOf(value.trimmed().toLower()));
}

QJsonValue warningJson(RaceWarning w)
{
    // No warning becomes JSON null instead of an empty string.
    return w == RaceWarning::None ? QJsonValue() : QJsonValue(raceWarningText(w));
}

QJsonObject runJson(const SimOutcome &o)
{
    // days is the run time in seconds divided by 86400; for example, 129600 s gives 1.5.
    return {{QStringLiteral("seconds"), o.state.sim_seconds},
            {QStringLiteral("days"), o.state.sim_seconds / 86400.0},
            {QStringLiteral("time"), uptimeToDHMS(o.state.sim_seconds)},
            {QStringLiteral("positions"), o.state.positions},
            {QStringLiteral("capacity_remaining_mah"), o.state.remaining_capacity},
            {QStringLiteral("warning"), warningJson(o.lastWarning)}};
}

void printJson(const QJsonObject &o)
{
    // Written directly to standard output, including the trailing newline that indented toJson
    // produces.
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// --plan DAYS: the shortest interval A that lasts the days.
int runPlan(const SimInputs &in, double days, const IntervalRange &range, bool json)
{
    // A negative target means the days value is out of range; the check is done in
    // planTargetSeconds, not here.
    const qint64 target = planTargetSeconds(days);
    if (target < 0)
        return trovikctl::usageError(QStringLiteral("--plan expects days above 0 and at most 24855"));
    PlanRequest req;
    req.inputs = in;
    req.targetSeconds = target;
    req.minInterval = range.min;
    req.maxInterval = range.max;
    const PlanResult r = planInterval(req);
    // The result text is built in every case: it is printed as lines when an interval is found,
    // and otherwise joined into one error line.
    const QString text = planResultText(r, days, range, in);
    if (json) {
        QJsonObject o = runJson(r.run);
        o.insert(QStringLiteral("plan_days"), days);
        o.insert(QStringLiteral("target_seconds"), r.targetSeconds);
        o.insert(QStringLiteral("found"), r.found);
        o.insert(QStringLiteral("interval_a"), r.interval);
        o.insert(QStringLiteral("mode"), planModeText(in));
        o.insert(QStringLiteral("margin_seconds"), r.marginSeconds());
        o.insert(QStringLiteral("min_interval"), range.min);
        o.insert(QStringLiteral("max_interval"), range.max);
        o.insert(QStringLiteral("simulations"), r.simulations);
        o.insert(QStringLiteral("intervals_bounded"), r.intervalsBounded);
        printJson(o);
    } else if (r.found) {
        for (const QString &line : text.split(QLatin1Char('\n')))
            trovikctl::out(line);
    }
    // No interval lasting the days is an answer, but not the one asked for.
    if (!r.found)
        return trovikctl::fail(text.split(QLatin1Char('\n')).join(QLatin1Char(' ')));
    return 0;
}

const QStringList &conditionNames()
{
    // The list order gives in.condition: perfect 0, good 1, ok 2, poor 3, custom 4.
    static const QStringList names = {QStringLiteral("perfect"), QStringLiteral("good"), QStringLiteral("ok"),
                                      QStringLiteral("poor"), QStringLiteral("custom")};
    return names;
}

const QStringList &temperatureNames()
{
    // The list order gives in.temperature: above 0, occasional 1, below 2.
    static const QStringList names = {QStringLiteral("above"), QStringLiteral("occasional"),
                                      QStringLiteral("below")};
    return names;
}

void describe(trovikctl::CommandLine &p)
{
    // Each entry is a name and description, and an entry that takes a value also gives a value
    // name and a default text; entries without these are plain flags.
    p.addOptions({
        {QStringLiteral("capacity"), QStringLiteral("Nominal capacity in mAh, 50 to 20000 (default 450)."),
         QStringLiteral("MAH"), QStringLiteral("450")},
        {QStringLiteral("condition"),
         QStringLiteral("Reception condition: perfect (default), good, ok, poor or custom (uses --ttf)."),
         QStringLiteral("NAME"), QStringLiteral("perfect")},
        {QStringLiteral("ttf"), QStringLiteral("Custom time to first fix in seconds (default 10)."),
         QStringLiteral("S"), QStringLiteral("10")},
        {QStringLiteral("temperature"),
         QStringLiteral("above (default: always above freezing), occasional (occasionally below) "
                        "or below (always below freezing)."),
         QStringLiteral("NAME"), QStringLiteral("above")},
        {QStringLiteral("interval-a"), QStringLiteral("Capture interval A / main, seconds, at most 65535 (default 60)."),
         QStringLiteral("S"), QStringLiteral("60")},
        {QStringLiteral("interval-b"), QStringLiteral("Capture interval B, seconds, at most 65535 (default 300)."),
         QStringLiteral("S"), QStringLiteral("300")},
        {QStringLiteral("delay"),
         QStringLiteral("Number of positions before log, 0 to 255, added to every TTF (default 0)."),
         QStringLiteral("S"), QStringLiteral("0")},
        {QStringLiteral("sync"), QStringLiteral("Synchronous mode.")},
        {QStringLiteral("no-3d"), QStringLiteral("3D lock not required.")},
        {QStringLiteral("led-disabled"), QStringLiteral("LED lights disabled.")},
        {QStringLiteral("grid"),
         QStringLiteral("Weekly scheduler grid: 168 characters A, B or -, cell 7 x hour + day "
                        "(day 0 = Sunday). Given means the scheduler is on."),
         QStringLiteral("STRING")},
        {QStringLiteral("plan"),
         QStringLiteral("Instead of one run: the shortest whole-second interval A whose run lasts DAYS "
                        "(the other settings as given), its run time, positions and margin. Exit "
                        "status 1 when no interval lasts that long."),
         QStringLiteral("DAYS")},
        {QStringLiteral("advanced-sync"),
         QStringLiteral("With --plan: only intervals from 60 to 3600 s, as the settings allow with "
                        "Advanced Syncmode.")},
        {QStringLiteral("json"), QStringLiteral("Print the result as a JSON object.")},
    });
}

// --grid: 168 cells A, B or -; the scheduler is on when it is given.
std::optional<int> readGrid(const trovikctl::CommandLine &p, SimInputs &in)
{
    // nullopt means carry on; a value is the exit status to stop with. Without --grid the
    // scheduler setting is left untouched.
    if (!p.isSet(QStringLiteral("grid")))
        return std::nullopt;
    const QString grid = p.value(QStringLiteral("grid"));
    // The length is checked before any character, so a grid of the wrong size writes no cell.
    if (grid.size() != 168)
        return trovikctl::usageError(QStringLiteral("--grid needs 168 characters (A, B or -), got %1")
                                         .arg(grid.size()));
    for (int i = 0; i < 168; ++i) {
        const QChar c = grid.at(i);
        if (c != QLatin1Char('A') && c != QLatin1Char('B') && c != QLatin1Char('-'))
            return trovikctl::usageError(QStringLiteral("--grid character %1 is \"%2\"; only A, B and - are allowed")
                                             .arg(i + 1).arg(c));
        in.grid[i] = char(c.unicode());
    }
    // The scheduler is switched on only after all 168 cells have passed the check.
    in.scheduler = true;
    return std::nullopt;
}

// The simulator's inputs from the command line; an exit status on a wrong value.
std::optional<int> readInputs(const trovikctl::CommandLine &p, SimInputs &in)
{
    // The condition is checked before the temperature, so only the first wrong choice is reported.
    const int condition = choice(p.value(QStringLiteral("condition")), conditionNames());
    if (condition < 0)
        return trovikctl::usageError(QStringLiteral("--condition must be one of %1, got \"%2\"")
                                         .arg(conditionNames().join(QLatin1Char('|')), p.value(QStringLiteral("condition"))));
    in.condition = condition;
    const int temperature = choice(p.value(QStringLiteral("temperature")), temperatureNames());
    if (temperature < 0)
        return trovikctl::usageError(QStringLiteral("--temperature must be one of %1, got \"%2\"")
                                         .arg(temperatureNames().join(QLatin1Char('|')), p.value(QStringLiteral("temperature"))));
    in.temperature = temperature;
    // Serves as the upper bound for the time to first fix, which has no tighter limit here.
    const double huge = 1e9;
    QString error;
    // A logger takes intervals of 1 s and more; a fix takes no negative time.
    if (!numberOption(p, QStringLiteral("ttf"), 0, huge, false, in.custom_ttf, error)
        || !numberOption(p, QStringLiteral("interval-a"), 1, 65535, false, in.interval_a, error)
        || !numberOption(p, QStringLiteral("interval-b"), 1, 65535, false, in.interval_b, error)
        || !numberOption(p, QStringLiteral("delay"), 0, 255, true, in.delay, error))
        return trovikctl::usageError(error);
    in.sync = p.isSet(QStringLiteral("sync"));
    // 3D lock is required unless --no-3d is given.
    in.require_3d = !p.isSet(QStringLiteral("no-3d"));
    in.led_disabled = p.isSet(QStringLiteral("led-disabled"));
    if (const auto done = readGrid(p, in))
        return done;
    // The capacity field is read as the dialog reads it: its leading number.
    in.nominal_capacity = leadingNumber(p.value(QStringLiteral("capacity")));
    // The capacity is accepted or refused by capacityAccepted alone, and a refusal gives the
    // dialog's own message.
    if (!capacityAccepted(in.nominal_capacity))
        return trovikctl::usageError(QStringLiteral("Invalid battery capacity value"));
    return std::nullopt;
}

// One run to the end, as the dialog shows it or as JSON.
int printRun(const SimInputs &in, bool json)
{
    // One simulation runs to its end; the four lines below come from the final state and the last
    // warning.
    const SimOutcome o = simulateToEnd(in);
    if (json) {
        QJsonObject obj = runJson(o);
        obj.insert(QStringLiteral("interval_a"), in.interval_a);
        // On top of the run fields, JSON adds interval A and the mode text.
        obj.insert(QStringLiteral("mode"), planModeText(in));
        printJson(obj);
        return 0;
    }
    trovikctl::out(simTimeText(o.state.sim_seconds));
    trovikctl::out(simCapacityText(o.state.remaining_capacity));
    trovikctl::out(simPositionsText(o.state.positions));
    // The fourth line is the race warning when there is one, and the dialog's note otherwise.
    trovikctl::out(o.lastWarning == RaceWarning::None ? simNoteText() : raceWarningText(o.lastWarning));
    return 0;
}

int runSimulate(const QStringList &args)
{
    trovikctl::CommandLine p(args, QStringLiteral(
        "Estimates how long a logger runs on one battery charge and how many positions it "
        "records, second by second, as the Battery Simulator dialog does. Prints the time, "
        "remaining capacity, positions and note lines the dialog shows after a run with "
        "realtime display off."));
    describe(p);
    if (const auto done = p.parse())
        return *done;

    SimInputs in;
    if (const auto done = readInputs(p, in))
        return *done;
    const bool json = p.isSet(QStringLiteral("json"));
    if (p.isSet(QStringLiteral("plan"))) {
        bool ok = false;
        // Only the number format is checked here; the range is checked by planTargetSeconds inside
        // runPlan.
        const double days = p.value(QStringLiteral("plan")).trimmed().toDouble(&ok);
        if (!ok)
            return trovikctl::usageError(QStringLiteral("--plan expects days, got \"%1\"")
                                             .arg(p.value(QStringLiteral("plan"))));
        // With --advanced-sync the search covers 60 to 3600 s; otherwise it uses the default
        // IntervalRange.
        const IntervalRange range = p.isSet(QStringLiteral("advanced-sync")) ? IntervalRange{60, 3600}
                                                                            : IntervalRange{};
        return runPlan(in, days, range, json);
    }
    // --advanced-sync without --plan is rejected, and only after the inputs have been read and
    // checked.
    if (p.isSet(QStringLiteral("advanced-sync")))
        return trovikctl::usageError(QStringLiteral("--advanced-sync goes with --plan"));
    return printRun(in, json);
}

// Registered at static initialisation with its name, summary and handler.
trovikctl::Registration reg({"simulate", "estimate battery run time and positions for given settings",
                             &runSimulate});

} // namespace
