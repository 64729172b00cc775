#include "panel/window/profile_switch.h"

#include "panel/window/texts.h"
#include "src/kavrel/kavrel.h"

namespace wlumora {
namespace {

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

std::chrono::milliseconds ProfileSwitch::start() {
    // The profile in use before the switch is the one to fall back to.
    previousProfile_ = owner_.currentProfile();
    owner_.stopPolling();
    RenewIPAddress(kRelease);
    phase_ = Phase::kSelect;
    return kRound;
}

std::optional<std::chrono::milliseconds> ProfileSwitch::step() {
    switch (phase_) {
    case Phase::kSelect:
        selection_ = SelAccessPointList(slot_ + 1);
        phase_ = Phase::kAwaitLink;
        round_ = 0;
        return kRound;
    case Phase::kAwaitLink:
        ++round_;
        GetPortStatus(&status_);
        if (cardGone(status_)) return finish(Outcome::kCardLost, text::kCardLostWhileSwitching);
        if (linked(status_) || round_ == kRounds) return decide();
        return kRound;
    case Phase::kAwaitFallback:
        ++round_;
        GetPortStatus(&status_);
        if (linked(status_) || round_ == kRounds) return finish(Outcome::kFellBack, text::kLinkTestFailed);
        return kRound;
    case Phase::kIdle:
    case Phase::kDone:
        break;
    }
    return std::nullopt;
}

void ProfileSwitch::abandon() {
    if (phase_ == Phase::kIdle || phase_ == Phase::kDone) return;
    RenewIPAddress(kRenew);
    phase_ = Phase::kDone;
}

std::optional<std::chrono::milliseconds> ProfileSwitch::decide() {
    if (selection_ == 0 && status_ != kSearching) return finish(Outcome::kLinked, 0);
    if (previousProfile_ >= 1) {
        SelAccessPointList(previousProfile_);
        phase_ = Phase::kAwaitFallback;
        round_ = 0;
        return kRound;
    }
    return finish(Outcome::kFellBack, text::kLinkTestFailed);
}

std::optional<std::chrono::milliseconds> ProfileSwitch::finish(Outcome outcome, int message) {
    // Whatever came of the switch, the PC asks for its address again: a released lease is
    // never left behind.
    RenewIPAddress(kRenew);
    phase_ = Phase::kDone;
    outcome_ = outcome;
    if (closeWait_) closeWait_();
    if (message != 0) {
        messages_.beep();
        messages_.show(message, text::kProgramTitle, ulvo::ui::Icon::kError);
    }
    owner_.refreshAndRestart();
    return std::nullopt;
}

}  // namespace wlumora
