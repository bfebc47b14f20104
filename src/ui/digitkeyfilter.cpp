/*
 * Keeps line edits to typed digits. One filter, parented to the application and made on the first
 * install, serves every edit. An edit carrying the trovikDigitsOnly property is skipped, so a
 * second install adds nothing.
 */
#include "ui/digitkeyfilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

namespace trovik {

void DigitKeyFilter::install(QLineEdit *edit)
{
    if (!edit || edit->property("trovikDigitsOnly").toBool())
        return;
    static DigitKeyFilter *shared = new DigitKeyFilter(QCoreApplication::instance());
    edit->setProperty("trovikDigitsOnly", true);
    edit->installEventFilter(shared);
}

bool DigitKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Paste is tested before the Control modifier, because Ctrl+V would otherwise pass as a
    // Control shortcut and bring any text in.
    if (key->matches(QKeySequence::Paste))
        return true;
    if (key->key() == Qt::Key_Backspace)
        return false;
    if (key->modifiers() & Qt::ControlModifier)
        return false; // copy, select all, undo: they type nothing

    const QString text = key->text();
    if (text.isEmpty())
        return false; // cursor movement, Delete, Tab and the like type nothing
    // Exactly one character from 0 to 9 passes; a multi-character text is swallowed even if it is
    // all digits.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))
        return false;
    return true;
}

} // namespace trovik
