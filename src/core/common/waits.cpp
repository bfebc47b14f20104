#include "common/waits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace trovik {

bool wait_seconds(double seconds, Pace pace, const std::function<bool()> &cancelled)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 total = pace.realMs(seconds);
    if (!QCoreApplication::instance()) {
        // No event loop at all (plain command-line use): sleep is the only option.
        QThread::msleep(static_cast<unsigned long>(total > 0 ? total : 0));
        return true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A cancel flag is only ever set by an event, so look at it after each batch.
    QMetaObject::Connection awake;
    if (cancelled) {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, [&] {
                if (cancelled())
                    loop.quit();
            });
    }
    while (true) {
        if (cancelled && cancelled()) {
            QObject::disconnect(awake);
            return false;
        }
        const qint64 left = total - clock.elapsed();
        if (left <= 0)
            break;
        deadline.start(static_cast<int>(left));
        loop.exec();
    }
    QObject::disconnect(awake);
    return true;
}

} // namespace trovik
