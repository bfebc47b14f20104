#include "operations/settingsfiles.h"

#include "operations/appcontext.h"
#include "operations/settingsnumbers.h"
#include "operations/settingsfileform.h"

namespace trovik {

namespace {

// The file dialogs of "Settings to File" and "Settings from File".
Prompts::FileRequest settingsFileRequest(const QString &appFolder, bool save)
{
    Prompts::FileRequest r;
    r.title = save ? QStringLiteral("Save Settings") : QStringLiteral("Load Settings");
    r.initialName = QStringLiteral("sample.cfg");
    r.initialFolder = appFolder;
    r.filter = QStringLiteral("Config (*.cfg)|*.cfg");
    r.defaultExtension = QStringLiteral("cfg");
    r.overwritePrompt = save;
    return r;
}

} // namespace

void But_SaveSet_Click(AppContext &ctx)
{
    const QString path = ctx.prompts->saveFile(settingsFileRequest(ctx.appFolder, true)).path;
    if (path.isEmpty())
        return;
    if (!SettingsFileForm::save(*ctx.settings, path))
        ctx.prompts->message(QStringLiteral("File Error"));
}

void But_LoadSet_Click(AppContext &ctx)
{
    const QString path = ctx.prompts->openFile(settingsFileRequest(ctx.appFolder, false)).path;
    if (path.isEmpty())
        return;
    SettingsFile::LoadResult result;
    if (!SettingsFileForm::load(*ctx.settings, path, &result)) {
        ctx.prompts->message(QStringLiteral("File Error"));
        return;
    }
    // An empty or foreign file would otherwise look as if it had loaded.
    if (result.applied == 0) {
        ctx.prompts->message(noSettingsText(), {}, Prompts::Icon::Warning);
        return;
    }
    // Values that are no numbers would be written as whatever they start with.
    const QList<NumberFinding> findings = fileNumberFindings(*ctx.settings, result);
    markNumberFields(*ctx.settings, settingsFieldsWithoutNumber(*ctx.settings));
    if (!findings.isEmpty())
        ctx.prompts->message(fileNumbersText(findings), {}, Prompts::Icon::Warning);
}

QString noSettingsText()
{
    return QStringLiteral("The file holds no settings: nothing was loaded.");
}

} // namespace trovik
