// The stations around the card that hear its link-test frames. A frame sent through the
// card (CmdSendFrame) to the group address reaches every station, one sent to a station's
// own address only that station; each station that hears a link-test frame queues its
// answers as RecLinkTestResult records for RecPoll. Poll and send failures come from the
// card driver's fault rules (`card fail get:0x0820 ...`, `card fail send-frame ...`).
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/control.h"
#include "lab/world.h"
#include "platform/card_driver.h"
#include "src/kavrel/kavrel.h"

namespace lab::linktest {
namespace {

constexpr Mac kGroupAddress{0x01, 0x5A, 0x3C, 0x00, 0x01, 0x00};
constexpr uint8_t kLinkTestHeader[8] = {0xAA, 0xAA, 0x03, 0x00, 0x5A, 0x3C, 0x00, 0x01};

struct Station {
    Mac mac{};
    std::string name;  // up to 54 bytes; a 54-byte name fills the field without a NUL
    int answers = 1;   // records queued for each frame it hears (duplicates above 1)
    int marker = 1;    // byte 69 of its answers; 1 marks an answer to the test frame
};

// Guarded by the world lock, like everything the card driver touches.
std::vector<Station> stations;

bool isLinkTestFrame(const std::vector<uint8_t>& frame) {
    return frame.size() >= sizeof(LinkTestFrame) &&
           std::memcmp(frame.data() + offsetof(LinkTestFrame, llcSnap), kLinkTestHeader,
                       sizeof kLinkTestHeader) == 0;
}

// One answer as the driver reports it. The driver data carries the pass number and the
// frame's test pattern, as a real driver's would carry its own measurements.
std::vector<uint8_t> answerOf(const Station& station, const std::vector<uint8_t>& frame) {
    LinkTestReply reply{};
    constexpr size_t kEchoed = sizeof(LinkTestFrame) - offsetof(LinkTestFrame, passNumber);
    static_assert(kEchoed <= sizeof reply.driverData);
    std::memcpy(reply.driverData, frame.data() + offsetof(LinkTestFrame, passNumber), kEchoed);
    std::memcpy(reply.senderMac, station.mac.data(), sizeof reply.senderMac);
    reply.replyMarker = static_cast<uint8_t>(station.marker);
    std::memcpy(reply.stationName, station.name.data(),
                std::min(station.name.size(), sizeof reply.stationName));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&reply);
    return std::vector<uint8_t>(bytes, bytes + sizeof reply);
}

void frameSent(World& world, const std::vector<uint8_t>& frame) {
    if (!isLinkTestFrame(frame)) return;
    Mac destination;
    std::copy_n(frame.begin(), destination.size(), destination.begin());
    for (const Station& station : stations) {
        if (destination != kGroupAddress && destination != station.mac) continue;
        for (int i = 0; i < station.answers; ++i)
            world.pushRecord(ulvo::card::kRecLinkTestResult, answerOf(station, frame));
    }
}

std::string addStation(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 5) throw std::runtime_error("usage: linktest station MAC NAME [ANSWERS [MARKER]]");
    Station station;
    if (!parseMac(args[1], &station.mac)) throw std::runtime_error("bad MAC " + args[1]);
    station.name = args[2];
    if (station.name.size() > sizeof(LinkTestReply::stationName))
        throw std::runtime_error("a station name has at most 54 bytes");
    if (args.size() > 3) station.answers = parseInt(args[3]);
    if (args.size() > 4) station.marker = parseInt(args[4]) & 0xFF;
    std::lock_guard lock(world().lock);
    stations.push_back(station);
    return {};
}

std::string fill(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) throw std::runtime_error("usage: linktest fill N [PREFIX]");
    const int n = parseInt(args[1]);
    const std::string prefix = args.size() > 2 ? args[2] : "station";
    std::lock_guard lock(world().lock);
    for (int i = 1; i <= n; ++i) {
        Station station;
        station.mac = {0x00, 0x5A, 0x3C, 0x4C, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        station.name = prefix + std::to_string(i);
        stations.push_back(station);
    }
    return {};
}

std::string clear(const std::vector<std::string>&) {
    std::lock_guard lock(world().lock);
    stations.clear();
    return {};
}

std::string show(const std::vector<std::string>&) {
    std::lock_guard lock(world().lock);
    std::string out;
    for (const Station& s : stations)
        out += formatMac(s.mac) + " " + s.name + " answers=" + std::to_string(s.answers) +
               " marker=" + std::to_string(s.marker) + "\n";
    return out;
}

void registerLinkTest() {
    registerService(Service{"link-test stations",
                            [] {
                                std::lock_guard lock(world().lock);
                                world().onSendFrame = frameSent;
                            },
                            [] {
                                std::lock_guard lock(world().lock);
                                world().onSendFrame = nullptr;
                            }});
    registerCommand("linktest station",
                    "MAC NAME [ANSWERS [MARKER]]  adds a station that answers the card's "
                    "link-test frames: ANSWERS records per frame (default 1), byte 69 MARKER "
                    "(default 1); a 54-byte NAME has no NUL",
                    addStation);
    registerCommand("linktest fill", "N [PREFIX]  adds N stations named PREFIX1..PREFIXN", fill);
    registerCommand("linktest clear", "  removes every link-test station", clear);
    registerCommand("linktest show", "  lists the link-test stations", show);
}
LAB_REGISTER(registerLinkTest);

}  // namespace
}  // namespace lab::linktest
