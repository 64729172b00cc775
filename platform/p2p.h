// The peer-to-peer file-exchange component, as its clients see it: a directory-like name
// space of the PCs (nodes) that run it, application directories and their instances, file
// transfers between nodes, and messages to registered windows.
//
// On this system the component is a service of the machine (the lab serves it on the Unix
// socket p2p.sock of the machine folder); one Component object is one client of it. Every
// operation answers a COM result: negative is a failure. Each operation is named after the
// role it plays; the comment gives its number in the component's interface table.
//
// Messages: a Window is a thread's message queue. The component posts to it from its own
// thread; the owner takes the messages on its own thread with dispatch(), so they arrive
// in order on the thread that handles them, as window messages do.
#pragma once

#include "platform/plat_api.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ulvo::plat::p2p {

using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFalse = 1;
constexpr Result kPointer = static_cast<Result>(0x80004003);       // E_POINTER
constexpr Result kFail = static_cast<Result>(0x80004005);          // E_FAIL
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000E);   // E_OUTOFMEMORY
constexpr Result kInvalidArg = static_cast<Result>(0x80070057);    // E_INVALIDARG
constexpr Result kClassNotRegistered = static_cast<Result>(0x80040154);
constexpr Result kDisconnected = static_cast<Result>(0x80010108);  // the server went away
constexpr Result kTimedOut = static_cast<Result>(0x8001011F);

constexpr bool failed(Result r) { return r < 0; }
constexpr int kWin32Facility = 7;
constexpr int facility(Result r) { return (static_cast<uint32_t>(r) >> 16) & 0x1FFF; }
// A Win32 error in COM form; 0 stays 0.
constexpr Result fromWin32(long error) {
    return error <= 0 ? static_cast<Result>(error)
                      : static_cast<Result>((static_cast<uint32_t>(error) & 0xFFFF) | 0x80070000u);
}

// The messages' names, registered by every client under these names.
constexpr char kMessageNodeChange[] = "ZRQ_MESSAGE_COMPUTER_NODE_CHANGE";
constexpr char kMessageLookupDirectory[] = "ZRQ_MESSAGE_LOOKUP_DIRCTORY";
constexpr char kMessageFileTransfer[] = "ZRQ_MESSAGE_FILE_TRANSFER";
constexpr char kMessageProfile[] = "ZRQ_MESSAGE_PROFILE";

// Transfer codes, the lparam of the file-transfer message.
constexpr uint32_t kTransferDelivered = 0x20040064;   // a file of ours reached its peer
constexpr uint32_t kTransferIncoming = 0x20040100;    // a peer starts sending us a file
constexpr uint32_t kTransferArrived = 0x20040164;     // a file for us has arrived
constexpr uint32_t kTransferRetry = 0xE0040203;       // ours failed and may be repeated
constexpr uint32_t kTransferAborted = 0xE0040202;     // ours failed

// A process-wide message number for a name; the same name always gives the same number.
ULVO_PLAT_API uint32_t registerWindowMessage(const std::string& name);

using WindowHandle = uint32_t;  // 0: no window

struct WindowMessage {
    uint32_t message = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

class ULVO_PLAT_API Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const { return handle_; }
    // Readable while messages wait, for an event loop that watches it.
    int descriptor() const { return event_; }
    // Hands every waiting message to handler, oldest first; the number handled.
    size_t dispatch(const std::function<void(const WindowMessage&)>& handler);
    // Waits until a message waits or timeout has passed on the machine's clock.
    bool waitMessage(std::chrono::milliseconds timeout);

    // From any thread: queues a message for the window with that handle; false when no
    // such window exists (any more).
    static bool post(WindowHandle handle, const WindowMessage& message);

private:
    void push(const WindowMessage& message);

    WindowHandle handle_ = 0;
    int event_ = -1;
    std::mutex mutex_;
    std::deque<WindowMessage> queue_;
};

// One client of the component.
class Component {
public:
    virtual ~Component() = default;

    virtual Result startWork() = 0;                                             // 7
    virtual Result endWork() = 0;                                               // 8
    virtual Result registerWindow(WindowHandle window) = 0;                     // 9
    virtual Result deregisterWindow(WindowHandle window) = 0;                   // 10
    virtual Result storeValue(int32_t id, const std::string& path, const std::string& value) = 0;  // 15
    virtual Result openLookup(const std::string& path, WindowHandle window, int32_t* handle) = 0;  // 16
    virtual Result closeLookup(int32_t handle) = 0;                             // 17
    // Fails with fromWin32(kErrorIoIncomplete) until the directory is ready.
    virtual Result entryCount(int32_t handle, int32_t* count) = 0;              // 18
    virtual Result entryName(int32_t handle, int32_t index, std::string* name) = 0;    // 19
    virtual Result entryValue(int32_t handle, int32_t index, std::string* value) = 0;  // 23
    virtual Result nodeGuid(std::string* guid) = 0;                             // 24
    virtual Result newInstance(int32_t* id) = 0;                                // 25
    virtual Result remove(int32_t id, const std::string& path) = 0;             // 26
    // kFalse when this call took the lock, kOk when this client held it already.
    virtual Result lockDatabase() = 0;                                          // 27
    virtual Result unlockDatabase() = 0;                                        // 28
    virtual Result databaseLocked(int32_t* locked) = 0;                         // 31
    virtual Result prepareSend(const std::string& destination, const std::string& ownPath,
                               const std::string& nickname, WindowHandle window,
                               int32_t* transferId) = 0;                        // 32
    virtual Result finishTransfer(int32_t transferId) = 0;                      // 33
    virtual Result startSend(int32_t transferId) = 0;                           // 34
    virtual Result transferFile(int32_t transferId, std::string* localPath) = 0;  // 35
    virtual Result openApplication(int32_t id, WindowHandle window, const std::string& appPath) = 0;  // 36
    virtual Result closeApplication(int32_t id) = 0;                            // 37
    virtual Result fileNickname(int32_t transferId, std::string* nickname) = 0;  // 38
    virtual Result senderName(int32_t transferId, std::string* sender) = 0;     // 39
};

struct ComponentOptions {
    // The computer name this node announces; empty: the machine's.
    std::string computerName;
};

// Creates a client of the machine's component; kClassNotRegistered when none serves.
ULVO_PLAT_API Result createComponent(const ComponentOptions& options, std::unique_ptr<Component>* component);

}  // namespace ulvo::plat::p2p
