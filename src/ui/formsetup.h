#pragma once
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;

namespace trovik {

class Preferences;

// "Control Center Setup": the preferences, bound to the Form_Setup model.
// Modeless; "Ok" clamps the TX latency and hides it.
class FormSetup : public QDialog
{
    Q_OBJECT
public:
    FormSetup(Preferences &prefs, QWidget *parent = nullptr);
    // Where "Record the serial exchange" puts its files, shown beside it.
    void setTraceFolder(const QString &folder);

signals:
    // The dialog was left ("Ok" or the window frame): the main window comes back.
    void finishedEditing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape: as "Cancel".
    void reject() override;

private:
    void okClicked();
    // "Cancel": the values the window opened with come back.
    void cancelClicked();

    struct Kept {
        QString name;
        QString text;
        int value;
    };
    Preferences &m_prefs;
    QList<Kept> m_opened; // the values when the window was opened
    QLabel *m_traceFolder = nullptr;
};

} // namespace trovik
