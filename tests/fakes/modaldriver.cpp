/*
 * Polls every 20 ms for the active modal widget, and each new dialog is answered once. File
 * dialogs go to the callback and are cancelled if it leaves them open. Message boxes are recorded,
 * offered to the callback, then answered.
 */
#include "fakes/modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace trovik::test {

ModalDriver::ModalDriver()
{
    // The timer still fires inside a modal dialog's own event loop, which is what lets it answer
    // the dialog.
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

void ModalDriver::pressAccept(QFileDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The first button is the fallback, and the last button with AcceptRole replaces it.
    QAbstractButton *button = box ? box->buttons().value(0) : nullptr;
    if (box)
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                button = b;
    if (button)
        button->click();
    else
        QMetaObject::invokeMethod(dialog, "accept");
}

void ModalDriver::chooseFile(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    pressAccept(dialog);
}

void ModalDriver::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) {
        // Clearing the record when no modal dialog is open lets a widget shown again later be
        // answered again.
        m_handled = nullptr;
        return;
    }
    if (w == m_handled)
        return;
    m_handled = w;
    if (auto *file = qobject_cast<QFileDialog *>(w)) {
        fileDialogs << file->windowTitle();
        if (onFileDialog)
            onFileDialog(file);
        if (file->isVisible())
            file->reject();
        return;
    }
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        messages << box->text();
        if (onMessageBox)
            onMessageBox(box);
        if (!box->isVisible())
            return;
        // The order is Yes or No as answerYes says, then OK, then reject as a last resort.
        QAbstractButton *b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        if (!b)
            b = box->button(QMessageBox::Ok);
        if (b)
            b->click();
        else
            box->reject();
    }
}

} // namespace trovik::test
