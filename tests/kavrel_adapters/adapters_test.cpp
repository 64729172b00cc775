// The card's adapter, its address and DHCP lease, and the environment checks. Each check
// runs in a child that loads Kavrel afresh, so that the card model and the answers the
// library keeps for the process start from the machine the test made.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/iphelper.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"
#include "tests/support/library.h"
#include "tests/support/case_names.h"

namespace {

namespace iphlp = ulvo::plat::iphlp;
namespace reg = ulvo::plat::reg;
using ulvo::test::LabMachine;
using ulvo::test::LabOptions;
using ulvo::test::LabTest;
using ulvo::test::Library;
using ulvo::test::runInChild;

constexpr iphlp::MacAddress kCardMac = {0x00, 0x5a, 0x3c, 0x11, 0x22, 0x33};  // the world's default card

// An adapter without DHCP at 127.0.0.(10 + n).
iphlp::AdapterConfig fixedAdapter(const std::string& description, uint32_t n) {
    iphlp::AdapterConfig a;
    a.description = description;
    a.index = 10 + n;
    a.mac = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(n)};
    a.addresses = {{"127.0.0." + std::to_string(10 + n), "255.0.0.0"}};
    return a;
}

iphlp::AdapterConfig dhcpAdapter(const std::string& description, uint32_t index, const iphlp::MacAddress& mac) {
    // No address is set, so the adapter gets one only from the lab's DHCP lease.
    iphlp::AdapterConfig a;
    a.description = description;
    a.index = index;
    a.mac = mac;
    a.dhcp = true;
    return a;
}

std::string localAddress(Library& kavrel) {
    // Sixteen bytes hold the longest dotted IPv4 text plus its terminator. The 'x' fill makes any
    // bytes the library left unwritten visible. Any nonzero return reads as "failed", which the
    // cases compare against.
    char address[16];
    std::memset(address, 'x', sizeof address);
    return ULVO_EXPORT(kavrel, LocalIPAddress)(address) == 0 ? address : "failed";
}

// The lab's machine: Windows, world.conf keys for init, and whether it serves at once.
LabOptions machineOf(const std::string& windows, std::vector<std::string> set = {}, bool serve = true) {
    // Tests that pass serve as false first write their adapters and then call machine.start()
    // themselves.
    LabOptions options;
    options.windows = windows;
    options.set = std::move(set);
    options.serve = serve;
    return options;
}

// The log is fetched through the lab's control command. The tests search it for lines such as
// "renew index=7 ...".
std::string dhcpLog(const ulvo::test::LabMachine& lab) { return lab.ctl("dhcp log"); }

// ---- Which adapter is the card's ----

struct AdapterCase {
    const char* name;
    int model;                              // the card in the slot (the machine is XP)
    std::vector<const char*> descriptions;  // the machine's adapters, in order
    int found;                              // the index in descriptions, or -1
};
// Test names tell the case.
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class CardAdapterTest : public LabTest, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(CardAdapterTest, IsFoundByTheStartOfItsDescription) {
    const AdapterCase& c = GetParam();
    startLab(machineOf("xp", {"card.model=" + std::to_string(c.model)}, false));
    std::vector<iphlp::AdapterConfig> adapters;
    for (size_t i = 0; i < c.descriptions.size(); ++i) adapters.push_back(fixedAdapter(c.descriptions[i], i));
    ASSERT_TRUE(iphlp::writeAdapterConfig(adapters));
    const std::string expected = c.found < 0 ? "failed" : "127.0.0." + std::to_string(10 + c.found);
    // The child loads a fresh copy of the library, so the adapter it picks comes from the machine
    // just written.
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        EXPECT_EQ(localAddress(kavrel), expected);
    }));
}

