// The configuration values between the pages and the configuration library against the
// lab: a download, edits, the store and the upload through the wait dialog's operation,
// the mode switch, and the address plans the store refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "tests/support/lab_test.h"
#include "wizard/core/config_store.h"
#include "wizard/core/helpers.h"
#include "wizard/core/wait_operation.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

using namespace std::chrono_literals;

// One address plan for the refusal check: `refused` is the answer `AddressPlanRefused` must give
// for this address and mask. Each literal carries five entries, but only the first four are
// printed in the case name.
struct PlanCase {
    IpOctets address, mask;
    bool refused;
};

// Parameterized fixture: each instance runs the single check below against one `PlanCase`.
class AddressPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlan, RefusesAHostPartOfAllZerosOrAllOnes) {
    EXPECT_EQ(AddressPlanRefused(GetParam().address, GetParam().mask), GetParam().refused);
}

// The all-zero plan ends the table: a zero address under a zero mask is refused as well.
INSTANTIATE_TEST_SUITE_P(Plans, AddressPlan,
                         ::testing::Values(PlanCase{{192, 168, 0, 0, 0}, {255, 255, 255, 0, 0}, true},
                                           PlanCase{{192, 168, 0, 255, 0}, {255, 255, 255, 0, 0}, true},
                                           PlanCase{{192, 168, 0, 1, 0}, {255, 255, 255, 0, 0}, false},
                                           PlanCase{{192, 168, 0, 1, 0}, {255, 255, 255, 255, 0}, true},
                                           PlanCase{{10, 1, 0, 0, 0}, {255, 0, 0, 0, 0}, false},
                                           PlanCase{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, true}),
                         ulvo::test::namedBy([](const PlanCase& c) {
                             // Test names must be unique and hold only letters, digits and
                             // underscores, so the octets are joined with "_". The first case
                             // becomes "Address_192_168_0_0_Mask_255_255_255_0". Two cases that
                             // differ only in the fifth entry would collide.
                             std::string name = "Address";
                             for (int i = 0; i < 4; ++i) name += "_" + std::to_string(c.address[i]);
                             name += "_Mask";
                             for (int i = 0; i < 4; ++i) name += "_" + std::to_string(c.mask[i]);
                             return name;
                         }));

// The fields of few values cannot all differ in one fixture: across these two each pair
// that a mode's layout keeps side by side differs at least once.
struct FewValued {
    bool closedSystem;
    int16_t dialingMode;
    bool autoConnect;
    int16_t toneDetect;
    int16_t connectMode;
    bool ethernetDhcp;
};
// The second fixture flips every value of the first except `toneDetect`, which is 1 in both. So
// each field is checked against two different contents wherever its value differs.
constexpr FewValued kFewValued[] = {{true, 1, false, 1, 2, true}, {false, 0, true, 1, 1, false}};

// Every value in a distinct, valid form.
AP_data everyValue(uint16_t mode, const FewValued& few = kFewValued[0]) {
    AP_data d;
    d.LanguageBase = kJapaneseBase;
    d.ApConfigMode = mode;
    // Modes run 1..5 while connection modes run 0..4: mode 3 gives `ConnectionMode` 2.
    d.ConnectionMode = static_cast<int16_t>(mode - 1);
    d.Channel = 6;
    d.ClosedSystem = few.closedSystem;
    d.WepKey = "abcde";
    d.SystemAdministrator = "Ann";
    d.SystemLocation = "Hall";
    d.SetupPassword = "setpw";
    d.NetworkName = "net1";
    d.DhcpClientId = "cid1";
    // The fifth entry of each address is left at 0. Only the first four are expected back as
    // dotted text in the records.
    d.LocalIpAddress = {192, 168, 7, 1, 0};
    d.LocalSubnetMask = {255, 255, 255, 0, 0};
    d.WanIpAddress = {198, 51, 100, 7, 0};
    d.WanSubnetMask = {255, 255, 254, 0, 0};
    d.DefaultRouter = {198, 51, 100, 1, 0};
    d.Dns1 = {10, 20, 30, 53, 0};
    d.Dns2 = {11, 21, 31, 54, 0};
    d.DhcpPoolSize = 30;
    d.DhcpLeaseSeconds = 0x10E10;  // 69136: the high word counts
    d.DialAccountId = "dacct";
    d.DialPassword = "dpw";
    d.PhoneNumber1 = "123";
    d.PhoneNumber2 = "456";
    d.DialingMode = few.dialingMode;
    d.DialHangupSeconds = 300;
    d.AutoConnect = few.autoConnect;
    d.DialToneDetect = few.toneDetect;
    d.StaticWanIp = true;
    d.StaticLanIp = true;
    d.PppoeAccountId = "pacct";
    d.PppoePassword = "ppw";
    d.PppoeServiceName = "svc";
    d.PppoeHangupSeconds = 600;
    d.PppoeConnectMode = few.connectMode;
    d.EthernetDhcpServer = few.ethernetDhcp;
    return d;
}

