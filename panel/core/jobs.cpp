// What the panel hands its worker and takes back: a job over a copy of the panel state, the
// poll's state it made and its effects applied on the window's thread with the windows'
// changes made again on it, and what the user asks meanwhile, kept in order for after it
// (see panel.h).
#include "panel/core/panel.h"

#include <algorithm>

#include "panel/core/panel_internal.h"

namespace wlumora {
using namespace detail;

void Panel::useLibraries(std::function<void()> work, std::function<void()> done) {
    // The switch's own library work runs during it; anything's waits for the job before it.
    if (destroyed_ || later([this, work, done] { useLibraries(work, done); }, true, false)) return;
    startRefresh([work = std::move(work), done = std::move(done)](Pass& pass) {
        {
            std::lock_guard<std::mutex> hold(libraryLock());
            work();
        }
        // Outside the applied refresh's guard: done may open a modal box.
        pass.show([done](Panel& panel) { panel.later_.insert(panel.later_.begin(), Later{done, false, false}); });
    }, true);
}

void Panel::startRefresh(std::function<void(Pass&)> body, bool forWindow) {
    auto job = std::make_shared<Job>();
    job->work = state_;
    job->forWindow = forWindow;
    job_ = job;
    // The job reaches the panel only through the desktop's post, which asks the panel, if it
    // is still there, to collect it.
    PanelDesktop* desktop = &desktop_;
    std::weak_ptr<Panel*> alive = alive_;
    worker_.start(
        [job, body = std::move(body)](const RefreshWorker::StopFlag& stop) {
            Pass pass{job->work, &job->kept, &stop};
            body(pass);
        },
        [desktop, alive] {
            desktop->post([alive] {
                if (auto panel = alive.lock()) (*panel)->collectRefresh();
            });
        });
}

void Panel::change(const std::function<void(PollState&)>& edit) {
    edit(state_);
    if (job_) job_->changes.push_back(edit);
}

void Panel::stopPollJob() {
    if (job_ && !job_->forWindow) stopRefresh();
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
    while (worker_.busy() && tickDepth_ == 0) {
        worker_.waitUntilReturned();
        collectRefresh();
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

bool Panel::mayRunNow(const Later& l) const {
    return !(l.forSwitch && switching_) && !(l.afterRefresh && worker_.busy());
}

bool Panel::later(std::function<void()> action, bool afterRefresh, bool forSwitch) {
    // What waits keeps its order: an action waits behind those queued before it, except, for
    // one that may run during a switch, those held by the switch alone. One of them run again
    // from the queue is not held back by those still behind it.
    const auto ahead = [&](const Later& l) { return !(switching_ && l.forSwitch && !forSwitch); };
    const bool wait = (forSwitch && switching_) ||
                      (afterRefresh && (worker_.busy() || (!draining_ && std::any_of(later_.begin(), later_.end(), ahead))));
    if (!wait) return false;
    later_.push_back({std::move(action), afterRefresh, forSwitch});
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