// The 24-character case is "Tavo Wireless LAN PC Car" and matches, while its 23-character form
// does not. Cases with two or more matching adapters take the first, and a card model never
// accepts the other maker's adapter.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CardAdapterTest,
    ::testing::Values(
        AdapterCase{"CorvaneInCapitalsWithMoreWords", 2, {"Fast Ethernet PCI Adapter", "CORVANE PC CARD 11 Mbps Wireless"}, 1},
        AdapterCase{"CorvaneSixCharacters", 4, {"Corvan", "corvane 364C"}, 0},
        AdapterCase{"TavoSecondTextExactly", 1, {"Tavo Wireless LAN PC Card"}, 0},
        AdapterCase{"TavoShorterBeginning", 1, {"Tavo Wireless LAN PC"}, -1},
        // Only the first 24 and the first 30 characters of the two texts count.
        AdapterCase{"TavoSecondTextsFirst24", 1, {"Tavo Wireless LAN PC Car"}, 0},
        AdapterCase{"TavoSecondTextsFirst23", 1, {"Tavo Wireless LAN PC Ca"}, -1},
        AdapterCase{"TavoModelTextsFirst30", 1, {"Tavo TVRA-K290 Wireless PC Car"}, 0},
        AdapterCase{"TavoModelTextAnyCase", 1, {"Fast Ethernet PCI Adapter", "TAVO TVRA-K290 WIRELESS PC CARD rev B"}, 1},
        AdapterCase{"OtherMakersAdapterForTavo", 1, {"Corvane PC Card", "Fast Ethernet PCI Adapter"}, -1},
        AdapterCase{"OtherMakersAdapterForCorvane", 2, {"Tavo TVRA-K290 Wireless PC Card"}, -1},
        AdapterCase{"FirstMatchWins", 1, {"Tavo Wireless LAN PC Card", "Tavo TVRA-K290 Wireless PC Card"}, 0}),
    ulvo::test::CaseNamed());

class AdapterTest : public LabTest {};

TEST_F(AdapterTest, TheLastAddressOfSeveralCountsWithItsMask) {
    startLab(machineOf("2000", {}, false));
    iphlp::AdapterConfig card = fixedAdapter("Tavo TVRA-K290 Wireless PC Card", 1);
    // Of the two addresses on the card, the second one and its own mask are reported.
    card.addresses = {{"127.0.0.11", "255.0.0.0"}, {"127.9.8.7", "255.255.255.0"}};
    ASSERT_TRUE(iphlp::writeAdapterConfig({fixedAdapter("Fast Ethernet PCI Adapter", 0), card}));
    EXPECT_TRUE(runInChild([] {
        Library kavrel(KAVREL_LIBRARY);
        char address[16], mask[16];
        ASSERT_EQ(ULVO_EXPORT(kavrel, LocalIPAddressWithNetmask)(address, mask), 0);
        EXPECT_STREQ(address, "127.9.8.7");
        EXPECT_STREQ(mask, "255.255.255.0");
        EXPECT_EQ(localAddress(kavrel), "127.9.8.7");
        // Without a buffer for the address, the mask or the list there is nothing to give.
        EXPECT_EQ(ULVO_EXPORT(kavrel, LocalIPAddress)(nullptr), -1);
        EXPECT_EQ(ULVO_EXPORT(kavrel, LocalIPAddressWithNetmask)(nullptr, mask), -1);
        EXPECT_EQ(ULVO_EXPORT(kavrel, LocalIPAddressWithNetmask)(address, nullptr), -1);
        EXPECT_EQ(ULVO_EXPORT(kavrel, GetAdapterList)(nullptr), -1);
    }));
}

// ---- The card adapter's DHCP lease ----

TEST_F(AdapterTest, ReleaseAndRenewActOnTheCardsAdapter) {
    // The adapters are written before start, so the lab links the card's adapter at start.
    LabMachine& machine = startLab(machineOf("xp", {"card.model=2"}, false));
    // Another DHCP adapter first; the Corvane card's adapter is the second.
    ASSERT_TRUE(iphlp::writeAdapterConfig({dhcpAdapter("Tavo TVRA-K290 Wireless PC Card", 5, {0x00, 0x5a, 0x3c, 0x00, 0x00, 0x05}),
                                           dhcpAdapter("Corvane PC Card", 7, kCardMac)}));
    machine.start();
    // This is the lease address the lab hands out, and the same text localAddress must read back.
    const std::string lease = machine.address(100);
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        // Action 0 releases the lease, 1 renews it, and 2 does nothing but still returns 0.
        auto renew = ULVO_EXPORT(kavrel, RenewIPAddress);
        EXPECT_EQ(localAddress(kavrel), lease) << "the lease the card's link brought at start";

        ASSERT_EQ(renew(0), 0);
        EXPECT_EQ(localAddress(kavrel), "0.0.0.0") << "a released adapter has no address";
        ASSERT_EQ(renew(1), 0);
        EXPECT_EQ(localAddress(kavrel), lease);
        EXPECT_EQ(renew(2), 0) << "another action does nothing";
    }));
    const std::string log = dhcpLog(machine);
    // The release and renew name index 7 and the card's MAC, not the other DHCP adapter.
    EXPECT_NE(log.find("release index=7 mac=00:5a:3c:11:22:33 -> ok"), std::string::npos) << log;
    EXPECT_NE(log.find("renew index=7 mac=00:5a:3c:11:22:33 -> lease " + lease + "/255.255.255.0"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("index=5"), std::string::npos) << log;
    std::istringstream lines(log);
    int requests = 0;
    // rfind with position 0 tests whether a line starts with "link-up". Every other line counts as
    // a request, so only the release and the renew should be counted.
    for (std::string line; std::getline(lines, line);) requests += line.rfind("link-up", 0) != 0;
    EXPECT_EQ(requests, 2) << "action 2 asked nothing\n" << log;
}

