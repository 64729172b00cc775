#include "tests/support/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/blocking.h"
#include "tests/support/child_process.h"

namespace ulvo::test {

PrivateBus::PrivateBus() {
    const plat::AllowBlocking harness(plat::Blocking::kTestHarness);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for dbus-daemon");
    daemon_ = spawnChild({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                          "--address=unix:tmpdir=/tmp"},
                         {.output = ends[1]});
    ::close(ends[1]);
    // The address is its first line; the daemon is ready once it has written it.
    char c = 0;
    pollfd watched{ends[0], POLLIN, 0};
    while (::poll(&watched, 1, 10000) == 1 && ::read(ends[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    // Kept open while the daemon runs: a warning it writes later would otherwise end it.
    output_ = ends[0];
    if (address_.empty()) {
        ::close(output_);
        ::kill(daemon_, SIGTERM);
        waitChild(daemon_);
        throw std::runtime_error("dbus-daemon gave no address");
    }
}

PrivateBus::~PrivateBus() {
    ::kill(daemon_, SIGTERM);
    waitChild(daemon_);
    ::close(output_);
}

}  // namespace ulvo::test
