// The peer-to-peer component's stand-in: the name space of lab/p2p_space.h served to the
// clients of this machine on p2p.sock (framing in platform/p2p_wire.h), file transfers
// between their application instances, and the messages to their windows.
//
// A client is a session: its calls connection (which ends the session when it closes) and
// its message stream, which a thread of the session writes in the order the messages were
// made. Transfers are delivered one after another by one worker: the sender's file is
// copied into the receiver's spool file, then the receiver learns of it, the sender's copy
// is removed and the sender hears that it was delivered.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "lab/control.h"
#include "lab/p2p_space.h"
#include "lab/unix_socket.h"
#include "platform/machine.h"
#include "platform/p2p.h"
#include "platform/p2p_wire.h"
#include "platform/winerror.h"

namespace lab::p2p {
namespace {

namespace wire = ulvo::wire::p2p;
namespace plat = ulvo::plat;
using plat::p2p::Result;
using wire::Frame;

// Call entries stop being added once the log holds this many.
constexpr size_t kMaxLog = 100000;
// How long deliver waits for the receiver to end its incoming transfer before it removes the
// sender's spool copy.
constexpr std::chrono::milliseconds kSenderCleanupWait{200};

// One entry of a session's message stream, sent to the client as four fields: window, name, wparam
// and lparam.
struct Message {
    uint32_t window = 0;
    std::string name;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

// A client of the calls connection. The message connection finds the session by id and must
// present the matching token. working records whether this session has already counted itself once
// into node->working.
struct Session {
    int id = 0;
    std::string token;
    Node* node = nullptr;
    bool working = false;
    std::set<uint32_t> windows;  // registered for node changes
    // The message stream: filled under the service lock, written by the stream's thread.
    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<Message> queue;
    bool ended = false;
};

// A lookup directory opened by slot 16. pollsLeft starts at readyAfter_. entries is a snapshot of
// the listing, taken on the first call that finds the lookup ready.
struct Lookup {
    int session = 0;
    std::string path;
    uint32_t window = 0;
    int pollsLeft = 0;  // -1: never ready
    bool ready = false;
    Entries entries;
};

// The session and window that receive transfers for one application instance.
struct Binding {
    int session = 0;
    uint32_t window = 0;
};

// outgoing is true for the sender's side and false for the copy deliver creates for the receiver.
// local is that side's spool file.
struct Transfer {
    int session = 0;
    bool outgoing = true;
    std::string destination, ownPath, nickname;
    uint32_t window = 0;
    std::filesystem::path local;
};

// count goes down by one for each call the rule answers; at 0 the rule no longer applies.
struct FaultRule {
    int count = 0;  // -1: always
    Result result = plat::p2p::kFail;
    std::string argument;  // when not empty, only calls that pass it fail
};

// All state is guarded by mutex_, except each session's message queue, which has its own mutex and
// is always taken after mutex_; connections_, which is under connectionsMutex_; and silent_, which
// is atomic.
class StandIn {
public:
    void start();
    void stop();
    std::string command(const std::string& name, const std::vector<std::string>& args);

private:
    void accept();
    void serve(Fd fd);
    bool holdWhileSilent(int fd);
    void serveCalls(int fd, const std::string& computerName);
    void serveMessages(int fd, const Frame& hello);
    Result call(Session& s, const Frame& request, Frame* out);
    Result callSlot(Session& s, int slot, const Frame& a, Frame* out);
    void endSession(const std::shared_ptr<Session>& s);
    void post(int session, uint32_t window, const char* name, uint32_t wparam, uint32_t lparam);
    void spaceChanged();
    void nodesChanged();
    void deliverLoop();
    void deliver(int32_t id);
    std::optional<Binding> destination(const std::string& path);
    std::filesystem::path spoolFile(int32_t id) const;
    void dropTransfer(int32_t id);