TEST_F(AdapterTest, ARenewWithoutTheCardsLinkBringsNoAddress) {
    LabMachine& machine = startLab();
    // An access point name nobody has keeps the card from associating, so a renew gets no lease.
    machine.ctl({"world", "set", "card.desiredSsid", "nobody-has-this"});
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        auto renew = ULVO_EXPORT(kavrel, RenewIPAddress);
        ASSERT_EQ(renew(0), 0);
        // The release succeeds without a link, but the renew returns -1.
        EXPECT_EQ(renew(1), -1);
        EXPECT_EQ(localAddress(kavrel), "0.0.0.0");
        // Clearing the desired name lets the card link again, after which a renew brings the usual
        // lease.
        machine.ctl({"world", "set", "card.desiredSsid", ""});
        EXPECT_EQ(renew(1), 0);
        EXPECT_EQ(localAddress(kavrel), machine.address(100));
    }));
}

// The card's adapter asks for a lease itself whenever the card's association changes: the
// PC has an address of the network it is linked to, with nobody calling RenewIPAddress.
TEST_F(AdapterTest, TheAdapterAsksForALeaseWheneverTheLinkChanges) {
    LabMachine& machine = startLab();
    // A second access point on a network of its own, which the card does not want yet; the
    // key the card holds (access point 1's factory key, the last five of 3a0b07) opens it.
    machine.ctl({"world", "set", "ap.2.ssid", "second", "ap.2.address", "127.254.253.2", "ap.2.key", "a0b07"});
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        EXPECT_EQ(localAddress(kavrel), machine.address(100));
        // Wanting the second access point moves the card there, and the lease comes from that
        // network's addresses.
        machine.ctl({"world", "set", "card.desiredSsid", "second"});
        EXPECT_EQ(localAddress(kavrel), "127.254.253.100") << "another access point, another network";
        machine.ctl({"world", "set", "ap.2.inRange", "0"});
        EXPECT_EQ(localAddress(kavrel), "0.0.0.0") << "the link is lost";
        machine.ctl({"world", "set", "card.desiredSsid", ""});
        EXPECT_EQ(localAddress(kavrel), machine.address(100)) << "the link is back";
    }));
    const std::string log = dhcpLog(machine);
    // Index 3 is the card's adapter in the lab's default machine, as these log lines show.
    EXPECT_NE(log.find("link-up index=3 -> lease 127.254.253.100/255.255.255.0"), std::string::npos) << log;
    EXPECT_NE(log.find("link-lost index=3 -> none"), std::string::npos) << log;
    EXPECT_EQ(log.find("renew"), std::string::npos) << "no one asked through the library\n" << log;
}

TEST_F(AdapterTest, AnAdapterOutsideTheInterfaceTableCannotBeRenewed) {
    LabMachine& machine = startLab(machineOf("xp", {}, false));
    iphlp::AdapterConfig card = dhcpAdapter("Tavo TVRA-K290 Wireless PC Card", 3, kCardMac);
    // Leaving the adapter out of the interface table makes even action 2 return -1, unlike the
    // earlier test where it returned 0. The adapter is not found before any action is looked at.
    card.inInterfaceTable = false;
    ASSERT_TRUE(iphlp::writeAdapterConfig({card}));
    machine.start();
    EXPECT_TRUE(runInChild([] {
        Library kavrel(KAVREL_LIBRARY);
        EXPECT_EQ(ULVO_EXPORT(kavrel, RenewIPAddress)(1), -1);
        EXPECT_EQ(ULVO_EXPORT(kavrel, RenewIPAddress)(2), -1);
    }));
    EXPECT_EQ(dhcpLog(machine).find("renew"), std::string::npos);
}

// ---- The adapter list ----

