#pragma once
#include "settings/loggersettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace trovik {

// A settings file ("*.cfg"): the values of the settings fields as the user sees
// them, one "key=value" line each, CR LF line ends, one byte per character
// (Latin-1), so settings files kept for years load unchanged. This is the
// file format: its keys, their order, how a line is read into a typed draft,
// and how a draft becomes LoggerSettings. Neither direction talks to a device
// or to a window.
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

    // The whole file for the values the caller gives per entry (as the file
    // writes them: see Form), in the file's order.
    static QByteArray text(const std::function<QString(const Entry &)> &valueText);
    // Writes the bytes whole (QSaveFile): on failure an existing file stays as
    // it was and `error` says why.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

    // One line of a file that names a field: the value exactly as written
    // (a text goes out and comes back as typed: empty, non-numeric, with a
    // fraction; a scheduler cell any caption) and, by the entry's form, what
    // it means.
    struct DraftValue {
        const Entry *entry = nullptr;
        QString text;      // the value as the file gives it
        int state = 0;     // Check: 0, 1 or 2
        bool on = false;   // Option: the button is set
        double code = 0;   // Code: the leading number (U3 rounded to a whole code)
    };
    struct Skipped {
        int line = 0;     // 1-based
        QByteArray text;  // the line as it stands in the file
        QString reason;
    };
    // A file read: the lines that name a field, in file order (a partial file
    // changes only the fields it names), and the lines that cannot be used.
    struct Draft {
        std::vector<DraftValue> values;
        QList<Skipped> skipped;
    };

    // Reads lines ending in CR LF, LF or CR; a last line may lack its end.
    static Draft parse(QIODevice &device);
    static Draft parse(const QByteArray &bytes);
    // Reads one "key=value" line; the reason when it cannot be used, else
    // empty. `key` and `value` receive the line's pieces.
    static QString parseLine(const QByteArray &line, DraftValue *out, QString *key = nullptr,
                             QString *value = nullptr);

    // The draft on top of `base`, line by line in file order, then kept inside
    // the field limits (normalised). A check box's grey state counts as clear.
    static LoggerSettings toSettings(const Draft &draft, const LoggerSettings &base);
    // The value of an entry as the file writes it for `settings`.
    static QString valueText(const LoggerSettings &settings, const Entry &entry);

    // A scheduler cell as the file (and the grid) writes it: "A", "B" or "-";
    // any other caption is no slot.
    static LoggerSettings::Slot slotOf(const QString &caption);
    static QString captionOf(LoggerSettings::Slot slot);

    struct LoadResult {
        int applied = 0;
        QHash<QString, QString> values; // key -> the value the file gave it (the last one applied)
        QList<Skipped> skipped;
    };
    // What a draft amounts to when it is applied.
    static LoadResult summary(const Draft &draft);
};

} // namespace trovik
