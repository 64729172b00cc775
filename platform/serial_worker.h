// A thread of its own that runs tasks one after another in the order they were posted, for
// calls that can wait (the peer-to-peer component): the window's thread posts and goes on,
// and each task posts its reply back. At its end the worker is let go, never joined: the
// tasks posted before still run, in order, on its thread, and then it ends by itself. A task
// therefore holds what it uses itself (shared ownership), never its poster.
#pragma once

#include <functional>
#include <memory>

#include "platform/plat_api.h"

namespace ulvo::plat {

class ULVO_PLAT_API SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

}  // namespace ulvo::plat
