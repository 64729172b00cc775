// A message bus of the test's own (dbus-daemon with the session bus's rules, on a socket
// of its own), standing in for the system bus, so a test decides who answers on it.
#pragma once

#include <sys/types.h>

#include <string>

namespace ulvo::test {

class PrivateBus {
public:
    PrivateBus();  // throws when dbus-daemon does not start
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // As DBUS_SYSTEM_BUS_ADDRESS takes it.
    const std::string& address() const { return address_; }

private:
    pid_t daemon_ = -1;
    int output_ = -1;
    std::string address_;
};

}  // namespace ulvo::test
