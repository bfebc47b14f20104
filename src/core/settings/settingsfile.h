#pragma once
#include <QByteArray>
#include <QList>
#include <QHash>
#include <QString>

#include <vector>

class QIODevice;

namespace trovik {

class ControlModel;
class SettingsModel;

// A settings file ("*.cfg"): the values of the settings fields as the user sees
// them, one "key=value" line each, CR LF line ends, one byte per character
// (Latin-1), so settings files kept for years load unchanged. Neither
// direction talks to a device.
class SettingsFile
{
public:
    enum class Form {
        Text,   // the field's text
        Check,  // "0", "1" ("2" for the grey state)
        Option, // "True" / "False" per button of a group
        Cell,   // a scheduler cell's caption
        Code    // a voltage threshold code with its sign position (" 183.6")
    };
    enum class Window { Main, Config, Camera, Codes };

    struct Entry {
        QString key;     // control name, "Option_Mode(3)", "Command1(167)", "U1"
        Form form;
        Window window;
        QString group;   // the option array or "Command1"; empty for single controls
        int index;       // the item's index in its group; -1 for single controls
        QString caption; // what the field is called where the control has no caption of its own
    };

    // The 229 entries in the order they are written.
    static const std::vector<Entry> &entries();
    // The entry of a key (exact, case-sensitive), or null.
    static const Entry *find(const QString &key);

    // The model of the window an entry's control belongs to (Codes: the main window's).
    static const ControlModel &model(const SettingsModel &settings, Window window);
    static ControlModel &model(SettingsModel &settings, Window window);

    // The value of an entry as the file writes it.
    static QString valueText(const SettingsModel &settings, const Entry &entry);
    // The whole file.
    static QByteArray save(const SettingsModel &settings);
    // Writes the file whole (QSaveFile): on failure an existing file stays as it
    // was and `error` says why.
    static bool save(const SettingsModel &settings, const QString &path, QString *error = nullptr);

    struct Skipped {
        int line = 0;     // 1-based
        QByteArray text;  // the line as it stands in the file
        QString reason;
    };
    struct LoadResult {
        int applied = 0;
        QHash<QString, QString> values; // key -> the value the file gave it (the last one applied)
        QList<Skipped> skipped;
    };

    // Applies the lines in file order through the models, so every field rule
    // runs as for a user's change. A line that cannot be applied is skipped and
    // listed; the fields it names keep their values. Lines may end in CR LF,
    // LF or CR.
    static LoadResult load(SettingsModel &settings, QIODevice &device);
    static LoadResult load(SettingsModel &settings, const QByteArray &bytes);
    // False when the file cannot be opened (no field has changed); `error` says why.
    static bool load(SettingsModel &settings, const QString &path, LoadResult *result = nullptr,
                     QString *error = nullptr);

    // Applies one "key=value" line; the reason when it was skipped, else empty.
    // `key` and `value` receive the line's pieces.
    static QString applyLine(SettingsModel &settings, const QByteArray &line, QString *key = nullptr,
                             QString *value = nullptr);
};

} // namespace trovik
