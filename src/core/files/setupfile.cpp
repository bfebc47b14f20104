/*
 * Holds the setup.cfg format: two fixed lists are expanded once into the ordered key table, which
 * is indexed by key text, written out by text() and read back by parse(). keys() and find() share
 * the same function-local vector. The Key pointers that find() and parse() hand out point into
 * that vector, which never changes after it is built. text() asks the caller for each key's value
 * in table order. parse() returns typed lines and leaves applying them to the caller.
 */
#include "files/setupfile.h"

#include "common/appinfo.h"
#include "common/textnum.h"

#include <QHash>

namespace trovik {

namespace {

using SetupForm = SetupFile::Form;

// One preference row. An Option row becomes one key per button, and `control` replaces the key
// only as the preference name.
struct SetupRow {
    const char *key;
    SetupForm form;
    int count = 0;                 // Option: the number of buttons
    const char *control = nullptr; // where it differs from the key
};

// FIXED NAMES: the keys below are lines of setup.cfg, which users keep;
// renaming one loses that preference from every stored file. The order is the
// file's: the keys every reader knows first, ours after them.
const SetupRow kSetupRows[] = {
    {"Check_Addname", SetupForm::Check},
    {"Check_Addserial", SetupForm::Check},
    {"Check_No_Pageread", SetupForm::Check},
    {"Check_usemem", SetupForm::Check},
    {"Check_Logfile", SetupForm::Check},
    {"Speed", SetupForm::Option, 3},
    {"Opt_Sepa", SetupForm::Option, 2},
    {"Opt_Data", SetupForm::Option, 2},
    {"Opt_Date", SetupForm::Option, 2},
    {"Temp_Corr", SetupForm::Text, 0, "Temp_corr"},
    {"TX_latency", SetupForm::Text},
    {"Check_Timezone", SetupForm::Check},
    {"Text_Timezone", SetupForm::Text},
    {"Check_Confirm", SetupForm::Check},
    {"Check_Newonly", SetupForm::Check},
    {"Check_Trace", SetupForm::Check},
    {SetupFile::kDataFolder, SetupForm::Remembered},
    {SetupFile::kBatchFolder, SetupForm::Remembered},
    {SetupFile::kBatchFormat, SetupForm::Remembered},
    {SetupFile::kMapSource, SetupForm::Remembered},
    {SetupFile::kMapAddress, SetupForm::Remembered},
    {SetupFile::kMapFile, SetupForm::Remembered},
};

// The data checks, in the rule table's order, after every key older files hold.
struct CheckKeys {
    CheckRule rule;
    const char *check;
    const char *limit;
};
// checkKey and limitKey index this array by a rule's numeric value, so each row must sit at its
// rule's value.
const CheckKeys kCheckKeys[] = {
    {CheckRule::Satellites, "Check_Flag_Sats", "Text_Flag_Sats"},
    {CheckRule::Hdop, "Check_Flag_Hdop", "Text_Flag_Hdop"},
    {CheckRule::Speed, "Check_Flag_Speed", "Text_Flag_Speed"},
    {CheckRule::Time, "Check_Flag_Time", nullptr},
    {CheckRule::Position, "Check_Flag_Position", nullptr},
};

// For example, {"Speed", Option, 3} yields "Speed(0)", "Speed(1)" and "Speed(2)", each with group
// "Speed" and index 0 to 2. Temp_Corr is written as "Temp_Corr" but names the control "Temp_corr".
// The five check rules then add eight keys, because Time and Position have no limit box.
std::vector<SetupFile::Key> buildSetupKeys()
{
    std::vector<SetupFile::Key> out;
    for (const SetupRow &r : kSetupRows) {
        const QString key = QLatin1String(r.key);
        if (r.form != SetupForm::Option) {
            out.push_back({key, r.control ? QLatin1String(r.control) : key, r.form, QString(), -1});
            continue;
        }
        for (int i = 0; i < r.count; ++i) {
            const QString item = key + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
            out.push_back({item, item, r.form, key, i});
        }
    }
    for (const CheckKeys &c : kCheckKeys) {
        out.push_back({QLatin1String(c.check), QLatin1String(c.check), SetupForm::Check, QString(), -1});
        if (c.limit)
            out.push_back({QLatin1String(c.limit), QLatin1String(c.limit), SetupForm::Text, QString(), -1});
    }
    return out;
}

// A truth value as the file holds it: True/False or a number (non-zero true).
bool setupTruth(const QString &value, bool &out)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) { out = true; return true; }
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) { out = false; return true; }
    // Anything else, such as "yes", returns false and leaves `out` untouched, so the caller drops
    // the line.
    if (!startsWithNumber(v))
        return false;
    out = leadingNumber(v) != 0;
    return true;
}

} // namespace

