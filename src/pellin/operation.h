// The state that ping, search and the link test share (one of them runs at a time per
// process), the reply table of the last ping or search, and the start of their workers.
// Internal to the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "src/common/export_guard.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"

namespace pellin {

constexpr int32_t kMaxEntries = 64;

struct OperationState {
    // Written last by a worker (release) and read first by the status calls (acquire):
    // the rest of the state is read only while it is 0.
    std::atomic<int32_t> running{0};
    int32_t error = 0;
    DiscoveryPacket table[kMaxEntries] = {};
    uint32_t sources[kMaxEntries] = {};  // network order: where each reply came from
    int32_t count = 0;
    // Set by the status calls, cleared by the worker of the next ping or search.
    std::atomic<int32_t> mismatch{0};
    std::atomic<int32_t> mismatchIndex{0};
};

OperationState& state();

// Starts a worker of the shared state. When an operation runs, leaves it alone and gives
// 10036. Otherwise running := 1, error := 0, prepare() (on the caller's thread), then the
// worker thread, which must end by calling finish(). A thread that cannot be started
// ends the operation as failed with the system's error, which the result gives.
int startOperation(const std::function<void()>& prepare, std::function<void()> worker);

// The start calls' convention: 1 when started, else -1, with the error in *errorOut.
inline int32_t started(int error, int32_t* errorOut) {
    *errorOut = error;
    return error == 0 ? 1 : -1;
}

// The worker's last act: the error value, then running := 0.
void finish(int32_t error);

// ASCII lower-casing in place of a text of at most `room` bytes (it may have no NUL).
void lowerCase(char* text, size_t room);
// Whether the name (at most 32 bytes, maybe without a NUL) contains the key.
bool nameContains(const char* name, const char* key);

// No exception leaves an export: anything unexpected is the export's failure value (the
// guard both libraries use).
template <typename Body>
int32_t guarded(int32_t failure, Body&& body) noexcept {
    return ulvo::guardedExport(failure, std::forward<Body>(body));
}

}  // namespace pellin