// What a store leaves in the record of its mode, by offset: every field of the mode's
// layout holds its value, and every byte no field of the mode names keeps what the last
// read of the mode put there.
TEST(StoreMap, EachModeFillsItsOwnFieldsAndNoOther) {
    // One field of the record's byte image: `width` bytes starting at `offset`. `value` is what
    // those bytes must hold after the store.
    struct Field {
        size_t offset, width;
        std::string value;  // a text, or the bytes of a number
    };
    // Two bytes, low byte first: u16(300) is 0x2C then 0x01, and u16(6) is 0x06 then 0x00.
    auto u16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    // The lease 0x10E10 laid out low byte first. A store that kept only the low 16 bits would
    // leave 0x00 where 0x01 is expected.
    const std::string lease = std::string("\x10\x0E\x01\x00", 4);
    ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
    for (const FewValued& few : kFewValued) {
        // Traces which fixture (0 or 1) failed, taken from the element's position in `kFewValued`.
        SCOPED_TRACE(&few - kFewValued);
        // The fields every mode's record carries at offsets 0 to 419: channel and closed-system
        // flag as two-byte numbers, then fixed-width texts.
        const std::vector<Field> common = {
            {0, 2, u16(6)},     {2, 2, u16(few.closedSystem)}, {68, 32, "abcde"}, {100, 64, "Ann"},
            {164, 128, "Hall"}, {292, 32, "setpw"},     {324, 32, "net1"}, {356, 64, "cid1"},
        };
        // The fields past offset 420, indexed by mode - 1. Addresses are dotted texts in 16-byte
        // fields, and numbers are little-endian. Modes 2 and 3 open with the static-address flag
        // (1, since `everyValue` sets both to true). Mode 3 has no pool size or lease.
        const std::vector<Field> modes[5] = {
            {{420, 16, "192.168.7.1"}, {436, 16, "255.255.255.0"}, {452, 2, u16(30)}, {456, 4, lease},
             {460, 40, "dacct"}, {500, 32, "dpw"}, {532, 32, "123"}, {564, 32, "456"}, {596, 16, "10.20.30.53"},
             {612, 16, "11.21.31.54"}, {628, 2, u16(few.dialingMode)}, {630, 2, u16(300)}, {632, 2, u16(few.autoConnect)},
             {636, 2, u16(few.toneDetect)}},
            {{420, 2, u16(1)}, {424, 16, "198.51.100.7"}, {440, 16, "255.255.254.0"}, {456, 16, "198.51.100.1"},
             {472, 16, "10.20.30.53"}, {488, 16, "11.21.31.54"}, {504, 16, "192.168.7.1"}, {520, 16, "255.255.255.0"},
             {536, 2, u16(30)}, {540, 4, lease}},
            {{420, 2, u16(1)}, {424, 16, "192.168.7.1"}, {440, 16, "255.255.255.0"}, {456, 16, "198.51.100.1"}},
            {{420, 16, "192.168.7.1"}, {436, 16, "255.255.255.0"}, {452, 2, u16(30)}, {456, 4, lease}},
            {{420, 16, "192.168.7.1"}, {436, 16, "255.255.255.0"}, {452, 2, u16(30)}, {456, 4, lease},
             {460, 40, "pacct"}, {500, 32, "ppw"}, {532, 32, "svc"}, {564, 16, "10.20.30.53"}, {580, 16, "11.21.31.54"},
             {596, 2, u16(600)}, {598, 2, u16(few.connectMode)}, {600, 2, u16(few.ethernetDhcp)}},
        };
        for (uint16_t mode = 1; mode <= 5; ++mode) {
            SCOPED_TRACE(mode);
            AP_data data = everyValue(mode, few);
            // Only the record of the mode being stored is marked and checked. The other four
            // records are not inspected in this loop.
            AccessPointConfig& record = data.ModeRecords[mode - 1];
            char* bytes = reinterpret_cast<char*>(&record);
            // Fills the record with a marker so every byte the store leaves alone can be told
            // apart afterwards.
            std::memset(bytes, 0x5A, sizeof record);  // as a read left it
            // 0 means the values passed the plan checks and were packed; the refusals elsewhere in
            // this file return -1.
            ASSERT_EQ(StoreApConfig(data, libraries), 0);

            // Marks which bytes some field covers, so the final sweep checks only the bytes no
            // field names.
            std::vector<bool> named(sizeof record, false);
            std::vector<Field> fields = common;
            fields.insert(fields.end(), modes[mode - 1].begin(), modes[mode - 1].end());
            for (const Field& f : fields) {
                std::string stored(bytes + f.offset, f.width);
                // A value shorter than its width is a text. The stored bytes are cut after the
                // last byte that is neither a blank nor a NUL, so "net1" in a 32-byte field
                // compares as "net1". Numbers have value size equal to width and are compared byte
                // for byte.
                if (f.value.size() < f.width) {  // a text: blanks or NULs after it
                    stored = stored.substr(0, stored.find_last_not_of(std::string(" \0", 2)) + 1);
                }
                EXPECT_EQ(stored, f.value) << "offset " << f.offset;
                std::fill_n(named.begin() + static_cast<std::ptrdiff_t>(f.offset), f.width, true);
            }
            // Gaps between fields must keep the marker. Examples are bytes 634-635 in mode 1
            // (between auto-connect and tone detect), 422-423 in modes 2 and 3, and 454-455 in
            // mode 4.
            for (size_t at = 0; at < sizeof record; ++at) {
                if (!named[at]) EXPECT_EQ(bytes[at], 0x5A) << "offset " << at;
            }
            // Besides packing the record, the store keeps the password and key it packed, for the
            // finish page's report.
            EXPECT_EQ(data.UploadedSetupPassword, "setpw");
            EXPECT_EQ(data.UploadedWepKey, "abcde");
        }
    }
    // A mode outside 1..5 stores nothing, neither in a record nor in the library, and still
    // answers 0.
    for (uint16_t mode : {uint16_t{0}, uint16_t{6}}) {
        SCOPED_TRACE(mode);
        // `everyValue(1)` gives valid values; only the mode is pushed out of range afterwards.
        AP_data data = everyValue(1);
        data.ApConfigMode = mode;
        const AP_data before = data;
        // The library's image of mode 1 is read before and after the store; the two reads must
        // match byte for byte.
        uint16_t held = 1;
        AccessPointConfig image{};
        ASSERT_EQ(libraries.GetAccessPointConfig(&held, &image), 0);
        ASSERT_EQ(StoreApConfig(data, libraries), 0);
        // Compares all five records at once, since a stray mode could land in any of them.
        EXPECT_EQ(std::memcmp(data.ModeRecords.data(), before.ModeRecords.data(), sizeof data.ModeRecords), 0);
        EXPECT_EQ(data.UploadedSetupPassword, "");
        EXPECT_EQ(data.UploadedWepKey, "");
        AccessPointConfig after{};
        ASSERT_EQ(libraries.GetAccessPointConfig(&held, &after), 0);
        EXPECT_EQ(std::memcmp(&image, &after, sizeof image), 0) << "the library's image is as it was";
    }
}

