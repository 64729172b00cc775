// CONNECT's switch of the card to a stored profile: the PC's lease is released, the profile
// selected, and the link awaited for up to ten one-second rounds; then the lease is renewed,
// or the previous profile is selected again. Every road that released the lease ends with a
// renewal, and every road that did not link tells the user.
//
// The switch is a sequence of steps with a wait before each; the dialog runs each step
// when its wait has passed on the machine's clock (a timer), so the windows stay alive. A
// step's library calls (the lease, the selection, the port's state) can wait on the network
// or on the card: they run as one work of the owner's useLibraries, and the step decides
// on the window's thread once they are done.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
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

    // What follows a step, on the window's thread: the wait before the next step, or nothing
    // when the switch is over (outcome()). Not called once the switch object is gone.
    using Next = std::function<void(std::optional<std::chrono::milliseconds>)>;
    // Stops the poll and releases the lease; next gets the wait before the first step.
    void start(Next next);
    // One step, then next.
    void step(Next next);
    Outcome outcome() const { return outcome_; }
    // The switch cut short (the program ends under it): a released lease is renewed, nothing
    // else runs.
    void abandon();

private:
    enum class Phase { kIdle, kSelect, kAwaitLink, kAwaitFallback, kDone };

    // Runs work through the owner, then then on the window's thread, unless this switch has
    // gone meanwhile.
    void after(std::function<void()> work, std::function<void()> then);
    void decide(const Next& next);
    void finish(Outcome outcome, int message, const Next& next);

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
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for a step's end
};

}  // namespace wlumora
