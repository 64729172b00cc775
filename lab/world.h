// The lab's world: the PC's wireless card and the access points in range. One process
// holds it; every service of the lab (card driver, SNMP agents, management service,
// syslog, DHCP) reads and changes it under the world lock.
//
// Its persistent facts live in world.conf of the machine folder as key=value lines (the
// keys of setValue below), written by `ulvo-lab init` and read by `ulvo-lab serve`;
// changes made while the lab runs stay in memory.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lab {

using Mac = std::array<uint8_t, 6>;

std::string formatMac(const Mac& mac);              // "00:5a:3c:11:22:33"
bool parseMac(const std::string& text, Mac* mac);   // accepts ':' or '-' separators

// The access point's built-in V.90 modem, its MIB-II interface 3.
struct ApModem {
    bool present = true;
    std::string description = "V.90 Modem: MERLO HAVEN";
    int ifType = 23;             // ppp; 22 and 23 count as a modem
    int adminStatus = 1;         // 1 up, 2 down
    int operStatus = 2;          // 1 connected, 2 idle
    uint32_t inOctets = 0, outOctets = 0;
};

struct AccessPoint {
    int id = 0;                  // the lab's own handle for control commands
    std::string address;         // loopback address, 127.0.0.0/8 only
    Mac mac{};
    std::string ssid;            // network name
    int channel = 11;
    std::string key;             // encryption key text, 5 characters or "0x" and hex; empty: off
    std::string firmware = "V3.80";
    int mode = 1;                // connection mode 1..5
    bool inRange = true;
    int quality = 30;            // what the card measures while linked to it
    int rateCode = 11;
    // The account its provider takes at a dial or a PPPoE login; an empty user takes any.
    std::string ispUser, ispPassword;
    std::vector<uint8_t> image;  // the 17,336-byte configuration image (not in world.conf)
    // A file the access point starts with as its image (its values then come from it); empty:
    // the factory image.
    std::string imageFile;

    // Served by the access point's SNMP agent beside the image (lab/ap_agent.h); changed
    // at run time by its commands, not kept in world.conf.
    std::string model = "TVRA-M470";
    std::string sysDescr;               // empty: the model, a blank and the firmware text
    std::vector<std::string> stations;  // the wireless stations it hears (station scan)
    ApModem modem;
    // In its reset mode the access point announces "BaseBoot" and takes the default
    // community for every SNMP operation.
    bool resetMode = false;

    std::string stationId() const;  // last three MAC bytes, six lower-case hex digits
    // The key it leaves the factory with, as its label tells the user: the last five
    // characters of its station ID.
    std::string factoryKey() const;
};

// One entry of an injected scan answer.
struct ScanEntryFault {
    std::string ssid;
    std::vector<uint8_t> driverData;  // 16 bytes
    int ssidLength = -1;              // the length field as sent; -1: the name's length
};

// An unsolicited record waiting for RecPoll.
struct PendingRecord {
    uint16_t type = 0;
    std::vector<uint8_t> value;
};

struct Card {
    bool present = true;
    // Which card sits in the slot: 1 the suite's card, 2 and 4 the Corvane cards.
    int model = 1;
    Mac mac{0x00, 0x5a, 0x3c, 0x11, 0x22, 0x33};
    std::string desiredSsid;     // empty: any network
    std::string ownSsid;
    std::string ownName;
    std::string encryptionText;  // the scrambled key text as pushed
    std::string key;             // the key that text stands for (World::descrambleKey)
    int createIbss = 0;
    int ownChannel = 0;
    bool peerToPeer = false;
    int firmwareMajor = 6, firmwareMinor = 6;
    int driverMajor = 7, driverMinor = 2;
    std::array<uint16_t, 3> compatibility{0x30, 7, 7};  // w2, w3, w4

    // Device names, by family: the 9x VxD; the NT 4 service number n of "TSLAN41n" (the
    // names before it belong to other adapters and refuse the card's requests); the
    // adapter instance id of 2000/XP.
    std::string vxdName = "wutav48.vxd";
    int nt4Index = 1;
    std::string instanceId = "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F60}";
    // How the enumeration key names the class key: "driver" (text) or "drvinst" (number).
    std::string classLink = "driver";
    // Models registered in the registry but not in the slot (their devices never open).
    std::vector<int> staleModels;

    // What the card reports in place of the world's values; -1: from the world.
    int portOverride = -1, qualityOverride = -1, rateOverride = -1, channelOverride = -1;
    int encryptionOverride = -1;

    // Derived from the world on every change (association).
    int associatedAp = -1;       // AccessPoint::id, or -1
    uint16_t portStatus = 2;

    std::deque<PendingRecord> pendingRecords;  // unsolicited records for RecPoll
};

struct World {
    std::mutex lock;
    Card card;
    std::vector<AccessPoint> aps;
    int nextApId = 1;
    std::string subnet = "127.1.1";  // 127.A.B: the addresses of this machine's network
    // world.conf keys of other services, kept as written ("dhcp.first=...").
    std::map<std::string, std::string> extra;

    // Hooks that later services fill in; all run under the world lock.
    // The key a pushed encryption text stands for; empty: no key. Unset: always empty.
    std::function<std::string(const std::string& encryptionText)> descrambleKey;
    // Receives every raw frame the card is asked to send (CmdSendFrame).
    std::function<void(World& world, const std::vector<uint8_t>& frame)> onSendFrame;
    // Told when associate() links the card to another access point, links it anew or
    // loses its link (the card's adapter then asks for a lease, as a real one does).
    std::function<void(World& world)> onAssociationChanged;

    AccessPoint* ap(int id);
    // A factory-fresh access point with the given id (0: the next free one) at address
    // subnet.(id), its network name its station ID and its key its factory key. While its
    // name and key are still the factory's, a new MAC address (ap.N.mac) makes them those
    // of the new label.
    AccessPoint& addAp(int id = 0);
    // The card as a first run leaves it for access point ap: pushed that access point's
    // key (the encryption text and the key it stands for).
    void registerCard(const AccessPoint& ap);
    const AccessPoint* linkedAp() const;  // the access point the card is linked to
    // Recomputes the card's association: a desired name that is empty or equal to an
    // access point's name in range, with a key of the same bytes, links the card to it.
    void associate();
    void pushRecord(uint16_t type, std::vector<uint8_t> value);

    // The persistent facts as world.conf keys, in a stable order.
    std::vector<std::pair<std::string, std::string>> values() const;
    // Sets one fact by its world.conf key; an ap.N key for a missing N adds that access
    // point. Throws std::runtime_error for an unknown card or ap key or a bad value; keys
    // of other prefixes go to extra.
    void setValue(const std::string& key, const std::string& value);
    // Brings the world back to its defaults (keeps the hooks).
    void reset();
};

World& world();

// Services that keep something derived from the world (the card's device sockets) are
// told when a command changed it. Call notifyWorldChanged without holding the world lock.
void addWorldListener(std::function<void()> listener);
void notifyWorldChanged();

std::filesystem::path worldFile();  // world.conf of the machine folder
// Throws std::runtime_error when the file is missing or holds a bad line.
void loadWorld(World& world, const std::filesystem::path& file);
void saveWorld(const World& world, const std::filesystem::path& file);

}  // namespace lab
