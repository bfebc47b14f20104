// trovikctl simulate: the battery simulator without a window. Prints the four
// result lines the dialog shows after a run with realtime display off.
#include "cli/command.h"
#include "cli/commandline.h"

#include "common/textnum.h"
#include "simulator/batterysimulation.h"

#include <QTextStream>

#include <cmath>

using namespace trovik;

namespace {

// A number option; false (with one message line) when it is not a number
// or lies outside [min, max].
bool numberOption(const trovikctl::CommandLine &p, const QString &name, double min, double max,
                  bool whole, double &value, QString &error)
{
    if (!p.isSet(name))
        return true;
    const QString text = p.value(name).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || (whole && v != std::floor(v))) {
        error = QStringLiteral("--%1 expects %2, got \"%3\"")
                    .arg(name, whole ? QStringLiteral("a whole number") : QStringLiteral("a number"),
                         p.value(name));
        return false;
    }
    if (v < min || v > max) {
        error = QStringLiteral("--%1 must be %2 %3, got %4")
                    .arg(name, v < min ? QStringLiteral("at least") : QStringLiteral("at most"),
                         QString::number(v < min ? min : max), text);
        return false;
    }
    value = v;
    return true;
}

int choice(const QString &value, const QStringList &names)
{
    return static_cast<int>(names.indexOf(value.trimmed().toLower()));
}

int runSimulate(const QStringList &args)
{
    const QStringList conditions = {QStringLiteral("perfect"), QStringLiteral("good"),
                                    QStringLiteral("ok"), QStringLiteral("poor"),
                                    QStringLiteral("custom")};
    const QStringList temperatures = {QStringLiteral("above"), QStringLiteral("occasional"),
                                      QStringLiteral("below")};
    trovikctl::CommandLine p(args, QStringLiteral(
        "Estimates how long a logger runs on one battery charge and how many positions it "
        "records, second by second, as the Battery Simulator dialog does. Prints the time, "
        "remaining capacity, positions and note lines the dialog shows after a run with "
        "realtime display off."));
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
    });
    if (const auto done = p.parse())
        return *done;

    SimInputs in;
    QString error;
    const int condition = choice(p.value(QStringLiteral("condition")), conditions);
    if (condition < 0)
        return trovikctl::usageError(QStringLiteral("--condition must be one of %1, got \"%2\"")
                                         .arg(conditions.join(QLatin1Char('|')), p.value(QStringLiteral("condition"))));
    in.condition = condition;
    const int temperature = choice(p.value(QStringLiteral("temperature")), temperatures);
    if (temperature < 0)
        return trovikctl::usageError(QStringLiteral("--temperature must be one of %1, got \"%2\"")
                                         .arg(temperatures.join(QLatin1Char('|')), p.value(QStringLiteral("temperature"))));
    in.temperature = temperature;
    const double huge = 1e9;
    if (!numberOption(p, QStringLiteral("ttf"), -huge, huge, false, in.custom_ttf, error)
        || !numberOption(p, QStringLiteral("interval-a"), -huge, 65535, false, in.interval_a, error)
        || !numberOption(p, QStringLiteral("interval-b"), -huge, 65535, false, in.interval_b, error)
        || !numberOption(p, QStringLiteral("delay"), 0, 255, true, in.delay, error))
        return trovikctl::usageError(error);
    in.sync = p.isSet(QStringLiteral("sync"));
    in.require_3d = !p.isSet(QStringLiteral("no-3d"));
    in.led_disabled = p.isSet(QStringLiteral("led-disabled"));
    if (p.isSet(QStringLiteral("grid"))) {
        const QString grid = p.value(QStringLiteral("grid"));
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
        in.scheduler = true;
    }
    // The capacity field is read as the dialog reads it: its leading number.
    in.nominal_capacity = leadingNumber(p.value(QStringLiteral("capacity")));
    if (!capacityAccepted(in.nominal_capacity))
        return trovikctl::usageError(QStringLiteral("Invalid battery capacity value"));

    const SimOutcome o = simulateToEnd(in);
    trovikctl::out(simTimeText(o.state.sim_seconds));
    trovikctl::out(simCapacityText(o.state.remaining_capacity));
    trovikctl::out(simPositionsText(o.state.positions));
    trovikctl::out(o.lastWarning == RaceWarning::None ? simNoteText() : raceWarningText(o.lastWarning));
    return 0;
}

trovikctl::Registration reg({"simulate", "estimate battery run time and positions for given settings",
                             &runSimulate});

} // namespace