    std::mutex mutex_;
    Space space_;
    std::map<int, std::shared_ptr<Session>> sessions_;
    std::map<int32_t, Lookup> lookups_;
    std::map<std::string, Binding> bindings_;  // "<guid>\<app lower>\<id>"
    std::map<int32_t, Transfer> transfers_;
    std::deque<int32_t> started_;
    std::condition_variable startedReady_;
    std::condition_variable transferEnded_;
    std::map<int, FaultRule> slotFaults_;
    int failTransfers_ = 0;
    uint32_t failCode_ = plat::p2p::kTransferAborted;
    int readyAfter_ = 0;
    std::atomic<bool> silent_{false};  // nothing is answered while it holds
    std::vector<std::string> log_;
    int nextSession_ = 1;
    int32_t nextLookup_ = 1;
    int32_t nextTransfer_ = 1;
    std::filesystem::path spool_;

    Fd listener_;
    std::thread acceptThread_;
    std::thread worker_;
    bool stopping_ = false;
    std::mutex connectionsMutex_;
    std::list<std::pair<int, std::thread>> connections_;
};

// The single instance that both the registered service and the p2p control commands act on.
StandIn g_service;

// The whole text must be an int32, so "12x" or "" throws invalid_argument. call turns that into
// kInvalidArg.
int32_t number(const std::string& text) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) throw std::invalid_argument(text);
    return value;
}

// The cast to unsigned char keeps bytes above 127 valid input for std::tolower.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// GUID and application name are lowered, so bindings match whatever their case. Application "Chat"
// with id 3 gives "<guid lowered>\chat\3".
std::string bindingKey(const Node& node, const std::string& app, int32_t id) {
    return lower(node.guid) + "\\" + lower(app) + "\\" + std::to_string(id);
}

// Spool files from an earlier run are removed at every start, and the folder is made accessible
// only to its owner. The listener exists before the accept thread starts.
void StandIn::start() {
    spool_ = plat::machineFolder() / "p2p-spool";
    std::filesystem::remove_all(spool_);
    std::filesystem::create_directories(spool_);
    std::filesystem::permissions(spool_, std::filesystem::perms::owner_all);
    listener_ = listenUnix(plat::machineFolder() / wire::kSocketName);
    stopping_ = false;
    acceptThread_ = std::thread([this] { accept(); });
    worker_ = std::thread([this] { deliverLoop(); });
}

void StandIn::stop() {
    if (!acceptThread_.joinable()) return;
    ::shutdown(listener_.get(), SHUT_RDWR);
    acceptThread_.join();
    listener_.reset();
    {
        std::lock_guard lock(mutex_);
        // stopping_ ends the worker, even with transfers still queued. Ending every session's
        // queue lets the message threads return once they have drained what is queued.
        stopping_ = true;
        startedReady_.notify_all();
        transferEnded_.notify_all();
        for (auto& [id, s] : sessions_) {
            std::lock_guard q(s->queueMutex);
            s->ended = true;
            s->queueReady.notify_all();
        }
    }
    worker_.join();
    std::list<std::pair<int, std::thread>> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        // The list is swapped out under its lock, so the joins below happen without holding
        // connectionsMutex_, which each serve() takes on its way out.
        connections.swap(connections_);
    }
    // Shutting down a live connection wakes a thread blocked reading it. Entries that serve()
    // already marked -1 make shutdown fail harmlessly.
    for (auto& [fd, thread] : connections) ::shutdown(fd, SHUT_RDWR);
    for (auto& [fd, thread] : connections) thread.join();
    std::error_code ignored;
    std::filesystem::remove(plat::machineFolder() / wire::kSocketName, ignored);
}

void StandIn::accept() {
    for (;;) {
        // Any failure other than EINTR or ECONNABORTED, including the shutdown done by stop(),
        // ends the accept loop.
        Fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard lock(connectionsMutex_);
        const int fd = client.get();
        // Each connection gets its own thread, recorded with its descriptor so stop() can shut it
        // down and join it.
        connections_.emplace_back(fd, std::thread([this, c = std::move(client)]() mutable { serve(std::move(c)); }));
    }
}

