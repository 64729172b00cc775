// The management service as a lab service: one UDP socket on the management port of every
// address, which hears the broadcasts and the datagrams to each access point's address
// (the destination tells which) and answers from the access point's own address; the
// delayed answers and the flood; and the service's control commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

#include "lab/ap_agent.h"
#include "lab/ap_mgmt.h"
#include "lab/control.h"
#include "lab/unix_socket.h"
#include "platform/settings.h"

namespace lab::mgmt {
namespace {

using Clock = std::chrono::steady_clock;

// The receive buffer size; with MSG_TRUNC a longer datagram reports its full length, and
// receiveOne clamps the buffer to this size.
constexpr size_t kMaxDatagram = 65536;
// A cap on distinct flood targets; new senders beyond it are not added.
constexpr size_t kMaxFloodTargets = 16;
// The trailing NUL is left out of what is sent, through sizeof minus 1.
constexpr char kFloodText[] = "unrelated traffic from the lab";

// Read by wakeService from other threads. It is -1 while the service is stopped, so wakes are then
// dropped.
std::atomic<int> wakeFd{-1};

// Binds to INADDR_ANY, so one socket hears every loopback address and broadcasts. IP_PKTINFO makes
// recvmsg report the destination and lets sendmsg choose the source address. Port 0 lets the
// kernel pick a port, which is how the other-port socket is made.
Fd udpSocket(uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("bind management port " + std::to_string(port) + ": " + std::strerror(errno));
    }
    return fd;
}

// Compares only the address and the port, both in network order.
bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A datagram with room for its packet info (the destination it came to, or the source
// address it leaves from).
struct PacketInfoMessage {
    // Points the header at the caller's peer and buffer and at the object's own control area;
    // copying is deleted because header holds pointers into this object's iov and control members.
    PacketInfoMessage(sockaddr_in* peer, uint8_t* data, size_t length) : iov{data, length} {
        header.msg_name = peer;
        header.msg_namelen = sizeof *peer;
        header.msg_iov = &iov;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    PacketInfoMessage(const PacketInfoMessage&) = delete;
    PacketInfoMessage& operator=(const PacketInfoMessage&) = delete;

    iovec iov;
    // Sized for exactly one in_pktinfo control message, the only one receiveOne reads and send
    // writes.
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr header{};
};

class MgmtService {
public:
    // The sockets and the eventfd exist before the thread starts, because run polls them at once.
    // Publishing wakeFd lets wakeService reach the thread, and if any step throws, no thread has
    // been started.
    void start() {
        main_ = udpSocket(ulvo::plat::netSettings().mgmtPort);
        other_ = udpSocket(0);
        wake_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake_) throw std::runtime_error("eventfd: " + std::string(std::strerror(errno)));
        wakeFd = wake_.get();
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }

    // Returns at once when no thread runs. stopping_ is set before the wake so that the loop sees
    // it when poll returns, and answers still queued are dropped unsent.
    void stop() {
        if (!thread_.joinable()) return;
        stopping_ = true;
        wakeService();
        thread_.join();
        // Resetting wakeFd to -1 makes later wakeService calls do nothing.
        wakeFd = -1;
        queue_.clear();
        main_.reset();
        other_.reset();
        wake_.reset();
    }

private:
    // Each pass waits for input, a due answer or the next flood, handles what is ready, then sends
    // the due answers and runs the flood. A poll error other than EINTR ends the thread.
    void run() {
        while (!stopping_) {
            pollfd watched[] = {{main_.get(), POLLIN, 0}, {other_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            const int ready = ::poll(watched, 3, timeoutMs());
            if (ready < 0 && errno != EINTR) return;
            if (watched[0].revents & POLLIN) receiveOne();
            // The other-port socket is only used to send, so anything that arrives on it is read
            // and discarded.
            if (watched[1].revents & POLLIN) drain(other_.get());
            // Draining resets the eventfd counter so that the next poll can block; the wake exists
            // only so the timeout is recomputed.
            if (watched[2].revents & POLLIN) drain(wake_.get());
            sendDue();
            floodTick();
        }
    }

    // Returns the time left until the earlier of the first queued answer and the next flood, or -1
    // (wait forever) when neither exists. A time already past gives 0, e.g. an answer due 5 ms
    // ago.
    int timeoutMs() {
        std::optional<Clock::time_point> next;
        if (!queue_.empty()) next = queue_.begin()->first;
        if (floodInterval() > 0 && (!next || nextFlood_ < *next)) next = nextFlood_;
        if (!next) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::max<int64_t>(left, 0));
    }

    static void drain(int fd) {
        char scrap[64];
        while (::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
        }
    }

    void receiveOne() {
        std::vector<uint8_t> buffer(kMaxDatagram);
        sockaddr_in source{};
        PacketInfoMessage message(&source, buffer.data(), buffer.size());
        // MSG_TRUNC makes length the datagram's real size, which can exceed the buffer; the resize
        // below clamps it.
        const ssize_t length = ::recvmsg(main_.get(), &message.header, MSG_TRUNC | MSG_DONTWAIT);
        if (length < 0) return;
        buffer.resize(std::min(static_cast<size_t>(length), kMaxDatagram));
        // Stays INADDR_ANY when the kernel gives no packet info.
        in_addr_t destination = INADDR_ANY;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message.header); c != nullptr; c = CMSG_NXTHDR(&message.header, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                destination = info.ipi_addr.s_addr;
            }
        }
        bool moved = false;
        std::vector<Outgoing> answers;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            // The sender is recorded as a flood target under the same lock that the flood command
            // uses to change the setting.
            noteFloodTarget(source);
            answers = handleDatagram(w, buffer, source, destination, &moved);
        }
        // syncApAgents runs after the world lock is released, and only when an address actually
        // changed.
        if (moved) syncApAgents();
        const Clock::time_point now = Clock::now();
        for (Outgoing& out : answers) {
            // Answers are queued by due time; the multimap keeps answers with equal due times in
            // the order they were added.
            const Clock::time_point due = now + std::chrono::milliseconds(out.delayMs);
            queue_.emplace(due, std::move(out));
        }
    }

