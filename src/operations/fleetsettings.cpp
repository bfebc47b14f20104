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

FleetSettings fleetSettingsFromFile(const QByteArray &file, const Identity *logger, bool keepSpecifics)
{
    FleetSettings out;
    ControlModel main(QStringLiteral("hauptform"));
    defineMainWindowControls(main);
    SettingsModel settings(main);
    const QDate today = QDateTime::currentDateTimeUtc().date();
    settings.load_defaults(false, today);
    if (logger)
        main.setText(QStringLiteral("Text_SW"), logger->software.text());
    const SettingsFile::LoadResult loaded = SettingsFileForm::load(settings, file);
    for (const SettingsFile::Skipped &s : loaded.skipped)
        out.skipped << QStringLiteral("line %1 skipped: %2").arg(s.line).arg(s.reason);
    if (logger) {
        // Options the logger's software lacks are switched off, as Write Settings does.
        const GatingTargets targets{&main, &settings.config(), nullptr};
        apply_firmware_gating({*logger, false}, targets);
    }

    const QList<NumberFinding> noNumber = settingsFieldsWithoutNumber(settings);
    if (!noNumber.isEmpty()) {
        out.problem = noNumberText(noNumber);
        return out;
    }
    if (!keepSpecifics) {
        const QString name = main.text(QStringLiteral("Text_DevName")).left(20);
        const QString unstorable = unstorableNameCharacters(name);
        if (!unstorable.isEmpty()) {
            out.problem = deviceNameRefusedText(name, unstorable);
            return out;
        }
    }
    const double day = dayNumber(today.year() - 2000, today.month(), today.day());
    if (const int state = plausibility_state(settings, day)) {
        out.problem = plausibilityMessage(state);
        return out;
    }
    if (main.checked(QStringLiteral("Check_Schedul")) && WeeklyScheduler::activeCells(main) == 0) {
        out.problem = QStringLiteral("Scheduler enabled but no active time window set. Either disable scheduler or "
                                     "select active time windows.");
        return out;
    }
    out.values = readSettingsControls(settings);
    return out;
}

} // namespace trovik
