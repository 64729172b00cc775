#include "lab/join.h"

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "lab/control.h"
#include "lab/lab_client.h"
#include "lab/world.h"
#include "platform/machine.h"
#include "platform/p2p_wire.h"

namespace lab {
namespace {

namespace fs = std::filesystem;

// The card and its adapter of the first lab's default machine end in 22:33 and get host
// 100; a joining PC's have their own.
constexpr char kJoiningCardMac[] = "00:5a:3c:11:22:34";
constexpr char kJoiningFirstHost[] = "101";

fs::path componentLink() { return ulvo::plat::machineFolder() / ulvo::wire::p2p::kSocketName; }

}  // namespace

void prepareJoin(World& world, const fs::path& first) {
    const fs::path folder = fs::absolute(first).lexically_normal();
    if (!fs::exists(folder / "world.conf")) throw std::runtime_error("no lab's machine folder at " + folder.string());
    world.setValue("card.mac", kJoiningCardMac);
    world.setValue("dhcp.first", kJoiningFirstHost);
    world.setValue(kJoinsKey, folder.string());
    // The ports of the access points the PC talks to are the first machine's.
    const fs::path settings = ulvo::plat::machineFolder() / "settings.conf";
    if (!fs::exists(settings) && fs::exists(folder / "settings.conf")) fs::copy_file(folder / "settings.conf", settings);
}

bool joinNetwork(World& world) {
    const auto joins = world.extra.find(kJoinsKey);
    if (joins == world.extra.end()) return false;
    const fs::path first = joins->second;
    const Reply reply = sendCommand(first / controlSocketPath().filename(), {"world", "show"});
    if (!reply.ok) throw std::runtime_error("the lab of " + first.string() + " does not answer: " + reply.text);
    std::istringstream lines(reply.text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        if (key == "subnet" || key.rfind("ap.", 0) == 0) world.setValue(key, line.substr(eq + 1));
    }
    world.associate();
    // The PC's programs reach the component through their own machine folder.
    std::error_code ignored;
    fs::remove(componentLink(), ignored);
    fs::create_symlink(first / ulvo::wire::p2p::kSocketName, componentLink());
    return true;
}

void leaveNetwork() {
    std::error_code ignored;
    if (fs::is_symlink(componentLink(), ignored)) fs::remove(componentLink(), ignored);
}

}  // namespace lab