    // Sends everything whose time has come, earliest first, and erases each entry after sending
    // it.
    void sendDue() {
        const Clock::time_point now = Clock::now();
        while (!queue_.empty() && queue_.begin()->first <= now) {
            send(queue_.begin()->second);
            queue_.erase(queue_.begin());
        }
    }

    // Sends from the chosen source address: the kernel takes it from the packet info.
    void send(const Outgoing& out) {
        // sendmsg takes a non-const msghdr, so the destination is copied; the const_cast exists
        // only to fit the iovec's pointer type.
        sockaddr_in to = out.to;
        PacketInfoMessage message(&to, const_cast<uint8_t*>(out.bytes.data()), out.bytes.size());
        cmsghdr* c = CMSG_FIRSTHDR(&message.header);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // ipi_spec_dst sets the source address the kernel puts on the datagram, so the answer
        // appears to come from the access point's address, e.g. 127.0.0.7.
        info.ipi_spec_dst.s_addr = out.from;
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        ::sendmsg(out.otherPort ? other_.get() : main_.get(), &message.header, MSG_NOSIGNAL);
    }

    // Takes the world lock because the control commands change the interval from another thread.
    static int floodInterval() {
        World& w = world();
        std::lock_guard lock(w.lock);
        return state().floodIntervalMs;
    }

    // Under the world lock.
    static void noteFloodTarget(const sockaddr_in& source) {
        // Adds a sender only while a flood is running, keeps at most kMaxFloodTargets senders, and
        // records each endpoint once.
        MgmtState& s = state();
        if (s.floodIntervalMs <= 0 || s.floodTargets.size() >= kMaxFloodTargets) return;
        for (const sockaddr_in& known : s.floodTargets) {
            if (sameEndpoint(known, source)) return;
        }
        s.floodTargets.push_back(source);
    }

    // Copies the setting under the lock and sends without it. While flooding is off, nextFlood_
    // keeps up with the current time, so a flood that is switched on sends at its first tick.
    void floodTick() {
        std::vector<sockaddr_in> targets;
        int interval = 0;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            interval = state().floodIntervalMs;
            targets = state().floodTargets;
        }
        const Clock::time_point now = Clock::now();
        if (interval <= 0 || now < nextFlood_) {
            if (interval <= 0) nextFlood_ = now;
            return;
        }
        for (const sockaddr_in& to : targets) {
            ::sendto(main_.get(), kFloodText, sizeof kFloodText - 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
        }
        // The next flood is counted from this tick rather than from the old schedule, so late
        // ticks do not send in bursts.
        nextFlood_ = now + std::chrono::milliseconds(interval);
    }

    Fd main_, other_, wake_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    // Ordered by due time, so sendDue and timeoutMs only need to look at the front.
    std::multimap<Clock::time_point, Outgoing> queue_;
    Clock::time_point nextFlood_ = Clock::now();
};

// The single instance, started and stopped through the service registered below.
MgmtService service;

// ---- Control commands ----

std::string loopbackAddress(const std::string& text) {
    // Accepts only dotted IPv4 text whose first octet is 127 and returns it unchanged; any other
    // text throws.
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127) {
        throw std::runtime_error("not a loopback address: " + text);
    }
    return text;
}

// Runs body under the world lock and returns its text. The guard releases the lock even when body
// throws.
template <typename Body>
std::string locked(Body&& body) {
    World& w = world();
    std::lock_guard lock(w.lock);
    return body(w);
}

