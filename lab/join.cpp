#include "lab/join.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "lab/control.h"
#include "lab/lab_client.h"
#include "lab/world.h"
#include "platform/machine.h"
#include "platform/p2p_wire.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace lab {
namespace {

namespace fs = std::filesystem;

// The PCs that joined a lab, kept in that lab's machine folder: one line "N FOLDER" each.
// N, the smallest number no other joined PC holds, gives the PC its card's MAC address and
// its first DHCP host: the default machine's (22:33, host 100) moved on by N.
constexpr char kRosterName[] = "joined.conf";
constexpr char kRosterLockName[] = "joined.lock";
constexpr char kDhcpFirstKey[] = "dhcp.first";  // lab/dhcp.cpp
constexpr int kFirstLabHost = 100;              // lab/dhcp.cpp, without dhcp.first
constexpr int kLastHost = 254;
constexpr size_t kSettingsBound = 64 * 1024;  // settings.conf: a few key=value lines
// A line for each host a joining PC can take: its number and a machine folder's path.
constexpr size_t kRosterBound = (kLastHost - kFirstLabHost) * (8 + 4096);

fs::path componentLink() { return ulvo::plat::machineFolder() / ulvo::wire::p2p::kSocketName; }

Mac cardMacOf(int number) {
    Mac mac = Card{}.mac;
    int carry = number;
    for (size_t i = mac.size(); i-- > 3 && carry != 0;) {
        const int sum = mac[i] + carry;
        mac[i] = static_cast<uint8_t>(sum & 0xFF);
        carry = sum >> 8;
    }
    return mac;
}

int hostOf(const std::string& address) { return std::stoi(address.substr(address.rfind('.') + 1)); }

// Held while a PC takes its number, so that two PCs joining at once take two.
class RosterLock {
public:
    explicit RosterLock(const fs::path& folder) {
        const fs::path file = folder / kRosterLockName;
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("cannot lock " + file.string());
        }
    }
    ~RosterLock() { ::close(fd_); }
    RosterLock(const RosterLock&) = delete;
    RosterLock& operator=(const RosterLock&) = delete;

private:
    int fd_ = -1;
};

// The roster's PCs whose machine folder still exists, by number.
std::map<int, fs::path> readRoster(const fs::path& file) {
    std::map<int, fs::path> pcs;
    std::istringstream in(ulvo::plat::readRegularFile(file, kRosterBound).value_or(""));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int number = 0;
        std::string folder;
        if (!(fields >> number) || !std::getline(fields >> std::ws, folder) || folder.empty()) continue;
        if (number > 0 && fs::is_directory(folder)) pcs[number] = folder;
    }
    return pcs;
}

void writeRoster(const fs::path& file, const std::map<int, fs::path>& pcs) {
    std::string text;
    for (const auto& [number, folder] : pcs) text += std::to_string(number) + " " + folder.string() + "\n";
    if (ulvo::plat::writeWholeFile(file, text, 0600) != ulvo::plat::WholeWrite::kWritten) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The number of the PC of folder `self` among those that joined the lab of `first`: the
// one it had, or the smallest whose addresses neither another joined PC nor the first lab's
// own machine and access points hold.
int takeNumber(const World& firstWorld, const fs::path& first, const fs::path& self) {
    std::set<Mac> macs{firstWorld.card.mac};
    std::set<int> hosts;
    const auto dhcpFirst = firstWorld.extra.find(kDhcpFirstKey);
    hosts.insert(dhcpFirst == firstWorld.extra.end() ? kFirstLabHost : std::stoi(dhcpFirst->second));
    for (const AccessPoint& ap : firstWorld.aps) {
        macs.insert(ap.mac);
        hosts.insert(hostOf(ap.address));
    }

    const RosterLock lock(first);
    std::map<int, fs::path> pcs = readRoster(first / kRosterName);
    for (const auto& [number, folder] : pcs) {
        std::error_code ignored;
        if (fs::equivalent(folder, self, ignored)) return number;
    }
    for (int number = 1; kFirstLabHost + number <= kLastHost; ++number) {
        if (pcs.count(number) != 0 || macs.count(cardMacOf(number)) != 0 || hosts.count(kFirstLabHost + number) != 0) {
            continue;
        }
        pcs[number] = self;
        writeRoster(first / kRosterName, pcs);
        return number;
    }
    throw std::runtime_error("no free address left in the lab of " + first.string());
}

}  // namespace

std::vector<AccessPoint> prepareJoin(World& world, const fs::path& first) {
    fs::path folder = fs::absolute(first).lexically_normal();
    World firstWorld;
    for (int hop = 0; hop < 2; ++hop) {
        if (!fs::exists(folder / "world.conf")) throw std::runtime_error("no lab's machine folder at " + folder.string());
        loadWorld(firstWorld, folder / "world.conf");
        // A PC that joins a joining PC joins the lab that one joined.
        const auto further = firstWorld.extra.find(kJoinsKey);
        if (further == firstWorld.extra.end()) break;
        if (hop == 1) throw std::runtime_error(folder.string() + " joins another lab");
        folder = further->second;
    }
    const int number = takeNumber(firstWorld, folder, fs::absolute(ulvo::plat::machineFolder()).lexically_normal());
    world.setValue("card.mac", formatMac(cardMacOf(number)));
    world.setValue(kDhcpFirstKey, std::to_string(kFirstLabHost + number));
    world.setValue(kJoinsKey, folder.string());
    // The ports of the access points the PC talks to are the first machine's.
    const fs::path settings = ulvo::plat::machineFolder() / "settings.conf";
    const std::optional<std::string> ports =
        fs::exists(fs::symlink_status(settings)) ? std::nullopt
                                                 : ulvo::plat::readRegularFile(folder / "settings.conf", kSettingsBound);
    if (ports && ulvo::plat::writeWholeFile(settings, *ports, 0644) != ulvo::plat::WholeWrite::kWritten) {
        throw std::runtime_error("cannot write " + settings.string());
    }
    return firstWorld.aps;
}

bool joinNetwork(World& world) {
    const auto joins = world.extra.find(kJoinsKey);
    if (joins == world.extra.end()) return false;
    const fs::path first = joins->second;
    const Reply reply = sendCommand(first / controlSocketPath().filename(), {"world", "show"});
    if (!reply.ok) throw std::runtime_error("the lab of " + first.string() + " does not answer: " + reply.text);
    for (const ulvo::plat::KeyValueLine& line : ulvo::plat::keyValueLines(reply.text, ulvo::plat::KeyValueSpaces::kKept)) {
        if (!line.value) continue;
        const std::string key(line.key);
        if (key == "subnet" || key.rfind("ap.", 0) == 0) world.setValue(key, std::string(*line.value));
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
