// CONNECT's switch of the card to a stored profile: the PC's lease is released, the profile
// selected, and the link awaited for up to ten one-second rounds; then the lease is renewed,
// or the previous profile is selected again. Every road that released the lease ends with a
// renewal, and every road that did not link tells the user.
//
// The switch is a sequence of steps with a wait before each; the dialog runs each step
// when its wait has passed on the machine's clock (a timer), so the windows stay alive.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "panel/window/profile_owner.h"
#include "ui/messages.h"

namespace wlumora {

class ProfileSwitch {
public:
    static constexpr std::chrono::milliseconds kRound{1000};
    static constexpr int kRounds = 10;

    enum class Outcome {
        kRunning,
        kLinked,        // the new profile links; lease renewed
        kFellBack,      // no link: the previous profile (if any) selected again; lease renewed
        kCardLost,      // the card stopped answering; lease renewed as far as it can be
    };

    // closeWait takes the wait dialog down before the switch tells its outcome.
    ProfileSwitch(ProfileOwner& owner, ulvo::ui::Messages& messages, int slot, std::function<void()> closeWait = {});

    // Stops the poll and releases the lease; the wait before the first step.
    std::chrono::milliseconds start();
    // One step; the wait before the next, or nothing when the switch is over (outcome()).
    std::optional<std::chrono::milliseconds> step();
    Outcome outcome() const { return outcome_; }
    // The switch cut short (the program ends under it): a released lease is renewed, nothing
    // else runs.
    void abandon();

private:
    enum class Phase { kIdle, kSelect, kAwaitLink, kAwaitFallback, kDone };

    std::optional<std::chrono::milliseconds> decide();
    std::optional<std::chrono::milliseconds> finish(Outcome outcome, int message);

    ProfileOwner& owner_;
    ulvo::ui::Messages& messages_;
    int slot_;
    std::function<void()> closeWait_;
    int previousProfile_ = -1;
    Phase phase_ = Phase::kIdle;
    int round_ = 0;
    int selection_ = -1;
    int32_t status_ = 0;
    Outcome outcome_ = Outcome::kRunning;
};

}  // namespace wlumora
