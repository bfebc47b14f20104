#include "ui/formwait.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace trovik {

FormWait::FormWait(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Form_wait"));
    setWindowTitle(QStringLiteral("Please Wait"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Please wait until communication with the device has finished."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    // A busy bar: the exchange has no known length, but the user sees it is alive.
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0);
    layout->addWidget(busy);
    setFixedWidth(360);
}

} // namespace trovik
