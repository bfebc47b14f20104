/*
 * Moves work between Qt threads. Two helpers run a function on the thread of a given object, one
 * waiting and one not. runExchangesOn sends a device link and its exchanges to a worker thread and
 * queues the follow-up back home.
 */
#include "operations/exchangethread.h"

#include "link/devicelink.h"

#include <QCoreApplication>
#include <QThread>

namespace trovik {

void onThreadOf(QObject &home, const std::function<void()> &fn)
{
    // A blocking queued call to an object on the calling thread would wait on itself, so that case
    // runs directly.
    if (QThread::currentThread() == home.thread())
        fn();
    else
        QMetaObject::invokeMethod(&home, fn, Qt::BlockingQueuedConnection);
}

void postToThreadOf(QObject &home, std::function<void()> fn)
{
    if (QThread::currentThread() == home.thread())
        fn();
    else
        QMetaObject::invokeMethod(&home, std::move(fn), Qt::QueuedConnection);
}

void runExchangesOn(DeviceLink &link, QObject *worker, QObject &home, std::function<void()> exchanges,
                    std::function<void()> after)
{
    QThread *homeThread = home.thread();
    link.moveAllToThread(worker->thread());
    QObject *back = &home;
    QMetaObject::invokeMethod(
        worker,
        [&link, homeThread, back, exchanges = std::move(exchanges), after = std::move(after)]() mutable {
            exchanges();
            // Not on this thread: what it holds may own `home`.
            QMetaObject::invokeMethod(back, [gone = std::move(exchanges)] {}, Qt::QueuedConnection);
            // The link goes back before after is queued, so after finds it on home's thread.
            link.moveAllToThread(homeThread);
            QMetaObject::invokeMethod(back, [after = std::move(after)]() mutable {
                // after may destroy home, so its captures move to a call queued on the application
                // object and are released only once this call has returned.
                after();
                // After this call, which comes from `home` itself.
                QMetaObject::invokeMethod(QCoreApplication::instance(), [gone = std::move(after)] {},
                                          Qt::QueuedConnection);
            }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace trovik
