#include "ui/off_window_thread.h"

#include <QApplication>
#include <QEventLoop>
#include <QObject>

#include <memory>
#include <mutex>
#include <thread>

#include "ui/post_back.h"

namespace ulvo::ui {

bool runOffWindowThread(std::function<void()> work) {
    // The receiver and the loop live only while this call waits; the thread posts to the
    // receiver only under the lock, while it is still there, and what it posts runs only
    // while the receiver lives.
    struct Shared {
        std::mutex lock;
        QObject* receiver = nullptr;
        QEventLoop* loop = nullptr;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    QObject receiver;
    bool returned = false;
    shared->receiver = &receiver;
    shared->loop = &loop;
    std::thread([shared, work = std::move(work), returnedAt = &returned] {
        work();
        std::lock_guard hold(shared->lock);
        if (shared->receiver == nullptr) return;
        postBack(shared->receiver, [loop = shared->loop, returnedAt] {
            *returnedAt = true;
            loop->quit();
        });
    }).detach();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    loop.exec();
    QApplication::restoreOverrideCursor();
    std::lock_guard hold(shared->lock);
    shared->receiver = nullptr;
    return returned;
}

}  // namespace ulvo::ui
