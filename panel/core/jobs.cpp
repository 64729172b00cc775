// What the panel hands its worker and takes back: a job over a copy of the panel state,
// the state and the effects it made applied on the window's thread, and what the user asks
// meanwhile, kept in order for after it (see panel.h).
#include "panel/core/panel.h"

#include <algorithm>
#include <cstring>

#include "panel/core/panel_internal.h"

namespace wlumora {
namespace {

bool sameProfiles(const std::array<AccessPointProfile, kProfileCount>& a,
                  const std::array<AccessPointProfile, kProfileCount>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(AccessPointProfile) * kProfileCount) == 0;
}

// What the refresh changed of the state it started from reaches the live state; what it left
// alone keeps what the window's thread made of it meanwhile.
void merge(const PanelState& base, const PanelState& work, PanelState& live) {
#define WLUMORA_MERGE(member) \
    if (!(work.member == base.member)) live.member = work.member
    if (!sameProfiles(work.profiles, base.profiles)) live.profiles = work.profiles;
    WLUMORA_MERGE(currentProfile);
    WLUMORA_MERGE(portStatus);
    WLUMORA_MERGE(wirelessState);
    WLUMORA_MERGE(txRate);
    WLUMORA_MERGE(currentChannel);
    WLUMORA_MERGE(encryptionState);
    WLUMORA_MERGE(networkLabel);
    WLUMORA_MERGE(stationId);
    WLUMORA_MERGE(apFound);
    WLUMORA_MERGE(apAddressText);
    WLUMORA_MERGE(wanAddressText);
    WLUMORA_MERGE(ownAddressText);
    WLUMORA_MERGE(stationNames);
    WLUMORA_MERGE(stationCount);
    WLUMORA_MERGE(modemPresent);
    WLUMORA_MERGE(modemIconShown);
    WLUMORA_MERGE(dialState);
    WLUMORA_MERGE(dialledNumberText);
    WLUMORA_MERGE(peerAddressText);
    WLUMORA_MERGE(connectSpeed);
    WLUMORA_MERGE(connectTime);
    WLUMORA_MERGE(trafficIn);
    WLUMORA_MERGE(trafficOut);
    WLUMORA_MERGE(connectOctetsIn);
    WLUMORA_MERGE(connectOctetsOut);
    WLUMORA_MERGE(lastModemEvent);
    WLUMORA_MERGE(errorCountdown);
    WLUMORA_MERGE(modemBusy);
    WLUMORA_MERGE(connectRequested);
    WLUMORA_MERGE(currentIsp);
    WLUMORA_MERGE(connectedIspName);
    WLUMORA_MERGE(pppoeState);
    WLUMORA_MERGE(tickCounter);
    WLUMORA_MERGE(pollBusy);
#undef WLUMORA_MERGE
}

}  // namespace

using namespace detail;

void Panel::useLibraries(std::function<void()> work, std::function<void()> done) {
    if (destroyed_ || later([this, work, done] { useLibraries(work, done); })) return;
    startRefresh([work = std::move(work), done = std::move(done)](Pass& pass) {
        {
            std::lock_guard<std::mutex> hold(libraryLock());
            work();
        }
        // Outside the applied refresh's guard: done may open a modal box.
        pass.show([done](Panel& panel) { panel.later_.insert(panel.later_.begin(), Later{done, false}); });
    });
}

void Panel::startRefresh(std::function<void(Pass&)> body) {
    auto job = std::make_shared<Job>();
    job->base = state_;
    job->work = state_;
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
        merge(done.base, done.work, state_);
        for (auto& effect : done.kept) {
            if (destroyed_) return;
            effect(*this);
        }
    }
    runLater();
}

bool Panel::later(std::function<void()> action, bool afterRefresh) {
    // What waits keeps its order; one of them run again from the queue is not held back by
    // those still behind it.
    const bool wait = switching_ || (afterRefresh && (worker_.busy() || (!later_.empty() && !draining_)));
    if (!wait) return false;
    later_.push_back({std::move(action), afterRefresh});
    return true;
}

void Panel::runLater() {
    while (!destroyed_ && !switching_ && !later_.empty()) {
        auto next = later_.begin();
        if (next->afterRefresh && worker_.busy()) {
            // Only what waited for the switch alone may pass the refresh.
            next = std::find_if(later_.begin(), later_.end(), [](const Later& l) { return !l.afterRefresh; });
            if (next == later_.end()) return;
        }
        Later action = std::move(*next);
        later_.erase(next);
        draining_ = true;
        action.action();
        draining_ = false;
    }
}

}  // namespace wlumora
