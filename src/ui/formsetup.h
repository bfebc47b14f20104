#pragma once
#include <QDialog>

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
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void okClicked();
    Preferences &m_prefs;
    QLabel *m_traceFolder = nullptr;
};

} // namespace trovik
