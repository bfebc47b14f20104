#pragma once

#include <QObject>

#include <functional>

namespace trovik {

class DeviceLink;

// Runs `fn` on the thread `home` lives on and waits for it there: at once
// when that is this thread. The windows, the prompts, the shell and the event
// log live on the window's thread; exchanges on another thread bring every
// such step home this way.
void onThreadOf(QObject &home, const std::function<void()> &fn);
// The same without waiting: at once when `home` lives on this thread, else
// when the events of its thread come round.
void postToThreadOf(QObject &home, std::function<void()> fn);

// Hands `link` to the thread of `worker`, runs `exchanges` there, brings the
// link back and then runs `after` on the thread `home` lives on. Returns at
// once: the window goes on with its own events meanwhile. What the two
// functions hold is let go of on `home`'s thread, after `after` has returned,
// so `after` may own `home`.
void runExchangesOn(DeviceLink &link, QObject *worker, QObject &home, std::function<void()> exchanges,
                    std::function<void()> after);

} // namespace trovik
