#include "ui/ownedwindow.h"

#include <QEvent>
#include <QPointer>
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

// Sets the owner again whenever the window is shown: a dialog without a Qt
// parent may be given another one on the way.
class Keeper : public QObject
{
public:
    Keeper(QWidget *window, QWidget *owner) : QObject(window), m_owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_owner)
            apply(static_cast<QWidget *>(watched), m_owner);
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
