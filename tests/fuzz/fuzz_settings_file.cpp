// The settings-file loader: key=value lines applied through the field rules,
// then the file written again from what the fields hold.
#include "operations/controls/mainwindowcontrols.h"
#include "operations/controlmodel.h"
#include "fuzzinput.h"
#include "operations/settingsfileform.h"
#include "operations/settingsmodel.h"

#include <QDate>

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApp();
    ControlModel main(QStringLiteral("hauptform"));
    defineMainWindowControls(main);
    SettingsModel settings(main);
    settings.load_defaults(false, QDate(2024, 5, 4));
    const SettingsFile::LoadResult result = SettingsFileForm::load(settings, fuzz::view(data, size));
    if (result.applied < 0)
        __builtin_trap();
    const QByteArray saved = SettingsFileForm::save(settings);
    if (saved.count("\r\n") != 229)
        __builtin_trap(); // the file always has its 229 lines
    return 0;
}
