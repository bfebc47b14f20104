#include "ui/ownedwindow.h"

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace trovik {

namespace {

void apply(QWidget *window, QWidget *owner)
{
    window->winId();
    owner->winId();
    if (QWindow *handle = window->windowHandle())
        if (handle->transientParent() != owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
}

// Opens a window centred over its owner the first time it is shown; later it
// comes back where the user left it.
void centreOver(QWidget *window, QWidget *owner)
{
    if (window->property("trovikPlaced").toBool() || !owner->isVisible())
        return;
    window->setProperty("trovikPlaced", true);
    const QRect frame = owner->frameGeometry();
    QRect mine = window->frameGeometry();
    mine.moveCenter(frame.center());
    window->move(mine.topLeft());
}

// Sets the owner again whenever the window is shown: a dialog without a Qt
// parent may be given another one on the way.
class Keeper : public QObject
{
public:
    Keeper(QWidget *window, QWidget *owner) : QObject(window), m_owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_owner) {
            apply(static_cast<QWidget *>(watched), m_owner);
            centreOver(static_cast<QWidget *>(watched), m_owner);
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
};

} // namespace

void ownWindow(QWidget *window, QWidget *owner)
{
    if (!window || !owner)
        return;
    apply(window, owner);
    window->installEventFilter(new Keeper(window, owner));
}

} // namespace trovik
