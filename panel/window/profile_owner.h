// What the Tool Box and the profile dialog need of the panel: its copy of the stored
// profiles, the profile in use, the network label, and its poll, which a switch of
// profiles stops and restarts. The panel implements it over its state.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "src/kavrel/kavrel.h"

namespace wlumora {

using ProfileList = std::array<AccessPointProfile, KAVREL_PROFILE_COUNT>;

class ProfileOwner {
public:
    virtual ~ProfileOwner() = default;

    virtual ProfileList& profiles() = 0;
    // Number 1..8 of the profile in use, -1 none.
    virtual int currentProfile() const = 0;
    virtual void setNetworkLabel(const std::string& label) = 0;
    // A profile dialog opened from the wireless menu is up.
    virtual bool switchingProfile() const = 0;
    virtual bool japaneseUi() const = 0;
    // Stops the poll and waits for a running tick to end.
    virtual void stopPolling() = 0;
    // Re-reads everything after a switch and starts the poll again.
    virtual void refreshAndRestart() = 0;
    // Runs work, which calls the libraries, where it does not hold the window's thread (the
    // panel's lane for the windows' library work, beside a refresh under way); then done on
    // the window's thread. Without a panel both run at once.
    virtual void useLibraries(std::function<void()> work, std::function<void()> done) {
        work();
        done();
    }
};

// Library work that gives a value: read runs through the owner's useLibraries, and use takes
// its value on the window's thread, unless alive has expired meanwhile (the window went).
template <typename Read, typename Use>
void useLibraryValue(ProfileOwner& owner, const std::weak_ptr<bool>& alive, Read read, Use use) {
    auto value = std::make_shared<std::invoke_result_t<Read&>>();
    owner.useLibraries([value, read]() mutable { *value = read(); },
                       [value, alive, use = std::move(use)]() mutable {
                           if (!alive.expired()) use(*value);
                       });
}

}  // namespace wlumora
