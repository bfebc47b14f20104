/*
 * Turns a settings file's bytes into the values a multi-port run writes, by building the window's
 * controls without a window. The main control model and a settings model over it start at today's
 * factory defaults; a logger's software text, settings it just read and a name can be laid on top,
 * and then the file is loaded. The three public entry points differ only in which of these layers
 * they pass and whether the name and plausibility checks apply. The first failing check returns
 * with its problem text and leaves the values default-constructed.
 */
#include "operations/fleetsettings.h"

#include "operations/controlmodel.h"
#include "operations/controls/firmwaregating.h"
#include "operations/controls/mainwindowcontrols.h"
#include "operations/settingsform.h"
#include "operations/settingsnumbers.h"
#include "operations/writesettings.h"
#include "settings/devicename.h"
#include "settings/plausibility.h"
#include "operations/plausibilitytexts.h"
#include "operations/settingsfileform.h"
#include "settings/settingsfile.h"
#include "operations/settingsmodel.h"
#include "operations/weeklyscheduler.h"

#include <QDateTime>
#include <QDate>

namespace trovik {

namespace {

// The file over `read` (none: the factory defaults) in the settings editor,
// as the window applies it, then what Write Settings checks before it sends
// anything, in its order.
FleetSettings settingsFor(const QByteArray &file, const LoggerSettings *read, const Identity *logger,
                          bool nameChecked, bool keepThresholds, bool admin = false, const QString *name = nullptr)
{
    FleetSettings out;
    ControlModel main(QStringLiteral("hauptform"));
    defineMainWindowControls(main);
    SettingsModel settings(main);
    // Today is taken once, in UTC, and serves both the defaults and the plausibility day number,
    // so the two cannot fall on different dates around midnight.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    settings.load_defaults(false, today);
    if (logger)
        main.setText(QStringLiteral("Text_SW"), logger->software.text());
    if (read)
        showSettings(settings, *read);
    if (name)
        main.setText(QStringLiteral("Text_DevName"), *name);
    // The thresholds are saved after the read settings are shown and before the file loads.
    // keepThresholds then puts back the logger's own values, or the defaults when nothing was
    // read, over whatever the file gave.
    const double u1 = settings.U1, u2 = settings.U2;
    const int u3 = settings.U3;
    const SettingsFile::LoadResult loaded = SettingsFileForm::load(settings, file);
    // Skipped lines are collected before any check runs, so they come back even when a problem
    // stops the write.
    for (const SettingsFile::Skipped &s : loaded.skipped)
        out.skipped << QStringLiteral("line %1 skipped: %2").arg(s.line).arg(s.reason);
    if (keepThresholds) {
        settings.U1 = u1;
        settings.U2 = u2;
        settings.U3 = u3;
    }
    // An admin run skips the gating, so the options go out exactly as the file sets them.
    if (logger && !admin) {
        // Options the logger's software lacks are switched off, as Write Settings does.
        const GatingTargets targets{&main, &settings.config(), nullptr};
        apply_firmware_gating({*logger, false}, targets);
    }

    // The checks run in this fixed order and return at the first failure. A field without a number
    // is therefore reported even when the name would also be refused.
    const QList<NumberFinding> noNumber = settingsFieldsWithoutNumber(settings);
    if (!noNumber.isEmpty()) {
        out.problem = noNumberText(noNumber);
        return out;
    }
    if (nameChecked) {
        // Only the first 20 characters are checked, so characters after the 20th never cause a
        // refusal.
        const QString name = main.text(QStringLiteral("Text_DevName")).left(20);
        const QString unstorable = unstorableNameCharacters(name);
        if (!unstorable.isEmpty()) {
            out.problem = deviceNameRefusedText(name, unstorable);
            return out;
        }
    }
    // The year is passed as years since 2000, so 2024 gives 24. Admin runs take state 0, which
    // skips the plausibility message.
    const double day = dayNumber(today.year() - 2000, today.month(), today.day());
    if (const int state = admin ? 0 : plausibility_state(settings, day)) {
        out.problem = plausibilityMessage(state);
        return out;
    }
    if (main.checked(QStringLiteral("Check_Schedul")) && WeeklyScheduler::activeCells(main) == 0) {
        out.problem = schedulerWithoutHoursText();
        return out;
    }
    out.values = readSettingsControls(settings);
    return out;
}

} // namespace

FleetSettings fleetSettingsFromFile(const QByteArray &file, const Identity *logger, bool keepSpecifics)
{
    // Nothing is read here, so the file is laid over the defaults. A null logger skips both the
    // software text and the gating.
    return settingsFor(file, nullptr, logger, !keepSpecifics, false);
}

FleetSettings settingsFromFileOver(const QByteArray &file, const LoggerSettings &read, const Identity &logger,
                                   bool keepThresholds)
{
    // The name is always checked here, and only this entry point lays the file over read settings.
    return settingsFor(file, &read, &logger, true, keepThresholds);
}

FleetSettings batchSettingsFromFile(const QByteArray &file, const Identity &logger, const QString &name,
                                    bool keepSpecifics, bool admin)
{
    // `name` is set in the controls before the file is loaded.
    return settingsFor(file, nullptr, &logger, !keepSpecifics, false, admin, &name);
}

} // namespace trovik
