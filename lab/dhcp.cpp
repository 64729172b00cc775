// The access points' DHCP server for the card's adapter. The PC's IP Helper asks it to
// renew or release a lease through dhcp.sock of the machine folder (platform/iphelper.h
// gives the lines). Only the card's adapter, known by its MAC address, reaches a server,
// and only while the card is linked to an access point: the lease is an address of that
// access point's network. When the lab starts with the card linked, the card's adapter
// gets its lease, as Windows' DHCP client gets one when the link comes up at boot, and
// asks again whenever the card's association changes.
#include <arpa/inet.h>
#include <poll.h>

#include <atomic>
#include <deque>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "lab/control.h"
#include "lab/unix_socket.h"
#include "lab/world.h"
#include "platform/iphelper.h"
#include "platform/machine.h"

namespace lab {
namespace {

namespace iphlp = ulvo::plat::iphlp;

constexpr const char* kLeaseMask = "255.255.255.0";
// The first host number the server gives out; world.conf key dhcp.first changes it.
constexpr int kFirstHost = 100;
constexpr int kLastHost = 254;
constexpr const char* kFirstHostKey = "dhcp.first";
constexpr int kRequestTimeoutMs = 2000;
constexpr size_t kMaxRequestLine = 256;
constexpr size_t kMaxLogLines = 1000;

// The default machine's adapters: a wired adapter without a cable, then the card's.
constexpr uint32_t kWiredIndex = 2;
constexpr uint32_t kCardIndex = 3;
constexpr iphlp::MacAddress kWiredMac = {0x00, 0x5a, 0x3c, 0x51, 0x07, 0x2c};
constexpr const char* kWiredDescription = "Fast Ethernet PCI Adapter";
constexpr const char* kTavoDescription = "Tavo TVRA-K290 Wireless PC Card";
constexpr const char* kCorvaneDescription = "Corvane PC Card";

std::deque<std::string> dhcpLog;  // under world().lock

std::string networkOf(const std::string& address) { return address.substr(0, address.rfind('.')); }

// A free address of the linked access point's network for the card's adapter. Under the
// world lock.
std::optional<iphlp::AddressEntry> leaseFor(const World& w) {
    const AccessPoint* ap = w.linkedAp();
    if (ap == nullptr) return std::nullopt;
    int first = kFirstHost;
    if (auto it = w.extra.find(kFirstHostKey); it != w.extra.end()) first = std::stoi(it->second);
    const std::string network = networkOf(ap->address);
    for (int host = std::max(first, 1); host <= kLastHost; ++host) {
        const std::string candidate = network + "." + std::to_string(host);
        bool taken = false;
        for (const AccessPoint& other : w.aps) taken = taken || other.address == candidate;
        if (!taken) return iphlp::AddressEntry{candidate, kLeaseMask};
    }
    return std::nullopt;
}

void note(const std::string& line) {
    dhcpLog.push_back(line);
    while (dhcpLog.size() > kMaxLogLines) dhcpLog.pop_front();
}

// One request line; the reply line. Under the world lock.
std::string answer(World& w, const std::string& request) {
    std::istringstream in(request);
    std::string verb, index, macText;
    iphlp::MacAddress mac{};
    if (!(in >> verb >> index >> macText) || !iphlp::parseMac(macText, &mac)) {
        note(request + " -> bad request");
        return "bad request";
    }
    if (verb == "release") {
        note("release index=" + index + " mac=" + macText + " -> ok");
        return "ok";
    }
    if (verb != "renew") {
        note(request + " -> bad request");
        return "bad request";
    }
    std::optional<iphlp::AddressEntry> lease;
    if (mac == w.card.mac) lease = leaseFor(w);
    if (!lease) {
        note("renew index=" + index + " mac=" + macText + " -> none");
        return "none";
    }
    note("renew index=" + index + " mac=" + macText + " -> lease " + lease->address + "/" + lease->mask);
    return "lease " + lease->address + " " + lease->mask;
}

// The card's adapter of the machine: the DHCP adapter with the card's MAC address.
std::optional<uint32_t> cardAdapterIndex(const World& w) {
    std::vector<iphlp::AdapterConfig> adapters;
    if (!iphlp::readAdapterConfig(&adapters)) return std::nullopt;
    for (const iphlp::AdapterConfig& adapter : adapters) {
        if (adapter.dhcp && adapter.mac == w.card.mac) return adapter.index;
    }
    return std::nullopt;
}

// The card's adapter asks for a lease when its link comes up, moves to another access
// point or is lost, as Windows' DHCP client does when the medium changes. Under the world
// lock.
void leaseOnLinkChange(World& w) {
    const auto index = cardAdapterIndex(w);
    if (!index) return;
    const auto lease = leaseFor(w);
    iphlp::storeLease(*index, lease);
    note(std::string(w.linkedAp() ? "link-up" : "link-lost") + " index=" + std::to_string(*index) + " -> " +
         (lease ? "lease " + lease->address + "/" + lease->mask : std::string("none")));
}

class DhcpServer {
public:
    void start() {
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            if (w.linkedAp()) leaseOnLinkChange(w);
            w.onAssociationChanged = leaseOnLinkChange;
        }
        listener_ = listenUnix(ulvo::plat::machineFolder() / iphlp::kDhcpSocketName);
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }

