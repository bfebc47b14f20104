#pragma once
#include "common/controlmodel.h"
#include "files/adminwords.h"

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

    // The file's text for the current values (CR LF lines, fixed order).
    QByteArray setupText() const;
    // Applies a setup.cfg text; a "Version" other than 4.2 stops reading.
    void applySetupText(const QByteArray &text);

    // setup.cfg in the folder: replaced whole. False when it could not be written.
    bool save_setup(const QString &appFolder) const;
    // Missing or unreadable: keep the values.
    void load_setup(const QString &appFolder);

    // The "Ok" button: clamps TX_latency (a non-number counts as out of range).
    void acceptOk();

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
