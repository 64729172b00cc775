// The lab's world: the PC's wireless card and the access points in range. One process
// holds it; every service of the lab (card driver, SNMP agents, management service,
// syslog, DHCP) reads and changes it under the world lock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lab {

using Mac = std::array<uint8_t, 6>;

struct AccessPoint {
    int id = 0;                  // the lab's own handle for control commands
    std::string address;         // loopback address, 127.0.0.0/8 only
    Mac mac{};
    std::string ssid;            // network name
    int channel = 11;
    std::string key;             // encryption key text; empty: encryption off
    std::string firmware = "V3.80";
    int mode = 1;                // connection mode 1..5
    bool inRange = true;
    int quality = 30;            // what the card measures while linked to it
    int rateCode = 11;
    std::vector<uint8_t> image;  // the 17,336-byte configuration image

    std::string stationId() const;  // last three MAC bytes, six lower-case hex digits
};

struct ScanEntryFault {
    std::string ssid;
    std::vector<uint8_t> driverData;  // 16 bytes
};

struct Card {
    bool present = true;
    Mac mac{0x00, 0x02, 0x2d, 0x11, 0x22, 0x33};
    std::string desiredSsid;     // empty: any network
    std::string ownSsid;
    std::string ownName;
    std::string encryptionText;  // the scrambled key text as pushed
    int createIbss = 0;
    int ownChannel = 0;
    bool peerToPeer = false;
    int firmwareMajor = 6, firmwareMinor = 6;
    int driverMajor = 7, driverMinor = 2;
    std::array<uint16_t, 3> compatibility{0x30, 7, 7};

    // Derived from the world on every change (association).
    int associatedAp = -1;       // AccessPoint::id, or -1
    uint16_t portStatus = 2;

    std::deque<std::vector<uint8_t>> pendingRecords;  // unsolicited records for RecPoll
};

struct World {
    std::mutex lock;
    Card card;
    std::vector<AccessPoint> aps;
    int nextApId = 1;

    AccessPoint* ap(int id);
    // Recomputes the card's association: a desired name that is empty or equal to an
    // access point's name in range, with a matching key, links the card to it.
    void associate();
};

World& world();

}  // namespace lab