const std::vector<SetupFile::Key> &SetupFile::keys()
{
    // Built on the first call and never changed, so pointers into it stay valid for the program's
    // life.
    static const std::vector<Key> list = buildSetupKeys();
    return list;
}

const SetupFile::Key *SetupFile::find(const QString &key)
{
    // The index holds positions in keys(), so find() returns pointers into that same list.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < static_cast<int>(keys().size()); ++i)
            h.insert(keys()[i].key, i);
        return h;
    }();
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &keys()[*it];
}

const char *SetupFile::checkKey(CheckRule rule)
{
    return kCheckKeys[size_t(rule)].check;
}

const char *SetupFile::limitKey(CheckRule rule)
{
    // Null for Time and Position, whose rows have no limit key.
    return kCheckKeys[size_t(rule)].limit;
}

QByteArray SetupFile::text(const std::function<QString(const Key &)> &valueOf)
{
    // The Version line always comes first; parse() stops at a Version line that differs from
    // kAppVersion.
    QString out = QStringLiteral("Version=") + QLatin1String(kAppVersion) + QStringLiteral("\r\n");
    for (const Key &k : keys()) {
        const QString value = valueOf(k);
        // An empty remembered value writes no line, so a later parse() leaves that value as it
        // was.
        if (k.form == Form::Remembered && value.isEmpty())
            continue;
        out += k.key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
    // Uses the system's 8-bit code page, matching fromLocal8Bit in parse().
    return out.toLocal8Bit();
}

std::vector<SetupFile::Line> SetupFile::parse(const QByteArray &bytes)
{
    std::vector<Line> out;
    // Splitting on LF and then chopping a trailing CR reads both CR LF and bare LF files.
    const QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        // The value runs to the next "=" (a second "=" starts an ignored part).
        const QString value = line.mid(eq + 1).section(QLatin1Char('='), 0, 0);
        // Lines before any Version line are still read. A file with no Version line is read whole,
        // and a differing version drops every line after it.
        if (key == QLatin1String("Version")) {
            if (value != QLatin1String(kAppVersion))
                break;
            continue;
        }
        const Key *k = find(key);
        if (!k)
            continue;
        Line l;
        l.key = k;
        l.value = value;
        switch (k->form) {
        case Form::Check: {
            // A check box holds 0, 1 or 2 (grey); anything else is unreadable.
            const qint64 v = startsWithNumber(value) ? roundHalfEven(leadingNumber(value)) : -1;
            // A non-number becomes -1, so it is rejected just as 3 is.
            if (v < 0 || v > 2)
                continue;
            l.state = static_cast<int>(v);
            break;
        }
        case Form::Option:
            if (!setupTruth(value, l.on))
                continue;
            break;
        case Form::Text:
            break;
        case Form::Remembered:
            // Takes the whole rest of the line. For "Data_Folder=a=b" the value is "a=b", where a
            // Text key would keep only "a".
            l.value = line.mid(eq + 1);
            break;
        }
        out.push_back(l);
    }
    return out;
}

} // namespace trovik