// Each test starts the lab before it runs, so `lab()` has an access point to download from and
// upload to.
class Store : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab(); }
};

// Downloads the lab's access point as the scan leaves it: address and password in place.
bool download(AP_data& data, ApLibraries& libraries, const std::string& address) {
    data.LanguageBase = kEnglishBase;
    data.CurrentSetupPassword = "ravelk";
    data.LocalIpAddress = IpStringToArray(address);
    // The other tests pass 1 here after changing `ConnectionMode`, and the access point's mode
    // then becomes `ConnectionMode` + 1.
    return DownloadApConfig(data, libraries, 0);
}

void runUpload(AP_data& data, ApLibraries& libraries) {
    // `WaitOperation` runs whichever operation `CurrentOperation` names, so this must be set
    // before it is built.
    data.CurrentOperation = OperationKind::Upload;
    WaitOperation operation(data, libraries);
    // `load` starts the operation; each `tick` advances it and returns true once it has finished.
    operation.load();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Each tick of a running upload shows the next of the busy pictures 1 to 12.
    int frames = 0;
    while (!operation.tick()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        // Pictures cycle 1..12: tick 0 shows 1, tick 11 shows 12, and tick 12 shows 1 again.
        EXPECT_EQ(operation.picture(), frames++ % 12 + 1);
        // Paces the ticks; with the lab's reply delay in place, the upload spans several turns of
        // the cycle.
        std::this_thread::sleep_for(20ms);
    }
}

