#pragma once
#include "operations/controlmodel.h"
#include "files/adminwords.h"
#include "files/setupfile.h"
#include "track/datachecks.h"

#include <QObject>

namespace trovik {

// The preferences of "Control Center Setup" (window Form_Setup): its controls
// are the live store every other part reads at the moment it needs a value.
// setup.cfg in the application folder keeps them between runs.
class Preferences : public QObject
{
    Q_OBJECT
public:
    explicit Preferences(QObject *parent = nullptr);

    ControlModel &model() { return m_model; }
    const ControlModel &model() const { return m_model; }

    void setAdminWords(const AdminWords &words) { m_words = words; }

    // Readers.
    bool logfileEnabled() const { return m_model.checked(QStringLiteral("Check_Logfile")); }
    // TX_latency as the pause in ms: rounded to 16 bits, a non-number is 0.
    int txLatencyMs() const;
    // TX_latency as typed (the link reads the pause from it for every exchange).
    QString txLatencyText() const { return m_model.text(QStringLiteral("TX_latency")); }

    // The data checks as the "Data checks" group sets them; a limit that is
    // no valid number counts as the rule's default.
    DataCheckSettings dataChecks() const;
    // The control names of a rule: its check box and its limit box (null
    // for a rule without a limit).
    static const char *checkControl(CheckRule rule);
    static const char *limitControl(CheckRule rule);

    // The file's text for the current values (CR LF lines, fixed order).
    QByteArray setupText() const;
    // Applies a setup.cfg text; a "Version" other than 4.2 stops reading.
    void applySetupText(const QByteArray &text);

    // setup.cfg in the folder: replaced whole. False when it could not be written.
    bool save_setup(const QString &appFolder) const;
    // Missing or unreadable: keep the values.
    void load_setup(const QString &appFolder);

    // The "Ok" button: clamps TX_latency (a non-number counts as out of range)
    // and puts back the default of a data check limit that is no valid number.
    void acceptOk();

    // Folders the save dialogs remember in setup.cfg: where data was last
    // saved (Read Data) and the batch target with its format.
    static constexpr const char *kDataFolder = SetupFile::kDataFolder;
    static constexpr const char *kBatchFolder = SetupFile::kBatchFolder;
    static constexpr const char *kBatchFormat = SetupFile::kBatchFormat; // the ending, "gpx"
    // The map behind Track View's plan: "none", "osm", "address" or "file",
    // and the last tile address and tile file chosen.
    static constexpr const char *kMapSource = SetupFile::kMapSource;
    static constexpr const char *kMapAddress = SetupFile::kMapAddress;
    static constexpr const char *kMapFile = SetupFile::kMapFile;
    // The folder remembered under `key` while it still exists, else `fallback`.
    QString folderOr(const char *key, const QString &fallback) const;
    void remember(const char *key, const QString &value);

    static QString setupPath(const QString &appFolder);

signals:
    // Effects of the password field; each fires when the whole word is typed.
    void adminRequested();
    void unbrickUnlocked();
    void updaterUnlocked();
    void cameraUnlocked();

private:
    void installRules();

    ControlModel m_model;
    AdminWords m_words;
};

} // namespace trovik