// A silent component keeps the connection and answers nothing until it speaks again; false
// when the client or the lab's stop ended the connection meanwhile.
bool StandIn::holdWhileSilent(int fd) {
    // Polls every 50 ms. A peek that reads 0 bytes means the peer closed; peeking leaves any
    // waiting request unread for later.
    while (silent_) {
        pollfd watched{fd, POLLIN, 0};
        char byte = 0;
        if (::poll(&watched, 1, 50) <= 0) continue;
        if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) return false;
        // Data that is waiting keeps poll ready, so this sleep stops the loop from spinning while
        // silent.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // more from the client waits
    }
    return true;
}

void StandIn::serve(Fd fd) {
    Frame hello;
    // The first frame must arrive within 5000 ms. It decides what the connection is: kHello with a
    // computer name opens a calls session, and kEvents with a session id and token opens that
    // session's message stream. Any other shape is closed without a reply.
    const bool heard = wire::receiveFrame(fd.get(), &hello, 5000) && !hello.empty();
    const bool answered = heard && holdWhileSilent(fd.get());
    if (answered) {
        if (hello[0] == wire::kHello && hello.size() == 2) serveCalls(fd.get(), hello[1]);
        if (hello[0] == wire::kEvents && hello.size() == 3) serveMessages(fd.get(), hello);
    }
    // The descriptor stays open until stop() has shut it down, so its number is not reused
    // under stop()'s feet.
    std::lock_guard lock(connectionsMutex_);
    for (auto& entry : connections_) {
        // Marks the entry so stop() no longer shuts down this descriptor number once it is closed.
        if (entry.first == fd.get()) entry.first = -1;
    }
    fd.reset();
}

// Registers the session, replies "0", the id and the token, then answers one request at a time.
// Each reply starts with the call's result, followed by the slot's output fields. The session ends
// when the connection closes or fails.
void StandIn::serveCalls(int fd, const std::string& computerName) {
    auto s = std::make_shared<Session>();
    {
        std::lock_guard lock(mutex_);
        s->id = nextSession_++;
        s->token = std::to_string(std::random_device{}()) + std::to_string(s->id);
        // A client with an empty computer name joins the node named "PC".
        s->node = &space_.node(computerName.empty() ? "PC" : computerName);
        sessions_[s->id] = s;
    }
    if (!wire::sendFrame(fd, {"0", std::to_string(s->id), s->token})) {
        endSession(s);
        return;
    }
    for (;;) {
        Frame request, out;
        // holdWhileSilent runs after a request is read, so a request sent while the component is
        // silent is answered only once silent is turned off.
        if (!wire::receiveFrame(fd, &request) || request.empty() || !holdWhileSilent(fd)) break;
        Result result = 0;
        {
            std::lock_guard lock(mutex_);
            result = call(*s, request, &out);
        }
        out.insert(out.begin(), std::to_string(result));
        if (!wire::sendFrame(fd, out)) break;
    }
    endSession(s);
}

// Finds the session by id and token; an id that is not a number is treated as unknown. It then
// answers "0" and writes queued messages in order until the session ends and its queue is empty.
void StandIn::serveMessages(int fd, const Frame& hello) {
    std::shared_ptr<Session> s;
    {
        std::lock_guard lock(mutex_);
        try {
            auto it = sessions_.find(number(hello[1]));
            if (it != sessions_.end() && it->second->token == hello[2]) s = it->second;
        } catch (const std::exception&) {
        }
    }
    if (!s || !wire::sendFrame(fd, {s ? "0" : "-1"})) return;
    for (;;) {
        Message m;
        {
            std::unique_lock q(s->queueMutex);
            // Messages already queued when the session ends are still sent before the loop
            // returns.
            s->queueReady.wait(q, [&] { return s->ended || !s->queue.empty(); });
            if (s->queue.empty()) return;
            m = std::move(s->queue.front());
            s->queue.pop_front();
        }
        if (!wire::sendFrame(fd, {std::to_string(m.window), m.name, std::to_string(m.wparam), std::to_string(m.lparam)})) {
            return;
        }
    }
}

