// The card's device sockets (devices/<name> of the machine folder): which names the
// machine's Windows family uses, one thread accepting on each, one thread per open handle.
#include <sys/socket.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

struct Connection {
    Fd fd;
    std::thread thread;
    std::atomic<bool> done{false};
};

struct Listener {
    std::string name;
    bool refusing = false;
    Fd fd;
    std::thread thread;
};

class Devices {
public:
    void refresh();
    void stopAll();

private:
    void accept(Listener* listener);
    void serve(Connection* connection, std::string name, bool refusing);
    void reapFinished();
    void closeListener(std::unique_ptr<Listener>& listener);

    std::mutex mutex_;  // listeners and connections; never held with the world lock inside
    std::map<std::string, std::unique_ptr<Listener>> listeners_;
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

void Devices::refresh() {
    const std::map<std::string, bool> wanted = wantedDevices();
    // Listeners are closed outside the lock: their accept threads take it.
    std::vector<std::unique_ptr<Listener>> closing;
    {
        std::lock_guard lock(mutex_);
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            auto want = wanted.find(it->first);
            if (want != wanted.end() && want->second == it->second->refusing) {
                ++it;
                continue;
            }
            closing.push_back(std::move(it->second));
            it = listeners_.erase(it);
        }
    }
    for (auto& listener : closing) closeListener(listener);
    std::lock_guard lock(mutex_);
    for (const auto& [name, refusing] : wanted) {
        if (listeners_.count(name) != 0) continue;
        auto listener = std::make_unique<Listener>();
        listener->name = name;
        listener->refusing = refusing;
        listener->fd = listenUnix(devicePath(name));
        Listener* raw = listener.get();
        listener->thread = std::thread([this, raw] { accept(raw); });
        listeners_[name] = std::move(listener);
    }
    reapFinished();
}

void Devices::closeListener(std::unique_ptr<Listener>& listener) {
    // Shutting a listening socket down wakes its accept().
    ::shutdown(listener->fd.get(), SHUT_RDWR);
    listener->thread.join();
    listener->fd.reset();
    std::error_code ignored;
    std::filesystem::remove(devicePath(listener->name), ignored);
}

void Devices::stopAll() {
    std::map<std::string, std::unique_ptr<Listener>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners.swap(listeners_);
    }
    for (auto& [name, listener] : listeners) closeListener(listener);
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& c : connections) ::shutdown(c->fd.get(), SHUT_RDWR);
    for (auto& c : connections) c->thread.join();
}

void Devices::reapFinished() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        (*it)->thread.join();
        it = connections_.erase(it);
    }
}

void Devices::accept(Listener* listener) {
    for (;;) {
        Fd client(::accept4(listener->fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // shut down
        }
        std::lock_guard lock(mutex_);
        reapFinished();
        auto connection = std::make_unique<Connection>();
        connection->fd = std::move(client);
        Connection* raw = connection.get();
        connection->thread = std::thread(
            [this, raw, name = listener->name, refusing = listener->refusing] { serve(raw, name, refusing); });
        connections_.push_back(std::move(connection));
    }
}

// One open handle: I/O controls one after another until the program closes it.
void Devices::serve(Connection* connection, std::string name, bool refusing) {
    const int fd = connection->fd.get();
    int conn = 0;
    {
        World& w = world();
        std::lock_guard lock(w.lock);
        conn = state().nextConn++;
        ++state().openConnections;
        log("conn=" + std::to_string(conn) + " dev=" + name + " event=connect");
    }
    for (;;) {
        wire::IoctlRequest request{};
        if (!readExact(fd, &request, sizeof request)) break;
        if (request.magic != wire::kIoctlMagic || request.inSize > wire::kMaxIoctlIn ||
            request.outSize > wire::kMaxIoctlOut) {
            break;
        }
        std::vector<uint8_t> in(request.inSize), out(request.outSize);
        if (!readExact(fd, in.data(), in.size()) || !readExact(fd, out.data(), out.size())) break;
        bool ok = false;
        {
            World& w = world();
            std::lock_guard lock(w.lock);
            ok = handleIoctl(conn, name, refusing, request.code, in, out);
        }
        wire::IoctlReply reply{wire::kReplyMagic, ok ? 1u : 0u,
                               ok ? static_cast<uint32_t>(out.size()) : 0u,
                               static_cast<uint32_t>(out.size())};
        if (!writeAll(fd, &reply, sizeof reply) || !writeAll(fd, out.data(), out.size())) break;
    }
    {
        World& w = world();
        std::lock_guard lock(w.lock);
        connectionClosed(conn, name);
        --state().openConnections;
    }
    connection->done = true;
}

}  // namespace

void startDevices() {
    std::filesystem::create_directories(ulvo::plat::machineFolder() / "devices");
    defineAdapterDosName();
    g_devices.refresh();
}

void stopDevices() { g_devices.stopAll(); }

void refreshDevices() {
    defineAdapterDosName();
    g_devices.refresh();
}

}  // namespace lab::card
