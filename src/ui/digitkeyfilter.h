#pragma once
#include <QObject>

class QLineEdit;

namespace trovik {

// Lets only the digits 0-9 and Backspace through as typed keys; every other key
// that would type something (letters, "-", ".", paste) is discarded. Text the
// program puts into the box is not affected.
class DigitKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Installs one shared filter on the box (idempotent).
    static void install(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace trovik