// args is the whole command: args[1] is the id, args[2] the kind and args[3] the value. Numbers
// are masked to one byte or 16 bits, e.g. command 300 becomes 300 & 0xff = 44.
void setFault(ApFaults& f, const std::string& kind, const std::vector<std::string>& args) {
    auto value = [&]() -> const std::string& {
        if (args.size() != 4) throw std::runtime_error("mgmt fault ID " + kind + " needs a value");
        return args[3];
    };
    // Faults add up: each call changes one field, and the others keep their earlier values until
    // fault-clear.
    if (kind == "silence") f.silent = true;
    else if (kind == "delay") f.delayMs = parseInt(value());
    else if (kind == "length") f.length = parseInt(value());
    else if (kind == "command") f.command = parseInt(value()) & 0xff;
    else if (kind == "operation") f.operation = parseInt(value()) & 0xff;
    else if (kind == "flags") f.flags = parseInt(value()) & 0xffff;
    else if (kind == "announce") f.announce = loopbackAddress(value());
    else if (kind == "from") f.from = loopbackAddress(value());
    else if (kind == "other-port") f.otherPort = true;
    else if (kind == "ack-mac") {
        Mac mac{};
        if (!parseMac(value(), &mac)) throw std::runtime_error("not a MAC address: " + value());
        f.ackMac = mac;
    } else if (kind == "ack-operation") f.ackOperation = parseInt(value()) & 0xff;
    else if (kind == "ack-flags") f.ackFlags = parseInt(value()) & 0xffff;
    else if (kind == "ppp") f.ppp = parseHex(value());
    else throw std::runtime_error("unknown fault " + kind);
}

// Works on a copy and stores it only after setFault succeeds, so a bad value leaves the earlier
// faults unchanged.
std::string faultCommand(const std::vector<std::string>& args) {
    if (args.size() < 3) throw std::runtime_error("usage: mgmt fault ID KIND [VALUE]");
    return locked([&](World& w) {
        const int id = parseInt(args[1]);
        if (w.ap(id) == nullptr) throw std::runtime_error("no access point " + args[1]);
        ApFaults faults = state().faults[id];
        setFault(faults, args[2], args);
        state().faults[id] = faults;
        return std::string();
    });
}

std::string faultClear(const std::vector<std::string>& args) {
    return locked([&](World&) {
        // Erasing an id that has no faults does nothing.
        if (args.size() > 1) state().faults.erase(parseInt(args[1]));
        else state().faults.clear();
        return std::string();
    });
}

// "off", or any value at or below 0, stops the flood and forgets its targets. The wake makes the
// service thread recompute its poll timeout at once.
std::string flood(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: mgmt flood MS|off");
    locked([&](World&) {
        MgmtState& s = state();
        s.floodIntervalMs = args[1] == "off" ? 0 : parseInt(args[1]);
        if (s.floodIntervalMs <= 0) s.floodTargets.clear();
        return std::string();
    });
    wakeService();
    return {};
}

std::string logCommand(const std::vector<std::string>& args) {
    const uint64_t since = args.size() > 1 ? static_cast<uint64_t>(parseNumber(args[1])) : 0;
    return locked([&](World&) {
        std::string out;
        for (const std::string& line : state().log) {
            // The sequence number is parsed from offset 4, just after "seq=", and stoull stops at
            // the next space. Only lines after since are printed, e.g. since 5 prints seq 6
            // onward.
            if (std::stoull(line.substr(4)) > since) out += line + "\n";
        }
        return out;
    });
}

std::string logClear(const std::vector<std::string>&) {
    return locked([](World&) {
        state().log.clear();
        return std::string();
    });
}

void registerMgmt() {
    registerService(Service{"management", [] { service.start(); }, [] { service.stop(); }, true});
    registerCommand("mgmt fault",
                    "ID KIND [VALUE]  shapes access point ID's management answers: silence | delay MS | "
                    "length N (packet answers cut or zero-padded) | command N | operation N (discovery "
                    "answers) | flags N (1: AddressSettable) | announce ADDR | from ADDR (source "
                    "address) | other-port | ack-mac MAC, ack-operation N, ack-flags N (of the SetIpAck) | ppp HEX (the "
                    "PPP status answer)",
                    faultCommand);
    registerCommand("mgmt fault-clear", "[ID]  drops the faults of access point ID, or all", faultClear);
    registerCommand("mgmt flood",
                    "MS|off  sends an unrelated datagram every MS milliseconds to everyone that sent "
                    "something to the management port since",
                    flood);
    registerCommand("mgmt log",
                    "[SINCE]  prints the datagrams received after sequence number SINCE, one line each: "
                    "seq=N t=MS from=ADDR:PORT to=ADDR ap=ID|broadcast|none len=N hex=BYTES; and events "
                    "(event=set-ip, event=set-ip-refused reason=...)",
                    logCommand);
    registerCommand("mgmt log-clear", "  empties the management log", logClear);
}
LAB_REGISTER(registerMgmt);

}  // namespace

// Adds 1 to the eventfd counter, which makes it readable and returns poll in run. The result of
// the write is not used.
void wakeService() {
    const int fd = wakeFd.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

}  // namespace lab::mgmt