TEST_F(AdapterTest, TheListHoldsThirtyTwoSlotsOfFifteenCharacters) {
    startLab(machineOf("xp", {}, false));
    std::vector<iphlp::AdapterConfig> adapters;
    // Each description is longer than 15 characters, so every slot shows only its first 15.
    for (uint32_t i = 0; i < 40; ++i) adapters.push_back(fixedAdapter("Adapter number " + std::to_string(i) + " of many", i));
    adapters[33] = fixedAdapter("Tavo TVRA-K290 Wireless PC Card", 33);  // beyond the 32 slots
    ASSERT_TRUE(iphlp::writeAdapterConfig(adapters));
    EXPECT_TRUE(runInChild([] {
        Library kavrel(KAVREL_LIBRARY);
        // 32 slots of 16 bytes fill 512 bytes: 15 characters plus a terminator each. Slot 31
        // starts at byte 496, and the 0x5A fill shows that nothing past byte 512 is written.
        char slots[600];
        std::memset(slots, 0x5A, sizeof slots);
        ASSERT_EQ(ULVO_EXPORT(kavrel, GetAdapterList)(slots), 32);
        EXPECT_STREQ(slots, "Adapter number ");
        EXPECT_STREQ(slots + 16 * 31, "Adapter number ");
        for (size_t i = 512; i < sizeof slots; ++i) ASSERT_EQ(slots[i], 0x5A) << "byte " << i << " written";
        // The card's adapter lies past the 32 listed slots, so the check does not see it.
        EXPECT_EQ(ULVO_EXPORT(kavrel, CheckAdapterTVRAK290)(), 0) << "the 34th adapter is not listed";
    }));

    // Only 15 characters are kept, which cuts the model text in this description before it ends,
    // so it does not count.
    adapters[4] = fixedAdapter("The Tavo TVRA-K290", 4);  // the mark starts inside 15 characters but ends after
    adapters[5] = fixedAdapter("Corvane PC Card", 5);
    ASSERT_TRUE(iphlp::writeAdapterConfig(adapters));
    EXPECT_TRUE(runInChild([] {
        Library kavrel(KAVREL_LIBRARY);
        EXPECT_EQ(ULVO_EXPORT(kavrel, CheckAdapterTVRAK290)(), 0);
    }));
    // Here the model text falls within the first 15 characters of a listed slot, so the check
    // reports 1.
    adapters[6] = fixedAdapter("Tavo TVRA-K290 Wireless PC Card", 6);
    ASSERT_TRUE(iphlp::writeAdapterConfig(adapters));
    EXPECT_TRUE(runInChild([] {
        Library kavrel(KAVREL_LIBRARY);
        EXPECT_EQ(ULVO_EXPORT(kavrel, CheckAdapterTVRAK290)(), 1);
    }));
}

TEST_F(AdapterTest, AMachineWithoutAdaptersOrWithABrokenListHasNoList) {
    LabMachine& machine = startLab(machineOf("xp", {}, false));
    for (const char* content : {"", "adapter1.description=x\nadapter1.addresses=not-an-address\n"}) {
        // The temporary stream is closed at the end of this statement, before the child reads the
        // file.
        std::ofstream(machine.folder() / "adapters.conf") << content;
        EXPECT_TRUE(runInChild([] {
            Library kavrel(KAVREL_LIBRARY);
            char slots[512];
            // An empty file and a file with an unreadable address are both treated as having no
            // adapter list.
            EXPECT_EQ(ULVO_EXPORT(kavrel, GetAdapterList)(slots), -1);
            EXPECT_EQ(ULVO_EXPORT(kavrel, CheckAdapterTVRAK290)(), 0);
            EXPECT_EQ(localAddress(kavrel), "failed");
        }));
    }
}

// ---- Environment checks ----

struct ZeroConfigCase {
    const char* name;
    const char* windows;
    bool openCard;         // a card call before the check reads the device name
    bool createKey;        // the zero-configuration key of the card's device
    int64_t controlFlags;  // -1: no value
    int32_t result;
};
// Test names tell the case.
void PrintTo(const ZeroConfigCase& c, std::ostream* os) { *os << c.name; }

class ZeroConfigTest : public LabTest, public ::testing::WithParamInterface<ZeroConfigCase> {};

