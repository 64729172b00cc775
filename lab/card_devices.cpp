// The card's device sockets (devices/<name> of the machine folder): which names the
// machine's Windows family uses, and the thread that serves them and every open handle.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lab/card_driver.h"
#include "lab/unix_socket.h"
#include "platform/card_wire.h"
#include "platform/device.h"
#include "platform/machine.h"
#include "platform/winerror.h"

namespace lab::card {
namespace {

using namespace ulvo::card;
namespace wire = ulvo::wire;

std::filesystem::path devicePath(const std::string& name) {
    return ulvo::plat::machineFolder() / "devices" / name;
}

// One open handle: the bytes of its next request as they arrive, and the reply that the
// program has not taken yet.
struct Connection {
    Fd fd;
    int conn = 0;
    std::string name;
    bool refusing = false;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    size_t sent = 0;  // of output
};

struct Listener {
    std::string name;
    bool refusing = false;
    Fd fd;
};

// Every device socket and open handle is served by one thread that polls them all: an
// open is an accept and a request is a read, with no thread started per handle. A handle
// whose reply the program has not taken is not read from until it has.
class Devices {
public:
    void start();
    void refresh();
    void stopAll();

private:
    void run();
    // Brings the polled listeners in line with listeners_; true when the loop is to end.
    bool applyChanges(std::vector<Listener*>* polled);
    void acceptFrom(const Listener& listener);
    // Each false when the handle is to close: the program closed it, or spoke out of
    // framing.
    bool readFrom(Connection& c);
    bool answerWaiting(Connection& c);  // the requests read whole, while no reply waits
    bool flush(Connection& c);
    void close(std::unique_ptr<Connection>& c);
    void wake();

    std::mutex mutex_;  // what follows up to the loop's own; never held with the world lock inside
    std::condition_variable applied_;
    std::map<std::string, std::unique_ptr<Listener>> listeners_;
    std::vector<std::unique_ptr<Listener>> retiring_;  // closed by the loop, then dropped
    uint64_t requested_ = 0, done_ = 0;
    bool stopping_ = false;
    Fd wake_;
    std::thread thread_;

    // The loop's own.
    std::list<std::unique_ptr<Connection>> connections_;
};

Devices g_devices;

// The names the machine's family opens, each with whether it refuses the card's requests.
std::map<std::string, bool> wantedDevices() {
    const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    std::map<std::string, bool> wanted;
    World& w = world();
    std::lock_guard lock(w.lock);
    const Card& c = w.card;
    std::string cardName;
    if (!facts.ntFamily()) {
        cardName = c.vxdName;
    } else if (facts.major <= 4) {
        // The services before the card's belong to other adapters.
        for (int n = 1; n < c.nt4Index; ++n) wanted[kNt4ServicePrefix + std::to_string(n)] = true;
        cardName = kNt4ServicePrefix + std::to_string(c.nt4Index);
    } else {
        cardName = c.instanceId;
    }
    if (c.present) wanted[cardName] = false;
    for (const std::string& name : state().unusable) wanted[name] = true;
    return wanted;
}

// On 2000/XP the network driver's framework defines the adapter's DOS name itself.
void defineAdapterDosName() {
    const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    if (!facts.ntFamily() || facts.major <= 4) return;
    std::string id;
    {
        World& w = world();
        std::lock_guard lock(w.lock);
        id = w.card.instanceId;
    }
    std::string target;
    if (ulvo::plat::dev::queryDosDevice(id, &target) == ulvo::plat::kErrorFileNotFound) {
        ulvo::plat::dev::defineDosDevice(id, kRawDevicePrefix + id);
    }
}

void Devices::start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    wake_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) throw std::runtime_error("eventfd: " + std::string(std::strerror(errno)));
    thread_ = std::thread([this] { run(); });
}

void Devices::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
}

void Devices::refresh() {
    const std::map<std::string, bool> wanted = wantedDevices();
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) return;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        auto want = wanted.find(it->first);
        if (want != wanted.end() && want->second == it->second->refusing) {
            ++it;
            continue;
        }
        retiring_.push_back(std::move(it->second));
        it = listeners_.erase(it);
    }
    for (const auto& [name, refusing] : wanted) {
        if (listeners_.count(name) != 0) continue;
        auto listener = std::make_unique<Listener>();
        listener->name = name;
        listener->refusing = refusing;
        listener->fd = listenUnix(devicePath(name));
        // A program that gave up between the poll and the accept must not stall the loop.
        ::fcntl(listener->fd.get(), F_SETFL, ::fcntl(listener->fd.get(), F_GETFL) | O_NONBLOCK);
        listeners_[name] = std::move(listener);
    }
    // Once refresh returns, a device that went away refuses opens: the loop closes its
    // socket before it polls again.
    const uint64_t ticket = ++requested_;
    wake();
    applied_.wait(lock, [&] { return done_ >= ticket || !thread_.joinable(); });
}

void Devices::stopAll() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        wake();
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    thread_ = std::thread();
    applied_.notify_all();
}

bool Devices::applyChanges(std::vector<Listener*>* polled) {
    std::vector<std::unique_ptr<Listener>> retiring;
    bool stopping = false;
    {
        std::lock_guard lock(mutex_);
        retiring.swap(retiring_);
        if (stopping_) {
            for (auto& [name, listener] : listeners_) retiring.push_back(std::move(listener));
            listeners_.clear();
            stopping = true;
        }
        polled->clear();
        for (auto& [name, listener] : listeners_) polled->push_back(listener.get());
    }
    for (auto& listener : retiring) {
        listener->fd.reset();
        std::error_code ignored;
        std::filesystem::remove(devicePath(listener->name), ignored);
    }
    std::lock_guard lock(mutex_);
    done_ = requested_;
    applied_.notify_all();
    return stopping;
}

