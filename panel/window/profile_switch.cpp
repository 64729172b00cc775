/*
 * Runs the profile switch as a small state machine over phase_. start releases the lease and
 * enters kSelect. Each step runs one library call off the window's thread through after, and its
 * continuation on the window's thread moves the phase on and hands next either the one-second wait
 * or nothing. kSelect selects slot_+1 and enters kAwaitLink, which polls the port up to kRounds
 * times; decide then either finishes as linked or selects the previous profile again and enters
 * kAwaitFallback. finish renews the lease, closes the wait, reports and restarts the owner's poll.
 * The dialog calls start once, then step after each wait, until next gets nothing.
 */
#include "panel/window/profile_switch.h"

#include "panel/window/texts.h"
#include "src/kavrel/kavrel.h"

namespace wlumora {
namespace {

// Arguments to RenewIPAddress: kRelease gives the lease up before the switch, and kRenew asks for
// it again at each end.
constexpr int32_t kRelease = 0;
constexpr int32_t kRenew = 1;
// Port states of the card.
bool cardGone(int32_t status) { return status == -1 || status == 1; }
bool linked(int32_t status) { return status == 3 || status == 4; }
constexpr int32_t kSearching = 2;

}  // namespace

ProfileSwitch::ProfileSwitch(ProfileOwner& owner, ulvo::ui::Messages& messages, int slot,
                             std::function<void()> closeWait)
    : owner_(owner), messages_(messages), slot_(slot), closeWait_(std::move(closeWait)) {}

void ProfileSwitch::after(std::function<void()> work, std::function<void()> then) {
    // The weak copy lets a continuation that runs after this switch is destroyed see that alive_
    // has gone, and skip then, so this is never touched.
    std::weak_ptr<bool> alive = alive_;
    owner_.useLibraries(std::move(work), [alive, then = std::move(then)] {
        if (!alive.expired()) then();
    });
}

void ProfileSwitch::start(Next next) {
    // The profile in use before the switch is the one to fall back to.
    previousProfile_ = owner_.currentProfile();
    owner_.stopPolling();
    phase_ = Phase::kSelect;
    // phase_ leaves kIdle before the release is queued, so an abandon from here on renews the
    // lease.
    after([] { RenewIPAddress(kRelease); }, [next = std::move(next)] { next(kRound); });
}

void ProfileSwitch::step(Next next) {
    switch (phase_) {
    case Phase::kSelect: {
        auto selection = std::make_shared<int32_t>(-1);
        // Slots count from 0 here and from 1 in the library. The result is kept in selection_, and
        // decide counts only 0 as a selection that can link.
        after([selection, slot = slot_] { *selection = SelAccessPointList(slot + 1); },
              [this, selection, next = std::move(next)] {
                  selection_ = *selection;
                  phase_ = Phase::kAwaitLink;
                  round_ = 0;
                  next(kRound);
              });
        return;
    }
    case Phase::kAwaitLink:
    case Phase::kAwaitFallback: {
        auto status = std::make_shared<int32_t>(0);
        after([status] { GetPortStatus(status.get()); }, [this, status, next = std::move(next)] {
            // With kRounds at 10, the tenth poll that still finds no link ends the wait, so a wait
            // lasts at most ten rounds.
            ++round_;
            status_ = *status;
            if (phase_ == Phase::kAwaitFallback) {
                if (linked(status_) || round_ == kRounds) {
                    finish(Outcome::kFellBack, text::kLinkTestFailed, next);
                } else {
                    next(kRound);
                }
            } else if (cardGone(status_)) {
                finish(Outcome::kCardLost, text::kCardLostWhileSwitching, next);
            } else if (linked(status_) || round_ == kRounds) {
                decide(next);
            } else {
                next(kRound);
            }
        });
        return;
    }
    case Phase::kIdle:
    case Phase::kDone:
        break;
    }
    next(std::nullopt);
}

void ProfileSwitch::abandon() {
    if (phase_ == Phase::kIdle || phase_ == Phase::kDone) return;
    phase_ = Phase::kDone;
    owner_.useLibraries([] { RenewIPAddress(kRenew); }, [] {});
}

void ProfileSwitch::decide(const Next& next) {
    // The new profile counts as linked only if its selection gave 0 and the last status was not
    // kSearching. Otherwise a previous profile numbered 1 or more is selected again and watched
    // for up to kRounds more rounds; with none, the switch ends as fallen back.
    if (selection_ == 0 && status_ != kSearching) {
        finish(Outcome::kLinked, 0, next);
    } else if (previousProfile_ >= 1) {
        after([previous = previousProfile_] { SelAccessPointList(previous); }, [this, next] {
            phase_ = Phase::kAwaitFallback;
            round_ = 0;
            next(kRound);
        });
    } else {
        finish(Outcome::kFellBack, text::kLinkTestFailed, next);
    }
}

void ProfileSwitch::finish(Outcome outcome, int message, const Next& next) {
    // Whatever came of the switch, the PC asks for its address again: a released lease is
    // never left behind.
    phase_ = Phase::kDone;
    // outcome_ is set only in the continuation, so outcome() reads kRunning until the renewal has
    // returned.
    after([] { RenewIPAddress(kRenew); }, [this, outcome, message, next] {
        outcome_ = outcome;
        if (closeWait_) closeWait_();
        if (message != 0) {
            messages_.beep();
            messages_.show(message, text::kProgramTitle, ulvo::ui::Icon::kError);
        }
        owner_.refreshAndRestart();
        next(std::nullopt);
    });
}

}  // namespace wlumora