TEST_P(ZeroConfigTest, ReportsTheFlag) {
    const ZeroConfigCase& c = GetParam();
    startLab(machineOf(c.windows));
    // The key is created only when the case asks for it. ControlFlags is written only when the
    // case gives a value other than -1.
    if (c.createKey) {
        const std::string path = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F60}";
        reg::Key key = nullptr;
        ASSERT_EQ(reg::createKey(reg::kLocalMachine, path, reg::kAllAccess, &key), 0);
        if (c.controlFlags >= 0) {
            ASSERT_EQ(reg::writeDword(key, "ControlFlags", static_cast<uint32_t>(c.controlFlags)), 0);
        }
        reg::closeKey(key);
    }
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        if (c.openCard) {
            int32_t port = 0;
            // The port status itself is ignored, since the call is only there to open the card
            // before the check.
            ULVO_EXPORT(kavrel, GetPortStatus)(&port);
        }
        EXPECT_EQ(ULVO_EXPORT(kavrel, CheckZeroConfig)(), c.result);
    }));
}

// Windows 2000 gives 0 whatever the flags. On XP the answer is 2 or 1 depending on the flags, and
// -1 when the value or key is missing or no card call came first.
INSTANTIATE_TEST_SUITE_P(
    Machines, ZeroConfigTest,
    ::testing::Values(ZeroConfigCase{"Windows2000NeverLooks", "2000", true, true, 0x8000, 0},
                      ZeroConfigCase{"XpWithTheBit", "xp", true, true, 0x8003, 2},
                      ZeroConfigCase{"XpWithoutTheBit", "xp", true, true, 0x0002, 1},
                      ZeroConfigCase{"XpWithoutTheValue", "xp", true, true, -1, -1},
                      ZeroConfigCase{"XpWithoutTheKey", "xp", true, false, -1, -1},
                      ZeroConfigCase{"XpBeforeAnyCardOpen", "xp", false, true, 0x8000, -1}),
    ulvo::test::CaseNamed());

void setLocalMachineWritable(bool writable) {
    // The machine facts are read, changed in this one field and written back, so every other fact
    // stays as it was.
    ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    facts.localMachineWritable = writable;
    ulvo::plat::writeMachineFacts(facts);
}

TEST_F(AdapterTest, TheRightsCheckKeepsItsFirstAnswerForTheProcess) {
    startLab(machineOf("xp", {}, false));
    // Each value runs in a new child process, so each first answer is made afresh.
    for (const bool writable : {true, false}) {
        setLocalMachineWritable(writable);
        EXPECT_TRUE(runInChild([&] {
            Library kavrel(KAVREL_LIBRARY);
            auto check = ULVO_EXPORT(kavrel, CheckRegistryAccess);
            const int32_t first = writable ? 0 : -1;
            EXPECT_EQ(check(), first);
            // Changing the rights after the first call must not change the check's answer within
            // the same process.
            setLocalMachineWritable(!writable);
            EXPECT_EQ(check(), first);
        }));
    }
}

struct RegisteredCase {
    const char* name;
    const char* windows;
    int model;
    int32_t result;
};
// Test names tell the case.
void PrintTo(const RegisteredCase& c, std::ostream* os) { *os << c.name; }

class CardRegisteredTest : public LabTest, public ::testing::WithParamInterface<RegisteredCase> {};

TEST_P(CardRegisteredTest, TellsWhetherTheSuitesCardIsRegistered) {
    const RegisteredCase& c = GetParam();
    startLab(machineOf(c.windows, {"card.model=" + std::to_string(c.model)}, false));
    EXPECT_TRUE(runInChild([&] {
        Library kavrel(KAVREL_LIBRARY);
        auto check = ULVO_EXPORT(kavrel, CheckRegistryTVRAK290);
        EXPECT_EQ(check(), c.result);
        // The answer stays once given.
        const std::string nt = "SYSTEM\\CurrentControlSet\\Enum\\PCMCIA\\Tavo_Corporation-TVRA-K290-FFBF\\1";
        const std::string nine = "Enum\\PCMCIA\\TAVO_CORPORATION-TVRA-K290-FFBF\\0";
        // Windows 98 keeps the card's enumeration under a different key path from the NT-based
        // systems. Deleting that key after the first answer tests that the answer is kept.
        reg::deleteKey(reg::kLocalMachine, std::string(c.windows) == "98" ? nine : nt);
        EXPECT_EQ(check(), c.result);
    }));
}

INSTANTIATE_TEST_SUITE_P(Machines, CardRegisteredTest,
                         ::testing::Values(RegisteredCase{"XpTavo", "xp", 1, 1},
                                           RegisteredCase{"XpCorvane", "xp", 2, 0},
                                           RegisteredCase{"Windows98Tavo", "98", 1, 1}),
                         ulvo::test::CaseNamed());

}  // namespace