// Undoes everything the session held: its share of the node's working count, its lookups, bindings
// and transfers (with their spool files), and its names in the space. It ends its message stream,
// then notifies the others: node change only if it was working, space change always.
void StandIn::endSession(const std::shared_ptr<Session>& s) {
    std::lock_guard lock(mutex_);
    const bool wasWorking = s->working;
    if (s->working) --s->node->working;
    s->working = false;
    sessions_.erase(s->id);
    std::erase_if(lookups_, [&](const auto& item) { return item.second.session == s->id; });
    std::erase_if(bindings_, [&](const auto& item) { return item.second.session == s->id; });
    std::vector<int32_t> owned;
    for (const auto& [id, t] : transfers_) {
        if (t.session == s->id) owned.push_back(id);
    }
    for (int32_t id : owned) dropTransfer(id);
    space_.dropSession(s->id);
    {
        std::lock_guard q(s->queueMutex);
        s->ended = true;
        s->queueReady.notify_all();
    }
    if (wasWorking) nodesChanged();
    spaceChanged();
}

// The caller holds mutex_. A message for a session that has ended, or for window 0, is dropped.
void StandIn::post(int session, uint32_t window, const char* name, uint32_t wparam, uint32_t lparam) {
    auto it = sessions_.find(session);
    if (it == sessions_.end() || window == 0) return;
    Session& s = *it->second;
    std::lock_guard q(s.queueMutex);
    s.queue.push_back(Message{window, name, wparam, lparam});
    s.queueReady.notify_all();
}

// Every open lookup directory that asked for messages hears that the space changed.
void StandIn::spaceChanged() {
    for (const auto& [handle, l] : lookups_) {
        // wparam carries the lookup handle, so a window can tell which of its lookups to re-read.
        post(l.session, l.window, plat::p2p::kMessageLookupDirectory, static_cast<uint32_t>(handle), 0);
    }
}

void StandIn::nodesChanged() {
    for (const auto& [id, s] : sessions_) {
        // Goes to every window of every session that registered through slot 9.
        for (uint32_t window : s->windows) post(id, window, plat::p2p::kMessageNodeChange, 0, 0);
    }
}

// Transfer 5 is spooled as "transfer-5".
std::filesystem::path StandIn::spoolFile(int32_t id) const { return spool_ / ("transfer-" + std::to_string(id)); }

void StandIn::dropTransfer(int32_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    std::error_code ignored;
    std::filesystem::remove(it->second.local, ignored);
    transfers_.erase(it);
    // Wakes deliver if it is waiting for this transfer, the receiver's copy, to end.
    transferEnded_.notify_all();
}

