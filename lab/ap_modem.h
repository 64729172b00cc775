// The access points' WAN side: the built-in modem, which dials when the management
// service hands it a connect command, and the PPPoE link. Both report their connection
// events as syslog datagrams from the access point's address to the PC's syslog port (the
// setting), in the form "<priority>hex code text" that the suite's logging workers read.
#pragma once

#include <cstdint>
#include <span>

#include "lab/world.h"

namespace lab {

// A modem command datagram that came to the access point's management port: 6 hangs up,
// 7 (alone, or with phone numbers and an account) dials. Call under world().lock; the
// events follow on the modem's own thread.
void modemCommand(AccessPoint& ap, std::span<const uint8_t> datagram);

// The PPP link as the PPP status reply gives it: the link kind (2: PPPoE, in connection
// mode 5; 0 otherwise) and its PppoeState (0 while it never came up). Call under
// world().lock.
struct PppLink {
    int kind = 0;
    int state = 0;
};
PppLink pppLink(const AccessPoint& ap);

}  // namespace lab