TEST_F(Store, EditedValuesReachTheAccessPointThroughTheUpload) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        AP_data data;
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        // The lab's first access point starts in mode 1 under the name checked just below.
        ASSERT_TRUE(download(data, libraries, lab().address(1)));
        EXPECT_EQ(data.ApConfigMode, 1);
        EXPECT_EQ(data.DownloadedNetworkName, "3a0b07");
        // The upload goes to `ApAddress`, which the download leaves unset here.
        data.ApAddress = lab().address(1);
        data.NetworkName = "garden";
        data.Channel = 6;
        data.WepKey = "abcde";
        data.SystemLocation = "upstairs";
        // The store packs the edited values into the mode's record; nothing reaches the access
        // point until the upload.
        ASSERT_EQ(StoreApConfig(data, libraries), 0);
        EXPECT_EQ(data.UploadedWepKey, "abcde");
        // The uploaded password is the current one the download put into `SetupPassword`, since
        // this test never edits it.
        EXPECT_EQ(data.UploadedSetupPassword, "ravelk");
        lab().ctl("snmp fault 1 delay 20");  // an upload of many ticks: the pictures go round
        runUpload(data, libraries);
        // Removing the delay keeps the downloads that follow from being slowed down.
        lab().ctl("snmp fault 1 clear");
        EXPECT_TRUE(data.UploadSucceeded);

        // A fresh `AP_data`, so every value checked below must come from the access point and not
        // from the edited copy.
        AP_data again;
        ASSERT_TRUE(download(again, libraries, lab().address(1)));
        EXPECT_EQ(again.NetworkName, "garden");
        EXPECT_EQ(again.Channel, 6);
        EXPECT_EQ(again.WepKey, "abcde");
        EXPECT_EQ(again.SystemLocation, "upstairs");

        // The stored mode carries the country flag unless the wizard speaks Japanese: the
        // image's dial block then starts with the other modem country's "*NC22", else "*NC43".
        const auto countryPrefix = [&] {
            // Each image byte is two hex characters, so offset 426 sits at characters 30-31 of the
            // reply. Five single bytes are picked out and joined.
            const std::string hex = lab().ctl("ap image 1 411 33");  // the block's first byte, then its rows
            std::string bytes;
            for (size_t offset : {411u, 426u, 427u, 442u, 443u}) bytes += hex.substr((offset - 411) * 2, 2);
            return bytes;
        };
        // The first store ran with the English base set by `download`.
        EXPECT_EQ(countryPrefix(), "2a4e433232") << "*NC22";
        again.ApAddress = lab().address(1);
        // Switching to the Japanese base and storing again changes the dial block's country prefix
        // in the uploaded image.
        again.LanguageBase = kJapaneseBase;
        ASSERT_EQ(StoreApConfig(again, libraries), 0);
        runUpload(again, libraries);
        EXPECT_TRUE(again.UploadSucceeded);
        EXPECT_EQ(countryPrefix(), "2a4e433433") << "*NC43";
    }));
}

