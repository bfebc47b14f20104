#pragma once
#include "track/datachecks.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace trovik {

// setup.cfg, the preferences file in the application folder: "Version=4.2"
// and then one "key=value" line per preference, CR LF line ends, the system's
// 8-bit code page. This is the file format: its keys (the names of the Setup
// window's controls), their order and how a line is read. Keys a reader does
// not know are skipped.
class SetupFile
{
public:
    enum class Form {
        Check,      // "0", "1" ("2" grey); a line with anything else is ignored
        Option,     // "True"/"False" (any case) or a number, per button of a group
        Text,       // the text as it stands, up to a second "="
        Remembered  // a remembered value (a folder may hold "="): the rest of the line; left out while empty
    };
    struct Key {
        QString key;     // as written in the file
        QString control; // the preference it holds: a control name, "Speed(2)" for an option button
        Form form;
        QString group;   // Option: the option array
        int index = -1;  // Option: the button's index
    };

    // Remembered values (no control shows them): where data was last saved
    // (Read Data), the batch target with its format (the ending, "gpx"), and the
    // map behind Track View's plan ("none", "osm", "address" or "file") with the
    // last tile address and tile file.
    static constexpr const char *kDataFolder = "Data_Folder";
    static constexpr const char *kBatchFolder = "Batch_Folder";
    static constexpr const char *kBatchFormat = "Batch_Format";
    static constexpr const char *kMapSource = "Map_Source";
    static constexpr const char *kMapAddress = "Map_Address";
    static constexpr const char *kMapFile = "Map_File";

    // The keys in the order they are written, after the "Version" line.
    static const std::vector<Key> &keys();
    static const Key *find(const QString &key);
    // The data checks' keys: a rule's check box and its limit box (null for a
    // rule without a limit).
    static const char *checkKey(CheckRule rule);
    static const char *limitKey(CheckRule rule);

    // The whole file for the values the caller gives per key.
    static QByteArray text(const std::function<QString(const Key &)> &valueOf);

    // One line that can be applied: the value as written and what it means.
    struct Line {
        const Key *key = nullptr;
        QString value;
        int state = 0;   // Check
        bool on = false; // Option
    };
    // The lines in file order; reading stops at a "Version" other than this
    // program's, and unreadable values are left out.
    static std::vector<Line> parse(const QByteArray &bytes);
};

} // namespace trovik
