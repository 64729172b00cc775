// Where a thread may wait. Every call of the suite that can make its thread wait on
// something outside it (a socket or datagram, the peer-to-peer component, the session bus,
// a file sync, a join, a condition, a sleep) passes a BlockingCall naming itself, and each
// program marks its window's thread as one that may not wait. A mark passed on such a thread
// is a fault wherever the call came from: a test or sanitizer build stops there with the
// stack, a release build writes it once to the program's log (stderr).
//
// Reading a bounded regular local file, rewriting one whole, and the registry's local
// database may stay on the window's thread: their layers hold an allowance of that kind,
// which lets the marks of that kind (and only those) pass.
#pragma once

#include "platform/plat_api.h"

#include <thread>

namespace ulvo::plat {

enum class Blocking {
    kOutside,           // a peer, a device, another thread: may wait without bound
    kLocalFile,         // a regular local file's read, write or sync
    kRegistryDatabase,  // the registry's local database
    kTestHarness,       // a test's own set-up and checks: lets every kind pass
};

// Passed by every call that can wait; `call` names it in the report ("recvfrom", "join").
class ULVO_PLAT_API BlockingCall {
public:
    explicit BlockingCall(const char* call, Blocking kind = Blocking::kOutside);
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;
};

// Lets the marks of one kind pass on this thread while it lives; kOutside is never allowed
// (a test's set-up, waiting for its lab on the thread it marked, holds kTestHarness).
class ULVO_PLAT_API AllowBlocking {
public:
    explicit AllowBlocking(Blocking kind);
    ~AllowBlocking();
    AllowBlocking(const AllowBlocking&) = delete;
    AllowBlocking& operator=(const AllowBlocking&) = delete;

private:
    Blocking kind_;
};

// Joins a thread, marked: the thread may itself be waiting on something outside.
ULVO_PLAT_API void joinThread(std::thread& thread);

// Called by each program on its window's thread at start, before its first window.
ULVO_PLAT_API void markThisThreadMayNotWait();
ULVO_PLAT_API bool thisThreadMayWait();

// Marks this thread while it lives, for a test whose thread stands in a window's thread.
class ULVO_PLAT_API MayNotWait {
public:
    MayNotWait();
    ~MayNotWait();
    MayNotWait(const MayNotWait&) = delete;
    MayNotWait& operator=(const MayNotWait&) = delete;

private:
    bool before_;
};

enum class BlockingReport {
    kLog,   // written once per call to stderr, and the call goes on
    kStop,  // the stack to stderr, then abort
};
// The sanitizer builds stop by default, the others log; ULVO_BLOCKING=stop or =log in the
// environment overrides either, and the test programs set it to stop (tests/support).
ULVO_PLAT_API BlockingReport blockingReport();
ULVO_PLAT_API void setBlockingReport(BlockingReport report);

}  // namespace ulvo::plat