TEST_F(Store, RefusedPlansHandNothingToTheLibrary) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        AP_data data;
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        ASSERT_TRUE(download(data, libraries, lab().address(1)));
        // Keeps the access point's own LAN address so the WAN check can later run with a valid LAN
        // plan.
        const IpOctets lan = data.LocalIpAddress;
        data.LocalIpAddress = {192, 168, 0, 255, 0};
        data.LocalSubnetMask = {255, 255, 255, 0, 0};
        data.NetworkName = "refused";
        EXPECT_EQ(StoreApConfig(data, libraries), -1);
        // The cable modem mode refuses a WAN address of 0.0.0.0, static or not.
        data.ConnectionMode = 1;
        // With `ConnectionMode` 1 the download switches the access point to mode 2, the cable
        // modem mode.
        ASSERT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 2);
        // Restores a valid LAN plan so that only the WAN address can cause the next refusal.
        data.LocalIpAddress = lan;
        data.LocalSubnetMask = {255, 255, 255, 0, 0};
        data.StaticWanIp = false;
        data.WanIpAddress = {0, 0, 0, 0, 0};
        data.WanSubnetMask = {255, 255, 255, 0, 0};
        EXPECT_EQ(StoreApConfig(data, libraries), -1);
        // Reads the library's record for mode 2; the name typed before either refusal must not
        // have reached it.
        uint16_t mode = 2;
        AccessPointConfig record{};
        ASSERT_EQ(libraries.GetAccessPointConfig(&mode, &record), 0);
        EXPECT_NE(TrimAtNull(std::string_view(record.ssid, sizeof record.ssid)), "refused");
        // A nonzero WAN address makes the same values acceptable, so the earlier -1 came from the
        // WAN address alone.
        data.WanIpAddress = {10, 0, 0, 2, 0};
        EXPECT_EQ(StoreApConfig(data, libraries), 0);
    }));
}

TEST_F(Store, TheModeSwitchKeepsValuesThatAlreadyBelongToTheMode) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        AP_data data;
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        ASSERT_TRUE(download(data, libraries, lab().address(1)));
        data.DialAccountId = "abc";
        data.DhcpClientId = "client-7";
        ASSERT_EQ(StoreApConfig(data, libraries), 0);  // the phone record now holds abc
        // The mode already held: no switch.
        EXPECT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 1);
        // LAN mode has no account field: the account comes from the phone record.
        data.DialAccountId = "typed since";
        data.ConnectionMode = 2;
        ASSERT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 3);
        // The download records which connection mode its values were loaded for.
        EXPECT_EQ(data.LoadedConnectionMode, 2);
        EXPECT_EQ(data.DialAccountId, "abc");
        // Values already of the mode (a file was loaded for it) survive the switch.
        data.ConnectionMode = 4;
        data.LoadedConnectionMode = 4;
        data.PppoeAccountId = "from-file";
        ASSERT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 5);
        EXPECT_EQ(data.PppoeAccountId, "from-file");
        // The client ID and the password typed before the switch survive it unchanged.
        EXPECT_EQ(data.DhcpClientId, "client-7");
        EXPECT_EQ(data.SetupPassword, "ravelk");
    }));
}

