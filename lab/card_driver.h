// The emulated card driver: the state behind the card's device sockets, shared by the
// request handling (card_driver.cpp), the device sockets (card_devices.cpp) and the
// control commands (card_commands.cpp). Everything here is guarded by the world lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lab/world.h"
#include "platform/card_driver.h"

namespace lab::card {

// A fault rule: after `skip` matching requests pass, the next `remaining` fail (-1: all).
struct FailRule {
    int remaining = 0;
    int skip = 0;
};

struct LogEntry {
    uint64_t seq = 0;
    std::string line;
};

struct DriverState {
    std::deque<LogEntry> log;
    uint64_t nextSeq = 1;
    int nextConn = 1;

    // Kinds: "open-session", "close-session", "send-frame", "get:0xTTTT", "put:0xTTTT",
    // "action:0xTTTT", or "0xTTTT" for any request of that record type or action code.
    std::map<std::string, FailRule> fails;

    // The scan: injected entries replace the access points in range when set.
    bool scanInjected = false;
    std::vector<ScanEntryFault> scanEntries;
    int scanDelay = 0;             // polls that answer nothing before the result; -1 never
    bool scanPending = false;
    int pollsUntilScan = 0;
    int floodType = -1;            // RecPoll always answers this type; -1 off
    // The recordLength that answers of a type claim, in place of their true length.
    std::map<uint16_t, int> answerLengths;

    // Records written since the last ActionApplyConfig, by type: their value bytes.
    std::map<uint16_t, std::vector<uint8_t>> staged;

    // Sessions: the connection whose requests are running, and how often a request of
    // another connection came in between (two card operations interleaved).
    int activeConn = -1;
    int overlaps = 0;
    int openConnections = 0;  // handles open now

    std::set<std::string> unusable;  // device names that refuse every request
};

DriverState& state();

void log(std::string line);

// Handles one I/O control of connection conn on device dev; returns whether it succeeded.
// refusing: the device answers every request with failure.
bool handleIoctl(int conn, const std::string& dev, bool refusing, uint32_t code,
                 const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
void connectionClosed(int conn, const std::string& dev);

// The card's current view of the world.
uint16_t portStatus(const World& w);
int quality(const World& w);
int rateCode(const World& w);
int channel(const World& w);
Mac bssid(const World& w);
std::string currentSsid(const World& w);
int encryptionFlag(const World& w);
std::vector<uint8_t> scanResult(const World& w);  // the value of a RecScanResult

// Device sockets: the names the machine's family uses for the card, each served or
// refusing; brought in line with the world by refreshDevices.
void startDevices();
void stopDevices();
void refreshDevices();


}  // namespace lab::card
