// The one logging worker of the process, modem or PPPoE: the shared LoggerState and error,
// the hand-over between a start and a stop, and the worker's loop over the syslog port.
// Internal to the library.
//
// Handshake: a start sets LoggerState 1 before the thread exists; a stop turns 1 into 2
// (compare-and-swap) and wakes the worker; the worker alone turns 2 into 0 when it ends on
// request, or 1 or 2 into -1 when it fails. The worker looks for a stop after every wait,
// so datagrams that keep coming cannot hold it off.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "src/kavrel/syslog_listener.h"

namespace kavrel::logging {

enum LoggerState : int32_t { kIdle = 0, kRunning = 1, kStopRequested = 2, kFailed = -1 };

int32_t state();
// A Winsock error, or -1 for a failure that has none.
int32_t error();

// The modem access point address, saved by GetModemConfigure. The workers take syslog
// messages only from this address.
void setModemAccessPoint(const char* dottedAddress);
std::string modemAccessPoint();

// What one kind of worker does in the loop. Runs on the worker thread.
class Worker {
public:
    virtual ~Worker() = default;
    // Before the socket is opened: 0 to go on, else the error to fail with.
    virtual int32_t prepare() { return 0; }
    // A well-formed message from the followed access point.
    virtual void message(const SyslogDatagram& datagram, const SyslogEvent& event) = 0;
    // After a wait of one second that brought nothing: 0, or the error to fail with.
    virtual int32_t quiet() { return 0; }
};

// Start and stop calls hold this from their first step to their last, so that two callers
// never interleave their hand-overs.
std::unique_lock<std::mutex> control();

// When a worker runs, asks it to stop and waits until it has ended. 0, or the error of a
// worker that failed meanwhile.
int32_t stopWorker(const std::unique_lock<std::mutex>& control);

// Starts worker on a thread of its own; no worker may run. 0, or -1 when no thread could be
// started (LoggerState is then -1 with error -1).
int32_t launch(const std::unique_lock<std::mutex>& control, std::unique_ptr<Worker> worker);

}  // namespace kavrel::logging