// The configuration values a download may set, as texts.
std::map<std::string, std::string> configValues(const AP_data& d) {
    const auto n = [](auto v) { return std::to_string(v); };
    const auto a = [](const IpOctets& o) { return IpArrayToString(o); };
    return {
        {"Channel", n(d.Channel)}, {"ClosedSystem", n(d.ClosedSystem)}, {"WepKey", d.WepKey},
        {"SystemAdministrator", d.SystemAdministrator}, {"SystemLocation", d.SystemLocation},
        {"SetupPassword", d.SetupPassword}, {"NetworkName", d.NetworkName}, {"DhcpClientId", d.DhcpClientId},
        {"LocalIpAddress", a(d.LocalIpAddress)}, {"LocalSubnetMask", a(d.LocalSubnetMask)},
        {"WanIpAddress", a(d.WanIpAddress)}, {"WanSubnetMask", a(d.WanSubnetMask)},
        {"DefaultRouter", a(d.DefaultRouter)}, {"Dns1", a(d.Dns1)}, {"Dns2", a(d.Dns2)},
        {"DhcpPoolSize", n(d.DhcpPoolSize)}, {"DhcpLeaseSeconds", n(d.DhcpLeaseSeconds)},
        {"DialAccountId", d.DialAccountId}, {"DialPassword", d.DialPassword},
        {"DialPasswordConfirm", d.DialPasswordConfirm}, {"PhoneNumber1", d.PhoneNumber1},
        {"PhoneNumber2", d.PhoneNumber2}, {"DialingMode", n(d.DialingMode)},
        {"DialHangupSeconds", n(d.DialHangupSeconds)}, {"AutoConnect", n(d.AutoConnect)},
        {"DialToneDetect", n(d.DialToneDetect)}, {"StaticWanIp", n(d.StaticWanIp)}, {"StaticLanIp", n(d.StaticLanIp)},
        {"PppoeAccountId", d.PppoeAccountId}, {"PppoePassword", d.PppoePassword},
        {"PppoePasswordConfirm", d.PppoePasswordConfirm}, {"PppoeServiceName", d.PppoeServiceName},
        {"PppoeHangupSeconds", n(d.PppoeHangupSeconds)}, {"PppoeConnectMode", n(d.PppoeConnectMode)},
        {"EthernetDhcpServer", n(d.EthernetDhcpServer)},
    };
}

// Values unlike everyValue's in every field, for what a download must leave alone.
AP_data untouchedValues() {
    // The starting point of the download below: any value it reads from the access point replaces
    // one of these.
    AP_data d;
    d.Channel = 2;
    d.ClosedSystem = false;
    d.WepKey = "old-key";
    d.SystemAdministrator = "old-admin";
    d.SystemLocation = "old-location";
    d.SetupPassword = "old-setup";
    d.NetworkName = "old-net";
    d.DhcpClientId = "old-cid";
    d.LocalIpAddress = {1, 2, 3, 4, 0};
    d.LocalSubnetMask = {255, 0, 0, 0, 0};
    d.WanIpAddress = {5, 6, 7, 8, 0};
    d.WanSubnetMask = {255, 255, 0, 0, 0};
    d.DefaultRouter = {9, 10, 11, 12, 0};
    d.Dns1 = {13, 14, 15, 16, 0};
    d.Dns2 = {17, 18, 19, 20, 0};
    d.DhcpPoolSize = 3;
    d.DhcpLeaseSeconds = 77;
    d.DialAccountId = "old-dacct";
    d.DialPassword = "old-dpw";
    d.DialPasswordConfirm = "old-dpwc";
    d.PhoneNumber1 = "9";
    d.PhoneNumber2 = "8";
    d.DialingMode = 7;
    d.DialHangupSeconds = 11;
    d.AutoConnect = false;
    d.DialToneDetect = 5;
    d.StaticWanIp = false;
    d.StaticLanIp = false;
    d.PppoeAccountId = "old-pacct";
    d.PppoePassword = "old-ppw";
    d.PppoePasswordConfirm = "old-ppwc";
    d.PppoeServiceName = "old-svc";
    d.PppoeHangupSeconds = 13;
    d.PppoeConnectMode = 4;
    d.EthernetDhcpServer = false;
    return d;
}

