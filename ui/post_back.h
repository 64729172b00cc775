// The one way a worker hands work back to a window's thread: the work runs there from the
// event loop, in the order it was posted, and never once the receiver has gone (its posted
// events go with it). The worker goes on at once; it never waits for the work to run.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace ulvo::ui {

// receiver must live until this call returns; the work then runs on receiver's thread.
inline void postBack(QObject* receiver, std::function<void()> work) {
    QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
}

}  // namespace ulvo::ui
