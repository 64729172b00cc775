/*
 * Implements the client side of the peer-to-peer component and the process's window message
 * queues. createComponent builds a LabComponent, which opens two Unix-socket connections to
 * p2p.sock in the machine folder. The calls connection carries hello and then one request and
 * answer frame per operation. The events connection is announced with the two values hello
 * returned, and a reader thread turns its frames into Window::post calls. Each Window enters a
 * process-wide table by handle; post finds it under the table lock, queues the message and signals
 * the window's eventfd, and the owner drains the queue with dispatch or waits with waitMessage.
 */
#include "platform/p2p.h"

#include "platform/blocking.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <thread>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/p2p_wire.h"

namespace ulvo::plat::p2p {
namespace {

namespace wire = ::ulvo::wire::p2p;

// Registered messages take numbers from the range Windows gives them.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;
// A component that stops answering must not hang its client for ever.
constexpr int kCallTimeoutMs = 15000;

// The component's reader thread is let go, never joined, so it may post while the process
// ends: what it reads is never destroyed.
std::mutex& windowsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<WindowHandle, Window*>& windows() {
    static auto* table = new std::map<WindowHandle, Window*>;
    return *table;
}
// Handles start at 1 because 0 means no window; only the constructor advances this, under
// windowsMutex.
WindowHandle g_nextWindow = 1;

// The whole text must be a signed decimal: "-2147467259" gives kFail, while empty text, "12x" or
// an out-of-range number give 0, which reads as kOk.
int32_t number(const std::string& text) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The parse result is ignored: "42x" gives 42, "x" or an out-of-range number gives 0, since
// from_chars leaves value untouched when it fails.
uint32_t unsignedNumber(const std::string& text) {
    uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Returns -1 on every failure, so callers cannot tell a path too long from a refused connection.
int connectSocket() {
    const std::string path = (machineFolder() / wire::kSocketName).string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The copy below includes the terminator, so the path plus its NUL byte must fit in sun_path.
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The client of the lab's stand-in: calls on one connection, messages on another, read by
// a thread of its own that posts them to the windows.
class LabComponent final : public Component {
public:
    // shutdown wakes the reader, which waits in receiveFrame with no time-out, so the join can
    // finish; the descriptors are closed only after the join, so the reader never reads from a
    // closed descriptor.
    ~LabComponent() override {
        if (events_ >= 0) ::shutdown(events_, SHUT_RDWR);
        if (reader_.joinable()) joinThread(reader_);
        if (events_ >= 0) ::close(events_);
        if (calls_ >= 0) ::close(calls_);
    }

    // A failing hello passes its own result through; every other failure becomes
    // kClassNotRegistered. Descriptors already opened stay in the members and are closed by the
    // destructor when the caller drops the object.
    Result connect(const std::string& computerName) {
        BlockingCall mark("component connect");
        calls_ = connectSocket();
        if (calls_ < 0) return kClassNotRegistered;
        std::vector<std::string> out;
        // Asking for two out values guarantees that out[0] and out[1] exist whenever hello
        // succeeds.
        const Result hello = call({wire::kHello, computerName}, &out, 2);
        if (failed(hello)) return hello;
        events_ = connectSocket();
        if (events_ < 0 || !wire::sendFrame(events_, {wire::kEvents, out[0], out[1]})) return kClassNotRegistered;
        wire::Frame answer;
        // An answer whose first field is empty or garbled parses as 0 and so counts as success.
        if (!wire::receiveFrame(events_, &answer, kCallTimeoutMs) || answer.empty() || failed(number(answer[0]))) {
            return kClassNotRegistered;
        }
        // The thread starts only once both connections are confirmed; it captures this, so the
        // destructor must stop and join it before the members go.
        reader_ = std::thread([this] { readMessages(); });
        return kOk;
    }

    // Each string is the operation's number from the interface table; the answer's first field is
    // the result and any further fields are the out values.
    Result startWork() override { return call({"7"}); }
    Result endWork() override { return call({"8"}); }
    Result registerWindow(WindowHandle window) override { return call({"9", text(window)}); }
    Result deregisterWindow(WindowHandle window) override { return call({"10", text(window)}); }
    Result storeValue(int32_t id, const std::string& path, const std::string& value) override {
        return call({"15", std::to_string(id), path, value});
    }
    Result openLookup(const std::string& path, WindowHandle window, int32_t* handle) override {
        return callNumber({"16", path, text(window)}, handle);
    }
    Result closeLookup(int32_t handle) override { return call({"17", std::to_string(handle)}); }
    Result entryCount(int32_t handle, int32_t* count) override {
        return callNumber({"18", std::to_string(handle)}, count);
    }
    Result entryName(int32_t handle, int32_t index, std::string* name) override {
        return callText({"19", std::to_string(handle), std::to_string(index)}, name);
    }
    Result entryValue(int32_t handle, int32_t index, std::string* value) override {
        return callText({"23", std::to_string(handle), std::to_string(index)}, value);
    }
    Result nodeGuid(std::string* guid) override { return callText({"24"}, guid); }
    Result newInstance(int32_t* id) override { return callNumber({"25"}, id); }
    Result remove(int32_t id, const std::string& path) override { return call({"26", std::to_string(id), path}); }
    Result lockDatabase() override { return call({"27"}); }
    Result unlockDatabase() override { return call({"28"}); }
    Result databaseLocked(int32_t* locked) override { return callNumber({"31"}, locked); }
    Result prepareSend(const std::string& destination, const std::string& ownPath, const std::string& nickname,
                       WindowHandle window, int32_t* transferId) override {
        return callNumber({"32", destination, ownPath, nickname, text(window)}, transferId);
    }
    Result finishTransfer(int32_t transferId) override { return call({"33", std::to_string(transferId)}); }
    Result startSend(int32_t transferId) override { return call({"34", std::to_string(transferId)}); }
    Result transferFile(int32_t transferId, std::string* localPath) override {
        return callText({"35", std::to_string(transferId)}, localPath);
    }
    Result openApplication(int32_t id, WindowHandle window, const std::string& appPath) override {
        return call({"36", std::to_string(id), text(window), appPath});
    }
    Result closeApplication(int32_t id) override { return call({"37", std::to_string(id)}); }
    Result fileNickname(int32_t transferId, std::string* nickname) override {
        return callText({"38", std::to_string(transferId)}, nickname);
    }
    Result senderName(int32_t transferId, std::string* sender) override {
        return callText({"39", std::to_string(transferId)}, sender);
    }

private:
    static std::string text(WindowHandle window) { return std::to_string(window); }

    // One call and its answer; a successful answer carries at least outCount values.
    Result call(const wire::Frame& request, std::vector<std::string>* out = nullptr, size_t outCount = 0) {
        // Holding mutex_ for the whole exchange keeps frames of concurrent callers from
        // interleaving and answers from reaching the wrong caller. The time-out applies to each
        // wait for data, not to the whole answer.
        BlockingCall mark("component call");
        std::lock_guard lock(mutex_);
        if (calls_ < 0) return kDisconnected;
        wire::Frame answer;
        if (!wire::sendFrame(calls_, request) || !wire::receiveFrame(calls_, &answer, kCallTimeoutMs) ||
            answer.empty()) {
            // A broken exchange leaves the stream out of step: every later call fails too.
            ::close(calls_);
            calls_ = -1;
            return kDisconnected;
        }
        const Result result = number(answer[0]);
        // With outCount 1, the answer {"0"} gives kFail and leaves out untouched, while {"0","5"}
        // gives 0 and out {"5"}. A failing result still copies whatever fields follow it.
        if (!failed(result) && answer.size() < outCount + 1) return kFail;
        if (out != nullptr) out->assign(answer.begin() + 1, answer.end());
        return result;
    }

    // The value is written whenever the result is not a failure, so kFalse writes it as well.
    Result callNumber(const wire::Frame& request, int32_t* value) {
        std::vector<std::string> out;
        const Result result = call(request, &out, 1);
        if (!failed(result)) *value = number(out[0]);
        return result;
    }

    Result callText(const wire::Frame& request, std::string* value) {
        std::vector<std::string> out;
        const Result result = call(request, &out, 1);
        if (!failed(result)) *value = out[0];
        return result;
    }

    // Ends when receiveFrame fails, as after the destructor's shutdown or when the lab closes the
    // stream. Frames without exactly four fields are skipped, and a message for a window that is
    // gone is dropped.
    void readMessages() {
        for (;;) {
            wire::Frame frame;
            if (!wire::receiveFrame(events_, &frame)) return;
            if (frame.size() != 4) continue;
            Window::post(unsignedNumber(frame[0]),
                         {registerWindowMessage(frame[1]), unsignedNumber(frame[2]), unsignedNumber(frame[3])});
        }
    }

    std::mutex mutex_;  // one call at a time on the calls connection
    int calls_ = -1;
    int events_ = -1;
    std::thread reader_;
};

}  // namespace

uint32_t registerWindowMessage(const std::string& name) {
    // Read by the component's reader thread too, which may outlive the process's exit.
    static auto* mutex = new std::mutex;
    static auto* numbers = new std::map<std::string, uint32_t>;
    std::lock_guard lock(*mutex);
    // The size is read before emplace inserts, so the first name gets 0xC000 and the second
    // 0xC001; a name already present keeps its number and does not grow the table.
    auto [it, added] = numbers->emplace(name, kFirstRegisteredMessage + static_cast<uint32_t>(numbers->size()));
    return it->second;
}

// The window is registered under the table lock, so the reader thread can post to it as soon as
// the handle exists.
Window::Window() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::lock_guard lock(windowsMutex());
    handle_ = g_nextWindow++;
    windows()[handle_] = this;
}

// Erasing under the table lock waits for any post still pushing to this window; after it, no post
// can reach the window, so closing the eventfd is sound.
Window::~Window() {
    {
        std::lock_guard lock(windowsMutex());
        windows().erase(handle_);
    }
    if (event_ >= 0) ::close(event_);
}

// Reached only through post, which holds the table lock, so the locks are always taken table
// first, then window. Each write adds 1 to the eventfd counter and makes the descriptor readable.
void Window::push(const WindowMessage& message) {
    std::lock_guard lock(mutex_);
    queue_.push_back(message);
    const uint64_t one = 1;
    if (event_ >= 0) (void)!::write(event_, &one, sizeof one);
}

bool Window::post(WindowHandle handle, const WindowMessage& message) {
    // The table's lock keeps the window alive while the message goes in.
    std::lock_guard lock(windowsMutex());
    auto it = windows().find(handle);
    if (it == windows().end()) return false;
    it->second->push(message);
    return true;
}

// Reading the eventfd resets its counter in the same critical section as the swap, so a message
// posted afterwards both lands in the new queue and makes the descriptor readable again. The
// handler runs without the lock; messages it posts to this window wait for the next dispatch.
size_t Window::dispatch(const std::function<void(const WindowMessage&)>& handler) {
    std::deque<WindowMessage> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(queue_);
        uint64_t count = 0;
        if (event_ >= 0) (void)!::read(event_, &count, sizeof count);
    }
    for (const WindowMessage& message : taken) handler(message);
    return taken.size();
}

// A message already queued answers at once; otherwise the result is the state of the queue after
// the wait, whether the wake came from the eventfd or from the time-out.
bool Window::waitMessage(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) return true;
    }
    ClockWaiter waiter;
    waiter.wait({event_}, timeout);
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

// The output is reset first, so it stays empty on failure. An empty computer name falls back to
// the one in machine.conf, read afresh on this call.
Result createComponent(const ComponentOptions& options, std::unique_ptr<Component>* component) {
    component->reset();
    auto client = std::make_unique<LabComponent>();
    const Result result =
        client->connect(options.computerName.empty() ? machineFacts().computerName : options.computerName);
    if (failed(result)) return result;
    *component = std::move(client);
    return kOk;
}

}  // namespace ulvo::plat::p2p
