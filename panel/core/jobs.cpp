// What the panel hands its worker and takes back: a job over a copy of the panel state, the
// poll's state it made and its effects applied on the window's thread with the windows'
// changes made again on it, and what the user asks meanwhile, kept in order for after it
// (see panel.h).
#include "panel/core/panel.h"

#include <algorithm>

#include "panel/core/panel_internal.h"

namespace wlumora {
using namespace detail;

void Panel::useLibraries(std::function<void()> work, std::function<void()> done, LibraryLock lock) {
    if (destroyed_) return;
    laneQueue_.push_back(LaneWork{std::move(work), std::move(done), lock});
    if (!lane_.busy()) startLane();
}

void Panel::startLane() {
    if (laneQueue_.empty() || destroyed_) return;
    LaneWork next = std::move(laneQueue_.front());
    laneQueue_.erase(laneQueue_.begin());
    laneDone_ = std::move(next.done);
    lane_.start(
        [work = std::move(next.work), lock = next.lock](const RefreshWorker::StopFlag&) {
            if (lock == LibraryLock::kHeld) {
                std::lock_guard<std::mutex> hold(libraryLock());
                work();
            } else {
                work();
            }
        },
        collectOnWindowThread(&Panel::collectLane));
}

bool Panel::collectLane() {
    if (!lane_.busy()) return true;
    if (!lane_.collect()) return false;
    const std::function<void()> done = std::move(laneDone_);
    laneDone_ = nullptr;
    // The next work starts before this one's done, which may open a modal box.
    startLane();
    if (done) done();
    return true;
}

std::function<void()> Panel::collectOnWindowThread(bool (Panel::*collect)()) {
    PanelDesktop* desktop = &desktop_;
    std::weak_ptr<Panel*> alive = alive_;
    return [desktop, alive, collect] {
        desktop->post([alive, collect] {
            if (auto panel = alive.lock()) ((*panel)->*collect)();
        });
    };
}

void Panel::startRefresh(std::function<void(Pass&)> body) {
    auto job = std::make_shared<Job>(state_);
    job_ = job;
    worker_.start(
        [job, body = std::move(body)](const RefreshWorker::StopFlag& stop) {
            Pass pass{job->work, job->inputs, &job->kept, &stop};
            body(pass);
        },
        collectOnWindowThread(&Panel::collectRefresh));
}

void Panel::change(const std::function<void(PollState&)>& edit) {
    edit(state_);
    if (job_) job_->changes.push_back(edit);
}

void Panel::stopRefresh() {
    if (!worker_.busy()) return;
    worker_.stop();
    job_.reset();
    state_.pollBusy = false;
}

bool Panel::collectRefresh() {
    if (!worker_.busy()) return true;
    if (tickDepth_ > 0 || !worker_.collect()) return false;
    std::shared_ptr<Job> done = std::move(job_);
    applyRefresh(*done);
    return !worker_.busy();
}

void Panel::awaitRefresh() {
    while (tickDepth_ == 0 && (worker_.busy() || lane_.busy())) {
        if (worker_.busy()) {
            worker_.waitUntilReturned();
            collectRefresh();
        } else {
            awaitLibraries();
        }
    }
}

void Panel::awaitLibraries() {
    while (lane_.busy()) {
        lane_.waitUntilReturned();
        collectLane();
    }
}

void Panel::applyRefresh(Job& done) {
    if (destroyed_) return;
    {
        TickGuard guard(*this);
        static_cast<PollState&>(state_) = done.work;
        for (const auto& edit : done.changes) edit(state_);
        for (auto& effect : done.kept) {
            if (destroyed_) return;
            effect(*this);
        }
    }
    runLater();
}

bool Panel::mayRunNow(const Later& l) const { return !switching_ && !(l.afterRefresh && worker_.busy()); }

bool Panel::afterRefreshAndSwitch(std::function<void()> action) { return later(Later{std::move(action), true}); }

bool Panel::afterSwitch(std::function<void()> action) { return later(Later{std::move(action), false}); }

bool Panel::later(Later l) {
    // What waits keeps its order: an action that waits for the refresh waits behind those
    // queued before it. One of them run again from the queue is not held back by those still
    // behind it.
    const bool wait = switching_ || (l.afterRefresh && (worker_.busy() || (!draining_ && !later_.empty())));
    if (!wait) return false;
    later_.push_back(std::move(l));
    return true;
}

void Panel::runLater() {
    while (!destroyed_ && !later_.empty()) {
        const auto next = std::find_if(later_.begin(), later_.end(), [this](const Later& l) { return mayRunNow(l); });
        if (next == later_.end()) return;
        Later action = std::move(*next);
        later_.erase(next);
        draining_ = true;
        action.action();
        draining_ = false;
    }
}

}  // namespace wlumora
