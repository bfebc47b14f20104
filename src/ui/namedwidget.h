#pragma once
#include <QString>
#include <QWidget>

namespace trovik {

// A new widget carrying its control name, so the binder finds it.
template <typename W>
W *named(QWidget *parent, const QString &name)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    return w;
}

} // namespace trovik
