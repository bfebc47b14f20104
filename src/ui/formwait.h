#pragma once
#include <QWidget>

namespace trovik {

// "Please Wait": the modeless notice shown while the program talks to a logger.
class FormWait : public QWidget
{
    Q_OBJECT
public:
    explicit FormWait(QWidget *parent = nullptr);
};

} // namespace trovik
