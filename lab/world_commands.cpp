// Control commands that read and change the world's facts at run time.
#include <stdexcept>

#include "lab/control.h"
#include "lab/world.h"

namespace lab {
namespace {

std::string show(const std::vector<std::string>& args) {
    World& w = world();
    std::lock_guard lock(w.lock);
    std::string out;
    for (const auto& [key, value] : w.values()) {
        if (args.size() > 1 && key.rfind(args[1], 0) != 0) continue;
        out += key + "=" + value + "\n";
    }
    return out;
}

// Tells the services of a change once the command has let go of the world lock.
struct NotifyOnLeave {
    ~NotifyOnLeave() { notifyWorldChanged(); }
};

std::string set(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() % 2 == 0) throw std::runtime_error("usage: world set KEY VALUE...");
    World& w = world();
    // The pairs before a bad one stay set, and the services hear of them either way.
    NotifyOnLeave notify;
    std::lock_guard lock(w.lock);
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        try {
            w.setValue(args[i], args[i + 1]);
        } catch (...) {
            w.associate();
            throw;
        }
    }
    w.associate();
    return {};
}

std::string removeAp(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: world ap-remove ID");
    World& w = world();
    NotifyOnLeave notify;  // its agent and sockets close at once
    std::lock_guard lock(w.lock);
    const int id = std::stoi(args[1]);
    if (w.ap(id) == nullptr) throw std::runtime_error("no access point " + args[1]);
    std::erase_if(w.aps, [id](const AccessPoint& a) { return a.id == id; });
    w.associate();
    return {};
}

void registerWorldCommands() {
    registerCommand("world show", "[PREFIX]  prints the world's facts as world.conf keys", show);
    registerCommand("world set",
                    "KEY VALUE...  changes facts by their world.conf keys (ap.N.* adds access point N) "
                    "and re-associates the card",
                    set);
    registerCommand("world ap-remove", "ID  takes an access point out of the world", removeAp);
}
LAB_REGISTER(registerWorldCommands);

}  // namespace
}  // namespace lab