// A download takes the values of its mode's layout and no other: each mode's record is
// stored and uploaded with every value its own, then a download into values that differ
// from all of them must change exactly the values the mode's layout holds.
TEST_F(Store, ADownloadTakesTheValuesOfItsModesLayoutAndNoOther) {
    // Values every mode's layout carries. The lists below add what each mode carries beyond them,
    // indexed by mode - 1.
    const std::vector<std::string> common = {"Channel", "ClosedSystem", "WepKey", "SystemAdministrator",
                                             "SystemLocation", "NetworkName"};
    // The LAN address, mask, pool size and lease every mode except 3 holds in a fixed block; mode
    // 3 lists its own LAN address and mask.
    const std::vector<std::string> dhcp = {"LocalIpAddress", "LocalSubnetMask", "DhcpPoolSize", "DhcpLeaseSeconds"};
    const std::vector<std::string> modes[5] = {
        {"DhcpClientId", "DialAccountId", "DialPassword", "PhoneNumber1", "PhoneNumber2", "Dns1", "Dns2",
         "DialingMode", "DialHangupSeconds", "AutoConnect", "DialToneDetect"},
        {"DhcpClientId", "StaticWanIp", "WanIpAddress", "WanSubnetMask", "DefaultRouter", "Dns1", "Dns2"},
        {"DhcpClientId", "StaticLanIp", "LocalIpAddress", "LocalSubnetMask", "DefaultRouter"},
        {"DhcpClientId"},
        {"PppoeAccountId", "PppoePassword", "PppoeServiceName", "Dns1", "Dns2", "PppoeHangupSeconds",
         "PppoeConnectMode", "EthernetDhcpServer"},
    };
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        for (const FewValued& few : kFewValued) {
            for (uint16_t mode = 1; mode <= 5; ++mode) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", fixture " + std::to_string(&few - kFewValued));
                AP_data uploaded;
                ASSERT_TRUE(download(uploaded, libraries, lab().address(1)));
                // Switches the lab's access point to the mode under test before anything is stored
                // for it.
                uploaded.ConnectionMode = static_cast<int16_t>(mode - 1);
                ASSERT_TRUE(DownloadApConfig(uploaded, libraries, 1));
                AP_data values = everyValue(mode, few);
                // Starts from the records just read, so the bytes no field names keep the access
                // point's own content.
                values.ModeRecords = uploaded.ModeRecords;
                values.ApAddress = lab().address(1);
                values.CurrentSetupPassword = "ravelk";
                values.SetupPassword = "ravelk";  // the access point keeps answering to it
                ASSERT_EQ(StoreApConfig(values, libraries), 0);
                runUpload(values, libraries);
                ASSERT_TRUE(values.UploadSucceeded);

                // Downloads into values unlike the ones just uploaded, so a value taken from the
                // access point is told apart from one left in place.
                AP_data downloaded = untouchedValues();
                downloaded.CurrentSetupPassword = "ravelk  ";
                ASSERT_TRUE(download(downloaded, libraries, lab().address(1)));
                ASSERT_EQ(downloaded.ApConfigMode, mode);

                // Expected results start from the untouched values; only the names the mode's
                // layout holds take the uploaded ones. Mode 4, for example, takes 6 common + 4
                // block + 1 = 11 names.
                std::map<std::string, std::string> expected = configValues(untouchedValues());
                const std::map<std::string, std::string> sent = configValues(values);
                std::vector<std::string> taken = common;
                if (mode != 3) taken.insert(taken.end(), dhcp.begin(), dhcp.end());
                taken.insert(taken.end(), modes[mode - 1].begin(), modes[mode - 1].end());
                for (const std::string& name : taken) expected.at(name) = sent.at(name);
                // What the download sets besides the layout's values.
                expected.at("SetupPassword") = "ravelk";
                // The confirmation fields are filled from the password the download read, so the
                // pages see matching pairs.
                if (mode == 1) expected.at("DialPasswordConfirm") = sent.at("DialPassword");
                if (mode == 5) expected.at("PppoePasswordConfirm") = sent.at("PppoePassword");
                if (mode >= 2 && mode <= 4) expected.at("DialAccountId") = "";  // no phone record was read
                const std::map<std::string, std::string> got = configValues(downloaded);
                // Every name is checked, including those outside the layout, which must still hold
                // their untouched values.
                for (const auto& [name, value] : expected) EXPECT_EQ(got.at(name), value) << name;
            }
        }
    }));
}

}  // namespace
}  // namespace ulvo::wizard
