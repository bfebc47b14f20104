/*
 * Decides whether a fleet row failed and how far it got, and turns a row into the texts shown in
 * the window and on the command line and into a line of the batch report. state() and detail()
 * give the fixed phrases. result(), stepLine() and record() build on them, so the window, the
 * command line and the report use the same words.
 */
#include "operations/fleetrow.h"

#include "operations/batchcontrols.h"
#include "operations/batchrun.h"

namespace trovik {

// AlreadyServed is not a failure: a logger skipped for having been served counts as failed only if
// one of its steps failed or stopped.
bool FleetRow::failed() const
{
    if (detail != Detail::None && detail != Detail::AlreadyServed)
        return true;
    for (State s : steps)
        if (s == State::Failed || s == State::Stopped)
            return true;
    return false;
}

// A finished row shows 100 whatever its steps say. Each chosen step weighs one. A step counts
// whole once it has left NotRun and Active, so Done, Failed, Stopped and Skipped all count. An
// active Read Data counts the share of its pages. Example: three chosen steps, Connect Done, Read
// Data active at 5 of 20 pages, the rest NotRun: done = 1.25, and 100 * 1.25 / 3 = 41.67 gives 41.
int FleetRow::percent(const std::array<bool, 5> &chosen) const
{
    if (finished)
        return 100;
    int total = 0;
    double done = 0;
    for (int i = 0; i < int(steps.size()); ++i) {
        if (!chosen[i])
            continue;
        ++total;
        if (steps[i] != State::NotRun && steps[i] != State::Active)
            done += 1;
        else if (steps[i] == State::Active && i == BatchRun::ReadData && pagesExpected > 0)
            done += std::min(1.0, double(pagesDone) / pagesExpected);
    }
    // The int conversion truncates. With no chosen step the result is 0 instead of a division by
    // zero.
    return total == 0 ? 0 : int(100 * done / total);
}

namespace FleetText {

QString state(FleetRow::State s)
{
    switch (s) {
    case FleetRow::State::NotRun: return QLatin1String(BatchStatus::NotRun);
    case FleetRow::State::Active: return QLatin1String(BatchStatus::Active);
    case FleetRow::State::Done: return QLatin1String(BatchStatus::Done);
    case FleetRow::State::Failed: return QLatin1String(BatchStatus::Failed);
    case FleetRow::State::Stopped: return QLatin1String(BatchStatus::Stopped);
    // Skipped has its own lower-case text here instead of a BatchStatus one.
    case FleetRow::State::Skipped: return QStringLiteral("skipped");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString detail(const FleetRow &r)
{
    using D = FleetRow::Detail;
    switch (r.detail) {
    case D::None: return {};
    case D::NoPort: return QStringLiteral("no such port");
    case D::PortNotOpened:
        // The port's own reason is appended only when it gave one.
        return r.portError.isEmpty() ? QStringLiteral("the port did not open")
                                     : QStringLiteral("the port did not open: ") + r.portError;
    case D::NoAnswer: return QStringLiteral("no answer from the logger");
    case D::SettingsUnreadable: return QStringLiteral("the logger's settings could not be read");
    case D::Unsupported: return QStringLiteral("Device version not supported by this Control Center.");
    case D::NotConnected: return QStringLiteral("no logger is connected (Connect was not chosen)");
    case D::PortLost: return QStringLiteral("the port went away");
    case D::ReadError: return QStringLiteral("Error Reading Data.");
    case D::FileError:
        return r.fileError.isEmpty() ? QStringLiteral("File error occured")
                                     : QStringLiteral("File error occured: ") + r.fileError;
    case D::EraseUnconfirmed: return QStringLiteral("Positive response missing. Check device and connection.");
    case D::EraseTooShort: return QStringLiteral("Erase time very short, check that memory is actually erased.");
    // This one has no fixed phrase. When settingsProblem is empty, the detail is "" and result()
    // falls back to Done or Failed.
    case D::SettingsRefused: return r.settingsProblem;
    case D::CompareMismatch: return QStringLiteral("Compare failed. Try again.");
    case D::WriteNoAnswer: return QStringLiteral("Positive response missing. Try again.");
    case D::NoSerialLeft: return QStringLiteral("no serial number left to give (65535 was the last)");
    case D::AlreadyServed: return QStringLiteral("already served in this run");
    case D::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

QString serial(const FleetRow &r)
{
    return r.identified ? QString::number(r.serial) : QStringLiteral("?");
}

QString result(const FleetRow &r)
{
    // An unfinished row reads "Running" once a step has begun, and "" before its first step.
    if (!r.finished)
        return r.currentStep >= 0 ? QStringLiteral("Running") : QString();
    const QString d = detail(r);
    if (!d.isEmpty())
        return d;
    // With no detail text, failed() still decides, so a step left Failed without a detail shows
    // the Failed text.
    return QLatin1String(r.failed() ? BatchStatus::Failed : BatchStatus::Done);
}

QString stepLine(const FleetRow &r, int step)
{
    // For example "COM3 [1041] Read Data: Done", or "[?]" before the logger was identified.
    QString line = r.port + QStringLiteral(" [") + serial(r) + QStringLiteral("] ") + BatchRun::stepCaption(step)
                   + QStringLiteral(": ") + state(r.steps[step]);
    const QString d = detail(r);
    // The detail goes only on the step that met it, and not on a Stopped step, whose state already
    // says so.
    if (step == r.detailStep && !d.isEmpty() && r.steps[step] != FleetRow::State::Stopped)
        line += QStringLiteral(" (") + d + QLatin1Char(')');
    return line;
}

BatchRecord record(const FleetRow &r)
{
    BatchRecord rec;
    rec.utc = r.started;
    rec.port = r.port;
    if (r.identified) {
        rec.serial = QString::number(r.serial);
        rec.deviceName = r.name;
        rec.software = r.software;
    }
    for (int i = 0; i < int(r.steps.size()); ++i) {
        // The report keeps "" for a step that did not run.
        rec.results[i] = r.steps[i] == FleetRow::State::Skipped ? QString() : state(r.steps[i]);
    }
    rec.read = r.read;
    // The serial is reported as written once the write step did anything but NotRun or Skipped,
    // even if it failed. The -1 and -2 markers are kept out by the >= 0 test.
    if (r.serialToWrite >= 0 && r.steps[BatchRun::WriteSettings] != FleetRow::State::NotRun
        && r.steps[BatchRun::WriteSettings] != FleetRow::State::Skipped)
        rec.serialWritten = QString::number(r.serialToWrite);
    rec.settingsSha256 = r.settingsSha256;
    rec.outcome = result(r);
    return rec;
}

} // namespace FleetText

} // namespace trovik
