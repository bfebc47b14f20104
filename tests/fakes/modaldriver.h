#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace trovik::test {

// Answers the real modal dialogs of a window under test, as a user would:
// a file dialog is handed to `onFileDialog` (which fills it in and presses a
// button, or leaves it to be cancelled), a message box is read into `messages`
// and closed with OK (a question with `answerYes`, else No), or handed to
// `onMessageBox` to be answered there (with keys, say).
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    ModalDriver();

    std::function<void(QFileDialog *)> onFileDialog;
    std::function<void(QMessageBox *)> onMessageBox; // what it leaves open is answered as below
    bool answerYes = false;
    QStringList messages;
    QStringList fileDialogs; // their titles

    // Presses the dialog's accept button (Save / Open).
    static void pressAccept(QFileDialog *dialog);
    // Picks `path` as a user types it and presses the accept button.
    // (selectFile() leaves the name box alone while it has the focus.)
    static void chooseFile(QFileDialog *dialog, const QString &path);

private:
    void poll();
    QTimer m_timer;
    QPointer<QWidget> m_handled; // the dialog answered last, while it is open
};

} // namespace trovik::test
