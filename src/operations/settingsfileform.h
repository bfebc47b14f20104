#pragma once
#include "settings/settingsfile.h"

class QIODevice;

namespace trovik {

class ControlModel;
class SettingsModel;

// The settings editor's side of a settings file: the file holds the editor's
// controls as they stand, not LoggerSettings. A text goes out and comes back
// as typed (empty, non-numeric, with a fraction), a check box keeps its grey
// state, a scheduler cell any caption, an option group no selection; and a
// partial file changes only the fields it names, each through the model with
// its change rules, in file order.
class SettingsFileForm
{
public:
    using Entry = SettingsFile::Entry;
    using LoadResult = SettingsFile::LoadResult;

    // The model of the window an entry's control belongs to (Codes: the main window's).
    static const ControlModel &model(const SettingsModel &settings, SettingsFile::Window window);
    static ControlModel &model(SettingsModel &settings, SettingsFile::Window window);

    // The value of an entry as the file writes it.
    static QString valueText(const SettingsModel &settings, const Entry &entry);
    // The whole file.
    static QByteArray save(const SettingsModel &settings);
    // Writes the file whole: on failure an existing file stays as it was and
    // `error` says why.
    static bool save(const SettingsModel &settings, const QString &path, QString *error = nullptr);

    // Applies the lines in file order through the models, so every field rule
    // runs as for a user's change. A line that cannot be applied is skipped and
    // listed; the fields it names keep their values.
    static LoadResult load(SettingsModel &settings, QIODevice &device);
    static LoadResult load(SettingsModel &settings, const QByteArray &bytes);
    // False when the file cannot be opened (no field has changed); `error` says why.
    static bool load(SettingsModel &settings, const QString &path, LoadResult *result = nullptr,
                     QString *error = nullptr);
    // Applies a file read.
    static LoadResult apply(SettingsModel &settings, const SettingsFile::Draft &draft);
    // Applies one "key=value" line; the reason when it was skipped, else empty.
    static QString applyLine(SettingsModel &settings, const QByteArray &line, QString *key = nullptr,
                             QString *value = nullptr);

private:
    static void applyValue(SettingsModel &settings, const SettingsFile::DraftValue &value);
};

} // namespace trovik