void Devices::run() {
    std::vector<Listener*> listeners;
    std::vector<pollfd> watched;
    bool woken = true;  // the listeners to poll are not known yet
    for (;;) {
        if (woken) {
            uint64_t wakes = 0;
            while (::read(wake_.get(), &wakes, sizeof wakes) > 0) {
            }
            if (applyChanges(&listeners)) break;
        }
        watched.clear();
        watched.push_back({wake_.get(), POLLIN, 0});
        for (const Listener* l : listeners) watched.push_back({l->fd.get(), POLLIN, 0});
        for (const auto& c : connections_) {
            watched.push_back({c->fd.get(), static_cast<short>(c->sent < c->output.size() ? POLLOUT : POLLIN), 0});
        }
        woken = false;
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;  // EINTR
        woken = watched[0].revents != 0;
        if (woken) continue;  // the listeners changed: poll them anew
        size_t i = 1;
        for (const Listener* l : listeners) {
            if (watched[i++].revents != 0) acceptFrom(*l);
        }
        // Handles accepted just now are polled on the next turn.
        auto it = connections_.begin();
        for (; i < watched.size(); ++i, ++it) {
            const short events = watched[i].revents;
            if (events == 0) continue;
            Connection& c = **it;
            const bool keep = (events & POLLOUT) != 0 ? flush(c) && answerWaiting(c) : readFrom(c);
            if (!keep) close(*it);
        }
        connections_.remove_if([](const std::unique_ptr<Connection>& c) { return c == nullptr; });
    }
    for (auto& c : connections_) close(c);
    connections_.clear();
}

void Devices::acceptFrom(const Listener& listener) {
    Fd client(::accept4(listener.fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) return;  // the program gave up already, or try again on the next turn
    auto c = std::make_unique<Connection>();
    c->fd = std::move(client);
    c->name = listener.name;
    c->refusing = listener.refusing;
    {
        World& w = world();
        std::lock_guard lock(w.lock);
        c->conn = state().nextConn++;
        ++state().openConnections;
        log("conn=" + std::to_string(c->conn) + " dev=" + c->name + " event=connect");
    }
    connections_.push_back(std::move(c));
}

bool Devices::readFrom(Connection& c) {
    uint8_t chunk[sizeof(wire::IoctlRequest) + wire::kMaxIoctlIn + wire::kMaxIoctlOut];
    const ssize_t n = ::recv(c.fd.get(), chunk, sizeof chunk, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.input.insert(c.input.end(), chunk, chunk + n);
    return answerWaiting(c);
}

bool Devices::answerWaiting(Connection& c) {
    constexpr size_t kHeader = sizeof(wire::IoctlRequest);
    while (c.input.size() >= kHeader && c.sent >= c.output.size()) {
        wire::IoctlRequest request{};
        std::memcpy(&request, c.input.data(), kHeader);
        if (request.magic != wire::kIoctlMagic || request.inSize > wire::kMaxIoctlIn ||
            request.outSize > wire::kMaxIoctlOut) {
            return false;
        }
        const size_t whole = kHeader + request.inSize + request.outSize;
        if (c.input.size() < whole) break;
        const std::vector<uint8_t> in(c.input.begin() + kHeader, c.input.begin() + kHeader + request.inSize);
        std::vector<uint8_t> out(c.input.begin() + kHeader + request.inSize, c.input.begin() + whole);
        c.input.erase(c.input.begin(), c.input.begin() + whole);
        bool ok = false;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            ok = handleIoctl(c.conn, c.name, c.refusing, request.code, in, out);
        }
        const wire::IoctlReply reply{wire::kReplyMagic, ok ? 1u : 0u, ok ? static_cast<uint32_t>(out.size()) : 0u,
                                     static_cast<uint32_t>(out.size())};
        // The reply in one piece: the program reads its head and then the buffer.
        c.output.resize(sizeof reply + out.size());
        std::memcpy(c.output.data(), &reply, sizeof reply);
        if (!out.empty()) std::memcpy(c.output.data() + sizeof reply, out.data(), out.size());
        c.sent = 0;
        if (!flush(c)) return false;
    }
    return true;
}

bool Devices::flush(Connection& c) {
    while (c.sent < c.output.size()) {
        const ssize_t n = ::send(c.fd.get(), c.output.data() + c.sent, c.output.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // the rest when it has room
        if (n <= 0) return false;
        c.sent += static_cast<size_t>(n);
    }
    c.output.clear();
    c.sent = 0;
    return true;
}

void Devices::close(std::unique_ptr<Connection>& c) {
    {
        World& w = world();
        std::lock_guard lock(w.lock);
        connectionClosed(c->conn, c->name);
        --state().openConnections;
    }
    c.reset();
}

}  // namespace

void startDevices() {
    std::filesystem::create_directories(ulvo::plat::machineFolder() / "devices");
    defineAdapterDosName();
    g_devices.start();
    g_devices.refresh();
}

void stopDevices() { g_devices.stopAll(); }

void refreshDevices() {
    defineAdapterDosName();
    g_devices.refresh();
}

}  // namespace lab::card
