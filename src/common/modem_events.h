// What the suite and the access point's modem say to each other: the items of the dial
// command (ModemConnect, sent to the management port), and the syslog events that come
// back (the event codes of the modem and of the PPPoE link, the modem trace words, the
// PPPoE state each code stands for). The library speaks one side, the lab's access point
// the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace modemevent {

// ModemConnect after its command byte (MGMT_CMD_MODEM_CONNECT): the phone numbers item,
// then the account item, each a type, the length of what follows, then counted texts.
inline constexpr uint8_t kPhoneNumbersItem = 1;
inline constexpr uint8_t kAccountItem = 2;
inline constexpr uint8_t kAccountTrailer[] = {1, 0, 0, 0};  // after the password
inline constexpr size_t kModemConnectLimit = 256;           // the access point's buffer

// Modem events, named by what the status panel shows for them.
enum Code : int32_t {
    kRetryLater = 205,
    kDialling = 207,
    kNoDialTone = 208,
    kLineBusy = 209,
    kLinkDown = 210,
    kRebootAccessPoint = 217,
    kModemNotReady = 218,
    kModemTrace = 220,  // the text goes on with a line of the modem's dialogue
    kConnected = 301,   // also the PPPoE link's "connected"
    kAuthenticationFailed = 342,
    kAuthenticationRefused = 352,
};

// Words of the modem's dialogue that a trace line (kModemTrace) carries.
inline constexpr char kTraceDial[] = "ATD";         // "ATDT" or "ATD", then the number
inline constexpr char kTraceConnect[] = "CONNECT";  // then the speed
inline constexpr char kTraceOk[] = "OK";

// The PPPoE link's states (PppoeState).
enum PppoeState : int32_t {
    kPppoeNothingNew = -1,
    kPppoeDisconnected = 1,
    kPppoeConnecting = 2,
    kPppoeNegotiating = 3,
    kPppoeConnected = 4,
    kPppoeAuthenticationFailed = 6,
};

// Which PPPoE state each event code sets. A "disconnected" does not replace a failed
// authentication; codes not listed change nothing.
struct PppoeEvent {
    int32_t code;
    PppoeState state;
};
inline constexpr PppoeEvent kPppoeEvents[] = {
    {600, kPppoeConnecting},   {602, kPppoeConnecting},   {606, kPppoeConnecting},
    {300, kPppoeNegotiating},  {310, kPppoeNegotiating},  {607, kPppoeNegotiating},
    {kConnected, kPppoeConnected},
    {kAuthenticationFailed, kPppoeAuthenticationFailed},
    {kAuthenticationRefused, kPppoeAuthenticationFailed},
    {313, kPppoeDisconnected}, {601, kPppoeDisconnected}, {603, kPppoeDisconnected},
};

// The modem's row in the access point's interface table.
inline constexpr long kModemInterface = 3;

}  // namespace modemevent
