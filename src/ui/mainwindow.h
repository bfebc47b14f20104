#pragma once
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace trovik {

class ControlModel;

// The main window "hauptform": connection, identity, status, device commands
// and application buttons on the left, the settings editor on the right.
// Every control carries its control name as objectName and is bound to the
// "hauptform" model; the controller connects the buttons.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(ControlModel &model, QWidget *parent = nullptr);

    QPushButton *button(const QString &name) const;
    QComboBox *portCombo() const { return m_combo; }
    // The settings editor goes here.
    QVBoxLayout *settingsArea() const { return m_settingsArea; }
    // The form whole, where the screen has room; smaller windows scroll.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Binds everything added since construction (the settings editor).
    void bindAll();

    // Asked when the user closes the window by its frame; false keeps it open.
    std::function<bool()> closing;

    // The main buttons' keys: Alt and the letter press the button.
    static const std::vector<std::pair<const char *, Qt::Key>> kButtonKeys;

signals:
    void logoClicked();
    // Closed through the window frame (not by "Exit").
    void frameClosed();
    // "About..." or F1.
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ControlModel &m_model;
    QComboBox *m_combo = nullptr;
    QVBoxLayout *m_settingsArea = nullptr;
    QWidget *m_form = nullptr;
    // The scroll area over the whole window and the form inside it.
    QWidget *makeScrollingForm();
    bool m_exiting = false;
    friend class MainController;
};

} // namespace trovik