// The binding of the instance that a full instance path names.
std::optional<Binding> StandIn::destination(const std::string& path) {
    // The path must have four parts: GUID, "Applications", application and instance id. Its node
    // must have at least one working session, and the instance must have a binding.
    const std::vector<std::string> parts = splitPath(path);
    if (parts.size() != 4 || parts[1] != "Applications") return std::nullopt;
    Node* node = space_.nodeByGuid(parts[0]);
    if (node == nullptr || node->working == 0) return std::nullopt;
    int32_t id = 0;
    try {
        id = number(parts[3]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto it = bindings_.find(bindingKey(*node, parts[2], id));
    if (it == bindings_.end()) return std::nullopt;
    return it->second;
}

Result StandIn::call(Session& s, const Frame& request, Frame* out) {
    int slot = -1;
    Result result = plat::p2p::kInvalidArg;
    try {
        slot = number(request[0]);
        const Frame args(request.begin() + 1, request.end());
        // A fault rule for the slot answers before the slot runs. A count of -1 never runs out,
        // and an argument must equal one of the call's arguments exactly.
        auto fault = slotFaults_.find(slot);
        const auto applies = [&](const FaultRule& rule) {
            return rule.count != 0 &&
                   (rule.argument.empty() || std::find(args.begin(), args.end(), rule.argument) != args.end());
        };
        if (fault != slotFaults_.end() && applies(fault->second)) {
            if (fault->second.count > 0) --fault->second.count;
            result = fault->second.result;
        } else {
            result = callSlot(s, slot, args, out);
        }
    } catch (const std::exception&) {
        // A wrong argument count or a bad number clears any partial output and answers
        // kInvalidArg. The log line still shows the slot, or -1 when the slot itself was not a
        // number.
        out->clear();
        result = plat::p2p::kInvalidArg;
    }
    if (log_.size() < kMaxLog) {
        log_.push_back("node=" + s.node->computerName + " slot=" + std::to_string(slot) +
                       " result=" + std::to_string(result));
    }
    return result;
}

Result StandIn::callSlot(Session& s, int slot, const Frame& a, Frame* out) {
    using namespace plat::p2p;
    // Each slot takes exactly n arguments; any other count throws.
    const auto need = [&](size_t n) {
        if (a.size() != n) throw std::invalid_argument("arguments");
    };
    Node& node = *s.node;
    switch (slot) {
    case 7:
        need(0);
        // A session counts once however often it calls this. Only the node's first working session
        // notifies the others.
        if (!s.working) {
            s.working = true;
            if (node.working++ == 0) {
                nodesChanged();
                spaceChanged();
            }
        }
        return kOk;
    case 8:
        need(0);
        if (s.working) {
            s.working = false;
            // Mirrors slot 7: only the node's last working session leaving notifies the others.
            if (--node.working == 0) {
                nodesChanged();
                spaceChanged();
            }
        }
        return kOk;
    case 9:
        need(1);
        s.windows.insert(static_cast<uint32_t>(number(a[0])));
        return kOk;
    case 10:
        need(1);
        // kFalse means the window was not registered.
        return s.windows.erase(static_cast<uint32_t>(number(a[0]))) != 0 ? kOk : kFalse;
    case 15: {
        need(3);
        std::optional<Place> p = space_.place(node, a[1]);
        // a[1] must name a value under one of this node's own instances: Applications,
        // application, id, value name. The instance is created if needed, and the first session to
        // touch it owns it.
        if (!p || p->node != &node || p->parts.size() != 4 || p->parts[0] != "Applications") return kInvalidArg;
        Instance& instance = node.addApp(p->parts[1]).instances[number(p->parts[2])];
        instance.id = number(p->parts[2]);
        if (instance.session == 0) instance.session = s.id;
        auto it = std::find_if(instance.values.begin(), instance.values.end(),
                               [&](const auto& e) { return e.first == p->parts[3]; });
        if (it == instance.values.end()) instance.values.emplace_back(p->parts[3], a[2]);
        else it->second = a[2];
        spaceChanged();
        return kOk;
    }
    case 16: {
        need(2);
        if (!space_.list(node, a[0])) return fromWin32(plat::kErrorPathNotFound);
        const int32_t handle = nextLookup_++;
        // The lookup answers to window a[1]. It is not ready until readyAfter_ polls have been
        // answered as incomplete.
        lookups_[handle] = Lookup{s.id, a[0], static_cast<uint32_t>(number(a[1])), readyAfter_, false, {}};
        out->push_back(std::to_string(handle));
        return kOk;
    }
    case 17:
    case 18:
    case 19:
    case 23: {
        // Slots 17 and 18 take the handle alone; 19 and 23 also take an entry index. Only the
        // session that opened the lookup may use it.
        need(slot == 17 || slot == 18 ? 1 : 2);
        auto it = lookups_.find(number(a[0]));
        if (it == lookups_.end() || it->second.session != s.id) return fromWin32(plat::kErrorInvalidHandle);
        Lookup& l = it->second;
        if (slot == 17) {
            lookups_.erase(it);
            return kOk;
        }
        if (!l.ready) {
            // With readyAfter_ 2, the first two polls answer incomplete and the third lists. -1 is
            // never decremented, so such a lookup stays incomplete.
            if (l.pollsLeft != 0) {
                if (l.pollsLeft > 0) --l.pollsLeft;
                return fromWin32(plat::kErrorIoIncomplete);
            }
            std::optional<Entries> entries = space_.list(node, l.path);
            if (!entries) return fromWin32(plat::kErrorPathNotFound);
            l.entries = std::move(*entries);
            l.ready = true;
        }
        if (slot == 18) {
            out->push_back(std::to_string(l.entries.size()));
            return kOk;
        }
        const int32_t index = number(a[1]);
        if (index < 0 || static_cast<size_t>(index) >= l.entries.size()) return kInvalidArg;
        // Slot 19 answers the entry's first field and 23 its second, both from the snapshot; later
        // space changes show only in a new lookup.
        out->push_back(slot == 19 ? l.entries[index].first : l.entries[index].second);
        return kOk;
    }
    case 24:
        need(0);
        out->push_back(node.guid);
        return kOk;
    case 25:
        need(0);
        // Post-increment: the number handed out is the current one, and slot 36 accepts only
        // numbers handed out this way.
        out->push_back(std::to_string(node.nextInstance++));
        return kOk;
    case 26: {
        need(2);
        std::optional<Place> p = space_.place(node, a[1]);
        const int32_t id = number(a[0]);
        if (!p || p->node != &node || p->parts.size() < 2 || p->parts[0] != "Applications") return kInvalidArg;
        Application* app = node.app(p->parts[1]);
        int32_t gone = 0;
        // Two forms are accepted: id -1 with a path that names the instance (Applications, app, 3
        // removes 3), or an id with a path that names the application.
        if (id == -1 && p->parts.size() == 3) gone = number(p->parts[2]);
        else if (id != -1 && p->parts.size() == 2) gone = id;
        else return kInvalidArg;
        if (app == nullptr || app->instances.erase(gone) == 0) return kFalse;
        node.dropEmptyApps();
        spaceChanged();
        return kOk;
    }
    case 27:
        need(0);
        // Holder again gives kOk, another holder gives the lock-violation error, and a free lock
        // is taken and answers kFalse.
        if (node.lockHolder == s.id) return kOk;
        if (node.lockHolder != 0) return fromWin32(33);  // ERROR_LOCK_VIOLATION
        node.lockHolder = s.id;
        return kFalse;
    case 28:
        need(0);
        if (node.lockHolder != s.id) return kFalse;
        node.lockHolder = 0;
        return kOk;
    case 31:
        need(0);
        out->push_back(node.lockHolder == s.id ? "1" : "0");
        return kOk;
    case 32: {
        need(4);
        // A sender names only instances of its own node: the receiver trusts this path.
        const std::vector<std::string> own = splitPath(a[1]);
        if (own.size() != 4 || !equalsNoCase(own[0], node.guid) || own[1] != "Applications") return kInvalidArg;
        const int32_t id = nextTransfer_++;
        // a[0] is the destination instance path, a[2] the nickname and a[3] the window that hears
        // the outcome. Nothing moves until slot 34 starts the transfer.
        transfers_[id] = Transfer{s.id, true, a[0], a[1], a[2], static_cast<uint32_t>(number(a[3])), spoolFile(id)};
        out->push_back(std::to_string(id));
        return kOk;
    }
    case 33:
    case 34:
    case 35:
    case 38:
    case 39: {
        need(1);
        const int32_t id = number(a[0]);
        auto it = transfers_.find(id);
        // Only the owning session may touch a transfer; any other id answers kInvalidArg.
        if (it == transfers_.end() || it->second.session != s.id) return kInvalidArg;
        Transfer& t = it->second;
        switch (slot) {
        case 33: dropTransfer(id); return kOk;
        case 34: {
            std::error_code ec;
            // Only an outgoing transfer whose spool file (its path comes from slot 35) is a
            // regular file can be started. It is queued for the worker.
            if (!t.outgoing || !std::filesystem::is_regular_file(t.local, ec)) return fromWin32(plat::kErrorFileNotFound);
            started_.push_back(id);
            startedReady_.notify_all();
            return kOk;
        }
        case 35: out->push_back(t.local.string()); return kOk;
        case 38: out->push_back(t.nickname); return kOk;
        default: out->push_back(t.ownPath); return kOk;
        }
    }
    case 36: {
        need(3);
        std::optional<Place> p = space_.place(node, a[2]);
        if (!p || p->node != &node || p->parts.size() != 2 || p->parts[0] != "Applications") return kInvalidArg;
        const int32_t id = number(a[0]);
        // The id must be one slot 25 has handed out on this node: 1 up to nextInstance - 1.
        if (id <= 0 || id >= node.nextInstance) return kInvalidArg;
        Instance& instance = node.addApp(p->parts[1]).instances[id];
        instance.id = id;
        if (instance.session == 0) instance.session = s.id;
        // Binding again replaces the earlier window and session for that instance.
        bindings_[bindingKey(node, p->parts[1], id)] = Binding{s.id, static_cast<uint32_t>(number(a[1]))};
        spaceChanged();
        return kOk;
    }
    case 37: {
        need(1);
        // Removes this session's bindings for instance id a[0] under any application: "3" matches
        // "\chat\3" but not "\chat\13".
        const std::string suffix = "\\" + a[0];
        const size_t before = bindings_.size();
        std::erase_if(bindings_, [&](const auto& item) {
            return item.second.session == s.id && item.first.ends_with(suffix);
        });
        return bindings_.size() != before ? kOk : kFalse;
    }
    default: return kInvalidArg;
    }
}

void StandIn::deliverLoop() {
    for (;;) {
        int32_t id = 0;
        {
            std::unique_lock lock(mutex_);
            // Transfers are delivered one at a time, in the order they were started.
            startedReady_.wait(lock, [&] { return stopping_ || !started_.empty(); });
            if (stopping_) return;
            id = started_.front();
            started_.pop_front();
        }
        deliver(id);
    }
}

// Runs in three steps. Under the lock it checks the destination, creates the receiver's incoming
// transfer and tells the receiver. It copies the file without the lock, so calls are not held up
// by a large copy. Then, locked again, it reports the arrival and waits for the receiver to end
// its transfer. It removes the sender's copy and tells the sender it was delivered.
void StandIn::deliver(int32_t id) {
    using namespace plat::p2p;
    std::filesystem::path from, to;
    int32_t incoming = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        const Transfer t = it->second;
        std::optional<Binding> peer = destination(t.destination);
        // A missing destination always aborts and leaves the fail count alone. Otherwise
        // failTransfers_ -1 fails every transfer, and a positive count fails that many with
        // failCode_.
        if (failTransfers_ != 0 || !peer) {
            const uint32_t code = peer ? failCode_ : kTransferAborted;
            if (peer && failTransfers_ > 0) --failTransfers_;
            log_.push_back("transfer=" + std::to_string(id) + " failed code=" + std::to_string(code));
            dropTransfer(id);
            post(t.session, t.window, kMessageFileTransfer, static_cast<uint32_t>(id), code);
            return;
        }
        incoming = nextTransfer_++;
        transfers_[incoming] = Transfer{peer->session, false, t.destination, t.ownPath, t.nickname, peer->window,
                                        spoolFile(incoming)};
        post(peer->session, peer->window, kMessageFileTransfer, static_cast<uint32_t>(incoming), kTransferIncoming);
        from = t.local;
        to = spoolFile(incoming);
    }
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    std::unique_lock lock(mutex_);
    auto it = transfers_.find(id);
    auto in = transfers_.find(incoming);
    const int sender = it != transfers_.end() ? it->second.session : 0;
    const uint32_t senderWindow = it != transfers_.end() ? it->second.window : 0;
    // Either side ended while the copy ran (or the copy failed): both are dropped and the sender
    // hears it was aborted.
    if (ec || in == transfers_.end()) {
        log_.push_back("transfer=" + std::to_string(id) + " failed copy");
        dropTransfer(incoming);
        dropTransfer(id);
        post(sender, senderWindow, kMessageFileTransfer, static_cast<uint32_t>(id), kTransferAborted);
        return;
    }
    log_.push_back("transfer=" + std::to_string(id) + " delivered as=" + std::to_string(incoming));
    post(in->second.session, in->second.window, kMessageFileTransfer, static_cast<uint32_t>(incoming), kTransferArrived);
    // Both machines share one kernel here, and the removal of a large file holds its core
    // without a break: a receiver's calls queued behind it wait. On two PCs the sender's
    // spool is on the other machine, so its copy is removed once the receiver has ended its
    // transfer (or kept it for longer than kSenderCleanupWait). The sender hears of the
    // delivery once its copy is gone.
    transferEnded_.wait_for(lock, kSenderCleanupWait, [&] { return stopping_ || !transfers_.contains(incoming); });
    std::filesystem::path senderCopy;
    it = transfers_.find(id);
    if (it != transfers_.end()) {
        senderCopy = it->second.local;
        transfers_.erase(it);
    }
    // The removal runs without the lock so a large file does not block calls.
    lock.unlock();
    std::error_code ignored;
    if (!senderCopy.empty()) std::filesystem::remove(senderCopy, ignored);
    lock.lock();
    post(sender, senderWindow, kMessageFileTransfer, static_cast<uint32_t>(id), kTransferDelivered);
}

// args[1] is the command's first argument. "fail 16 2" makes the next two calls of slot 16 answer
// E_FAIL; with no count it applies once.
std::string StandIn::command(const std::string& name, const std::vector<std::string>& args) {
    std::lock_guard lock(mutex_);
    std::string out;
    if (name == "nodes") {
        for (const Node& n : space_.nodes()) {
            size_t instances = 0;
            for (const Application& a : n.apps) instances += a.instances.size();
            out += n.guid + " name=" + n.computerName + " working=" + std::to_string(n.working) +
                   " instances=" + std::to_string(instances) + "\n";
        }
    } else if (name == "silent") {
        // Any value other than "on" turns silence off.
        silent_ = args.at(1) == "on";
    } else if (name == "ready-after") {
        readyAfter_ = args.at(1) == "never" ? -1 : parseInt(args.at(1));
    } else if (name == "fail") {
        FaultRule rule;
        rule.count = args.size() > 2 ? (args[2] == "always" ? -1 : parseInt(args[2])) : 1;
        if (args.size() > 3) rule.result = static_cast<Result>(static_cast<uint32_t>(parseNumber(args[3])));
        if (args.size() > 4) rule.argument = args[4];
        slotFaults_[parseInt(args.at(1))] = rule;
    } else if (name == "fail-transfers") {
        failTransfers_ = args.at(1) == "always" ? -1 : parseInt(args.at(1));
        // Any code other than "retry" gives the aborted code.
        failCode_ = args.size() > 2 && args[2] == "retry" ? plat::p2p::kTransferRetry : plat::p2p::kTransferAborted;
    } else if (name == "log") {
        for (const std::string& line : log_) out += line + "\n";
    } else if (name == "log-clear") {
        log_.clear();
    } else if (name == "transfers") {
        out = std::to_string(transfers_.size()) + "\n";
    }
    return out;
}

void registerP2p() {
    registerService(Service{"p2p", [] { g_service.start(); }, [] { g_service.stop(); }, true});
    const auto add = [](const std::string& name, const std::string& help) {
        // Checks that the commands needing a value have args[1] before the service sees them.
        registerCommand("p2p " + name, help, [name](const std::vector<std::string>& args) {
            const bool needsArgument =
                name == "ready-after" || name == "fail" || name == "fail-transfers" || name == "silent";
            if (needsArgument && args.size() < 2) {
                throw std::runtime_error("p2p " + name + " needs an argument");
            }
            return g_service.command(name, args);
        });
    };
    add("nodes", "  lists the component's nodes: GUID name=NAME working=N instances=N");
    add("silent", "on|off  no call and no new connection gets an answer (a hung component) while on");
    add("ready-after", "N|never  new lookup directories answer \"not ready\" to N entry counts first");
    add("fail",
        "SLOT [COUNT|always] [RESULT] [ARGUMENT]  the next COUNT (1) calls of SLOT (that pass ARGUMENT) answer "
        "RESULT (E_FAIL)");
    add("fail-transfers", "COUNT|always [abort|retry]  the next COUNT started transfers fail with that code");
    add("log", "  prints the calls: node=NAME slot=N result=R, and the transfers' outcomes");
    add("log-clear", "  empties the component's log");
    add("transfers", "  prints how many transfers the component holds");
}
LAB_REGISTER(registerP2p);

}  // namespace
}  // namespace lab::p2p