    void stop() {
        if (!thread_.joinable()) return;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            w.onAssociationChanged = nullptr;
        }
        stopping_ = true;
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
        listener_.reset();
        ::unlink((ulvo::plat::machineFolder() / iphlp::kDhcpSocketName).c_str());
    }

private:
    void run() {
        while (!stopping_) {
            pollfd watched{listener_.get(), POLLIN, 0};
            if (::poll(&watched, 1, 200) <= 0) continue;
            Fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client) serve(client.get());
        }
    }

    static void serve(int fd) {
        std::string request;
        char c = 0;
        while (request.size() < kMaxRequestLine) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, kRequestTimeoutMs) <= 0 || ::read(fd, &c, 1) != 1) return;
            if (c == '\n') break;
            request.push_back(c);
        }
        std::string reply;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            reply = answer(w, request);
        }
        writeAll(fd, reply + "\n");
    }

    Fd listener_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

DhcpServer server;

// `ulvo-lab init`: the machine's adapters, the card's described as its model is.
void writeAdapters(World& w) {
    iphlp::AdapterConfig wired;
    wired.description = kWiredDescription;
    wired.index = kWiredIndex;
    wired.mac = kWiredMac;
    wired.dhcp = true;
    iphlp::AdapterConfig card;
    card.description = w.card.model == 1 ? kTavoDescription : kCorvaneDescription;
    card.index = kCardIndex;
    card.mac = w.card.mac;
    card.dhcp = true;
    if (!iphlp::writeAdapterConfig({wired, card})) throw std::runtime_error("cannot write adapters.conf");
}

std::string logCommand(const std::vector<std::string>&) {
    World& w = world();
    std::lock_guard lock(w.lock);
    std::string out;
    for (const std::string& line : dhcpLog) out += line + "\n";
    return out;
}

std::string logClear(const std::vector<std::string>&) {
    World& w = world();
    std::lock_guard lock(w.lock);
    dhcpLog.clear();
    return {};
}

void registerDhcp() {
    registerInitStep("adapters", writeAdapters);
    registerService(Service{"dhcp", [] { server.start(); }, [] { server.stop(); }});
    registerCommand("dhcp log",
                    "  prints the DHCP server's requests: link-up|link-lost index=N, renew|release index=N mac=MAC -> "
                    "lease ADDRESS/MASK|none|ok",
                    logCommand);
    registerCommand("dhcp log-clear", "  empties the DHCP log", logClear);
}
LAB_REGISTER(registerDhcp);

}  // namespace
}  // namespace lab
