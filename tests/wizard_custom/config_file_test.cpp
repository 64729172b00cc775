// Configuration files written and read back in a temporary folder: every value of every
// mode, the bytes as stored, files of the older 128-byte form, the firmware rules, and
// files that must leave the wizard's values alone.
#include "wizard/custom/config_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wizard/core/scrambler.h"

namespace {

namespace fs = std::filesystem;
using ostrel::LoadConfigFile;
using ostrel::SaveConfigFile;
using ulvo::wizard::AP_data;

AP_data started(int16_t firmware = 383) {
    AP_data d;
    d.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
    d.FirmwareVersion = firmware;
    return d;
}

// The fields of few values (flags, the dial and PPPoE modes) cannot all differ in one
// fixture: across these three each pair of them differs at least once, so two such
// records that changed places show in one of them.
struct FewValued {
    bool closedSystem, autoConnect, staticWan, staticLan, ethernetDhcp;
    int16_t dialingMode, toneDetect, connectMode;
};
constexpr FewValued kFewValued[] = {
    {true, true, false, true, false, 1, 0, 2},
    {true, false, true, false, false, 0, 1, 1},
    {false, true, true, false, true, 1, 1, 0},
};

// A value in every field, none equal to another or to its start value, every element of
// an address its own.
AP_data filled(int16_t mode, const FewValued& few = kFewValued[0]) {
    AP_data d = started();
    d.ApId = "a0b1c2";
    d.ConnectionMode = mode;
    d.WepKey = "0x12ab34CD56";
    d.Channel = 11;
    d.ClosedSystem = few.closedSystem;
    d.SystemAdministrator = "Ann Lee";
    d.SystemLocation = std::string(127, 'L');
    d.DialAccountId = "dial-user";
    d.DialPassword = d.DialPasswordConfirm = "dial pw";
    d.PhoneNumber1 = "D03E1234";
    d.PhoneNumber2 = "9C5678";
    d.Dns1 = {10, 20, 30, 53, 1};
    d.Dns2 = {11, 21, 31, 54, 7};
    d.WanIpAddress = {198, 51, 100, 8, 2};
    d.WanSubnetMask = {255, 254, 248, 192, 3};
    d.DefaultRouter = {197, 50, 99, 6, 4};
    d.LocalIpAddress = {192, 168, 5, 9, 5};
    d.LocalSubnetMask = {252, 240, 224, 128, 6};
    d.DialingMode = few.dialingMode;
    d.DialHangupSeconds = 2550;
    d.AutoConnect = few.autoConnect;
    d.StaticWanIp = few.staticWan;
    d.StaticLanIp = few.staticLan;
    d.DhcpPoolSize = 49;
    d.DhcpLeaseSeconds = 43200;
    d.SetupPassword = "setup!";
    d.DialToneDetect = few.toneDetect;
    d.NetworkName = "Office net";
    d.DhcpClientId = " client id ";
    d.PppoeAccountId = "pppoe@isp";
    d.PppoePassword = d.PppoePasswordConfirm = "p p p";
    d.PppoeConnectMode = few.connectMode;
    d.PppoeHangupSeconds = 600;
    d.PppoeServiceName = "svc";
    d.EthernetDhcpServer = few.ethernetDhcp;
    return d;
}

#define EXPECT_SAME_VALUES(a, b)                                                                            \
    do {                                                                                                    \
        EXPECT_EQ((a).ApId, (b).ApId);                                                                      \
        EXPECT_EQ((a).ConnectionMode, (b).ConnectionMode);                                                  \
        EXPECT_EQ((a).WepKey, (b).WepKey);                                                                  \
        EXPECT_EQ((a).Channel, (b).Channel);                                                                \
        EXPECT_EQ((a).ClosedSystem, (b).ClosedSystem);                                                      \
        EXPECT_EQ((a).SystemAdministrator, (b).SystemAdministrator);                                        \
        EXPECT_EQ((a).SystemLocation, (b).SystemLocation);                                                  \
        EXPECT_EQ((a).DialAccountId, (b).DialAccountId);                                                    \
        EXPECT_EQ((a).DialPassword, (b).DialPassword);                                                      \
        EXPECT_EQ((a).DialPasswordConfirm, (b).DialPasswordConfirm);                                        \
        EXPECT_EQ((a).PhoneNumber1, (b).PhoneNumber1);                                                      \
        EXPECT_EQ((a).PhoneNumber2, (b).PhoneNumber2);                                                      \
        EXPECT_EQ((a).Dns1, (b).Dns1);                                                                      \
        EXPECT_EQ((a).Dns2, (b).Dns2);                                                                      \
        EXPECT_EQ((a).WanIpAddress, (b).WanIpAddress);                                                      \
        EXPECT_EQ((a).WanSubnetMask, (b).WanSubnetMask);                                                    \
        EXPECT_EQ((a).DefaultRouter, (b).DefaultRouter);                                                    \
        EXPECT_EQ((a).LocalIpAddress, (b).LocalIpAddress);                                                  \
        EXPECT_EQ((a).LocalSubnetMask, (b).LocalSubnetMask);                                                \
        EXPECT_EQ((a).DialingMode, (b).DialingMode);                                                        \
        EXPECT_EQ((a).DialHangupSeconds, (b).DialHangupSeconds);                                            \
        EXPECT_EQ((a).AutoConnect, (b).AutoConnect);                                                        \
        EXPECT_EQ((a).StaticWanIp, (b).StaticWanIp);                                                        \
        EXPECT_EQ((a).StaticLanIp, (b).StaticLanIp);                                                        \
        EXPECT_EQ((a).DhcpPoolSize, (b).DhcpPoolSize);                                                      \
        EXPECT_EQ((a).DhcpLeaseSeconds, (b).DhcpLeaseSeconds);                                              \
        EXPECT_EQ((a).SetupPassword, (b).SetupPassword);                                                    \
        EXPECT_EQ((a).DialToneDetect, (b).DialToneDetect);                                                  \
        EXPECT_EQ((a).NetworkName, (b).NetworkName);                                                        \
        EXPECT_EQ((a).DhcpClientId, (b).DhcpClientId);                                                      \
        EXPECT_EQ((a).PppoeAccountId, (b).PppoeAccountId);                                                  \
        EXPECT_EQ((a).PppoePassword, (b).PppoePassword);                                                    \
        EXPECT_EQ((a).PppoePasswordConfirm, (b).PppoePasswordConfirm);                                      \
        EXPECT_EQ((a).PppoeConnectMode, (b).PppoeConnectMode);                                              \
        EXPECT_EQ((a).PppoeHangupSeconds, (b).PppoeHangupSeconds);                                          \
        EXPECT_EQ((a).PppoeServiceName, (b).PppoeServiceName);                                              \
        EXPECT_EQ((a).EthernetDhcpServer, (b).EthernetDhcpServer);                                          \
    } while (0)

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("ostrel-cfg-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void write(const fs::path& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }
    static uint16_t u16(const std::string& b, size_t at) {
        return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
    }
    // The values data holds now, as a file would keep them.
    std::string snapshot(const AP_data& data) {
        const fs::path file = path("snapshot.cfg");
        EXPECT_TRUE(SaveConfigFile(data, file, "snapshot.cfg"));
        return bytes(file) + (data.WepKeyEdited ? "edited" : "");
    }

    fs::path folder_;
};

TEST_F(ConfigFile, EveryValueOfEveryModeComesBack) {
    for (int16_t mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        const AP_data saved = filled(mode);
        const fs::path file = path("office.cfg");
        ASSERT_TRUE(SaveConfigFile(saved, file, "office.cfg"));
        AP_data loaded = started();
        ASSERT_TRUE(LoadConfigFile(loaded, file));
        EXPECT_SAME_VALUES(loaded, saved);
        EXPECT_TRUE(loaded.WepKeyEdited) << "a key from a file shows in clear";
    }
}

TEST_F(ConfigFile, TheRecordsAsStored) {
    const AP_data d = filled(4);
    const fs::path file = path("office.cfg");
    ASSERT_TRUE(SaveConfigFile(d, file, "office.cfg"));
    const std::string b = bytes(file);
    ASSERT_EQ(b.size(), 4810u);
    auto record = [](int n) { return static_cast<size_t>(n - 1) * 130; };
    EXPECT_EQ(u16(b, record(1)), 10);
    EXPECT_EQ(b.substr(record(1) + 2, 10), "office.cfg");
    EXPECT_EQ(b.substr(record(2), 6), "a0b1c2");
    EXPECT_EQ(u16(b, record(3)), 4);
    EXPECT_EQ(u16(b, record(6)), 0xFFFF) << "a true flag is -1";
    EXPECT_EQ(u16(b, record(13)), 10);
    EXPECT_EQ(u16(b, record(14) + 8), 7) << "the fifth element travels along";
    EXPECT_EQ(u16(b, record(26)), 43200 & 0xFFFF);
    EXPECT_EQ(u16(b, record(26) + 2), 0);
    EXPECT_EQ(u16(b, record(29)), 2);
    EXPECT_EQ(u16(b, record(29) + 2), 383);
    EXPECT_EQ(u16(b, record(30)), 8);
    EXPECT_EQ(u16(b, record(30) + 2), 10);
    EXPECT_EQ(b.substr(record(30) + 4, 10), "Office net");
    EXPECT_EQ(b.substr(record(36) + 2, 3), "svc") << "the service name is plain";

    // Scrambled texts keep their length and are not the value.
    const std::pair<int, const std::string*> scrambled[] = {
        {4, &d.WepKey},         {7, &d.SystemAdministrator}, {8, &d.SystemLocation}, {9, &d.DialAccountId},
        {10, &d.DialPassword},  {11, &d.PhoneNumber1},       {12, &d.PhoneNumber2},  {27, &d.SetupPassword},
        {31, &d.DhcpClientId},  {32, &d.PppoeAccountId},     {33, &d.PppoePassword},
    };
    for (const auto& [n, value] : scrambled) {
        EXPECT_EQ(u16(b, record(n)), value->size()) << n;
        EXPECT_NE(b.substr(record(n) + 2, value->size()), *value) << n;
    }
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the passwords";
}

// The file as the record table lays it out, built here byte by byte: each record's value
// from its first byte, zeros after it, little-endian numbers, flags -1 and 0.
namespace layout {

std::string le16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string text(const std::string& value) { return le16(static_cast<int>(value.size())) + value; }
std::string octets(std::initializer_list<int> elements) {
    std::string out;
    for (int e : elements) out += le16(e);
    return out;
}

// "office.cfg" sums to 970, so the key chooses row 0 and a field's row is its index mod 10.
constexpr char kKey[] = "office.cfg";

// What the scrambler stores for plain with the given field index under kKey: each code
// shifted up by the table's entry for the row and the position counted from 1, mod 32.
std::string shifted(int field, const std::string& plain) {
    const auto table = ulvo::wizard::BuildFieldScrambleTable();
    std::string out = plain;
    for (size_t i = 0; i < plain.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) + table[field % 10][(i + 1) % 32]);
    }
    return text(out);
}

std::string flag(bool value) { return le16(value ? -1 : 0); }

// The values of filled(4, few), with a lease past 16 bits and a location that fills its
// record to the last byte, record by record.
std::vector<std::string> records(size_t length, const FewValued& few) {
    return {
        text(kKey),                                       // 1 the key text
        "a0b1c2",                                         // 2 the ID, six bytes
        le16(4),                                          // 3 the connection mode
        shifted(0, "0x12ab34CD56"),                       // 4 the key
        le16(11),                                         // 5 channel
        flag(few.closedSystem),                           // 6 closed system
        shifted(1, "Ann Lee"),                            // 7
        shifted(2, std::string(length - 2, 'L')),         // 8 the location
        shifted(3, "dial-user"),                          // 9
        shifted(4, "dial pw"),                            // 10
        shifted(5, "D03E1234"),                           // 11
        shifted(6, "9C5678"),                             // 12
        octets({10, 20, 30, 53, 1}),                      // 13 DNS 1, first octet first
        octets({11, 21, 31, 54, 7}),                      // 14 DNS 2, its fifth element kept
        octets({198, 51, 100, 8, 2}),                     // 15 WAN address
        octets({255, 254, 248, 192, 3}),                  // 16 WAN mask
        octets({197, 50, 99, 6, 4}),                      // 17 router
        octets({192, 168, 5, 9, 5}),                      // 18 LAN address
        octets({252, 240, 224, 128, 6}),                  // 19 LAN mask
        le16(few.dialingMode),                            // 20 dialing mode
        le16(2550),                                       // 21 dial hang-up
        flag(few.autoConnect),                            // 22 auto connect
        flag(few.staticWan),                              // 23 static WAN
        flag(few.staticLan),                              // 24 static LAN
        le16(49),                                         // 25 pool
        le16(0x2345) + le16(0x0001),                      // 26 lease, 32 bits
        shifted(7, "setup!"),                             // 27
        le16(few.toneDetect),                             // 28 tone detect
        le16(2) + le16(383),                              // 29 the format version
        le16(8) + text("Office net"),                     // 30 the network name
        shifted(8, " client id "),                        // 31
        shifted(9, "pppoe@isp"),                          // 32
        shifted(10, "p p p"),                             // 33 index 10: row 0 as the key's
        le16(few.connectMode),                            // 34 connect mode
        le16(600),                                        // 35 PPPoE hang-up
        text("svc"),                                      // 36 the service name, plain
        flag(few.ethernetDhcp),                           // 37 the Ethernet DHCP server
    };
}

// The first count records, each in a record of length bytes.
std::string file(size_t length, size_t count, const FewValued& few = kFewValued[0]) {
    const std::vector<std::string> all = records(length, few);
    std::string out;
    for (size_t n = 0; n < count; ++n) {
        std::string record = all[n];
        record.resize(length, '\0');
        out += record;
    }
    return out;
}

// The values of records 30 to 37 the wizard held before a load, each unlike the file's
// (few as there); a file whose records 29 and on read empty leaves them, but for the
// client ID: its empty record is an empty text.
void current(AP_data& d, const FewValued& few = kFewValued[0]) {
    d.NetworkName = "current";
    d.DhcpClientId = "current id";
    d.PppoeAccountId = "current pppoe";
    d.PppoePassword = d.PppoePasswordConfirm = "current pw";
    d.PppoeConnectMode = static_cast<int16_t>((few.connectMode + 1) % 3);
    d.PppoeHangupSeconds = 300;
    d.PppoeServiceName = "current svc";
    d.EthernetDhcpServer = !few.ethernetDhcp;
}
AP_data currentWithEmptyRecordsFrom29(AP_data d, const FewValued& few = kFewValued[0]) {
    current(d, few);
    d.DhcpClientId = "";
    return d;
}

AP_data values(size_t length, const FewValued& few = kFewValued[0]) {
    AP_data d = filled(4, few);
    d.SystemLocation = std::string(length - 2, 'L');
    d.DhcpLeaseSeconds = 0x12345;
    return d;
}

}  // namespace layout

TEST_F(ConfigFile, TheSaveWritesTheRecordTableByteForByte) {
    const fs::path file = path(layout::kKey);
    for (const FewValued& few : kFewValued) {
        SCOPED_TRACE(&few - kFewValued);
        ASSERT_EQ(layout::records(130, few).size(), 37u);
        ASSERT_TRUE(SaveConfigFile(layout::values(130, few), file, layout::kKey));
        const std::string saved = bytes(file);
        const std::string expected = layout::file(130, 37, few);
        ASSERT_EQ(saved.size(), 4810u);
        for (size_t n = 0; n < 37; ++n) {
            EXPECT_EQ(saved.substr(n * 130, 130), expected.substr(n * 130, 130)) << "record " << n + 1;
        }
    }

    // The format version is the current one whatever the access point runs.
    AP_data old = layout::values(130);
    old.FirmwareVersion = 371;
    ASSERT_TRUE(SaveConfigFile(old, file, layout::kKey));
    EXPECT_EQ(bytes(file).substr(28 * 130, 4), layout::le16(2) + layout::le16(383));
}

// The table's files read back: the current form, and the older 128-byte form with all its
// records and with only the 28 it first had.
TEST_F(ConfigFile, TheRecordTableLoadsInEitherRecordLength) {
    struct Case {
        size_t length, records;
        bool pppoeAndNameTaken;
    };
    for (const FewValued& few : kFewValued) {
        for (const Case c : {Case{130, 37, true}, Case{128, 37, true}, Case{128, 28, false}}) {
            SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.records) + " / " +
                         std::to_string(&few - kFewValued));
            const std::string content = layout::file(c.length, c.records, few);
            ASSERT_EQ(content.substr(3380, 2) == std::string(2, '\0'), c.length == 128) << "the record length test";
            write(path("renamed.cfg"), content);

            // The wizard held other values in every field before.
            AP_data loaded = filled(0, kFewValued[(&few - kFewValued + 1) % 3]);
            loaded.Dns1 = loaded.Dns2;
            loaded.LocalIpAddress = loaded.WanIpAddress;
            loaded.DhcpLeaseSeconds = 77;
            layout::current(loaded, few);
            loaded.WepKeyEdited = false;
            AP_data expected = layout::values(c.length, few);
            if (!c.pppoeAndNameTaken) expected = layout::currentWithEmptyRecordsFrom29(expected, few);
            ASSERT_TRUE(LoadConfigFile(loaded, path("renamed.cfg")));
            EXPECT_SAME_VALUES(loaded, expected);
            EXPECT_TRUE(loaded.WepKeyEdited);
        }
    }
}

// A file that ends inside a value reads as if zeros followed it: the value keeps the bytes
// before the end, every record after it reads empty, and the load goes on.
TEST_F(ConfigFile, AFileCutInsideAValueReadsZerosPastItsEnd) {
    const std::string whole = layout::file(128, 37);
    auto at = [](int record, size_t offset) { return static_cast<size_t>(record - 1) * 128 + offset; };
    // What records n and later read as when they lie past the end, for a wizard that held
    // the "current" values before.
    auto emptyFrom = [](int n, AP_data& e) {
        const auto past = [n](int record) { return record >= n; };
        if (past(18)) e.LocalIpAddress = {0, 0, 0, 0, 0};
        if (past(19)) e.LocalSubnetMask = {0, 0, 0, 0, 0};
        if (past(20)) e.DialingMode = 0;
        if (past(21)) e.DialHangupSeconds = 0;
        if (past(22)) e.AutoConnect = false;
        if (past(23)) e.StaticWanIp = false;
        if (past(24)) e.StaticLanIp = false;
        if (past(25)) e.DhcpPoolSize = 0;
        if (past(26)) e.DhcpLeaseSeconds = 0;
        e.SetupPassword = ostrel::defaultSetupPassword();  // record 27 empty
        e.DialToneDetect = 0;
        e = layout::currentWithEmptyRecordsFrom29(e);
    };
    struct Case {
        const char* what;
        size_t end;
        void (*cut)(AP_data&);
        int emptyFrom;
    };
    const Case cases[] = {
        {"inside the router's octets, after one and a half elements", at(17, 3),
         [](AP_data& e) { e.DefaultRouter = {197, 50, 0, 0, 0}; }, 18},
        {"inside the dial hang-up, after its low byte 0xF6 of 2550", at(21, 1),
         [](AP_data& e) { e.DialHangupSeconds = 0xF6; }, 22},
        {"inside the lease, after its low half 0x2345 of 0x12345", at(26, 2),
         [](AP_data& e) { e.DhcpLeaseSeconds = 0x2345; }, 27},
        {"just after the pool size", at(26, 0), [](AP_data&) {}, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(path("cut.cfg"), whole.substr(0, c.end));
        AP_data loaded = filled(0);
        layout::current(loaded);
        AP_data expected = layout::values(128);
        emptyFrom(c.emptyFrom, expected);
        c.cut(expected);
        ASSERT_TRUE(LoadConfigFile(loaded, path("cut.cfg")));
        EXPECT_SAME_VALUES(loaded, expected);
    }
}

TEST_F(ConfigFile, TheKeyComesFromTheFileNotItsCurrentName) {
    const AP_data d = filled(1);
    ASSERT_TRUE(SaveConfigFile(d, path("first.cfg"), "first.cfg"));
    fs::rename(path("first.cfg"), path("renamed.cfg"));
    AP_data loaded = started();
    ASSERT_TRUE(LoadConfigFile(loaded, path("renamed.cfg")));
    EXPECT_EQ(loaded.PppoePassword, d.PppoePassword);
    EXPECT_EQ(loaded.SetupPassword, d.SetupPassword);
}

// A file of the older form: 128-byte records, and only the 28 records it knew.
TEST_F(ConfigFile, AFileOfTheOlderFormLoadsWith128ByteRecords) {
    const auto table = ulvo::wizard::BuildFieldScrambleTable();
    const std::string key = "old.cfg";
    std::string b(28 * 128, '\0');
    auto text = [&](int n, const std::string& value) {
        const size_t at = static_cast<size_t>(n - 1) * 128;
        b[at] = static_cast<char>(value.size());
        b.replace(at + 2, value.size(), value);
    };
    auto scrambled = [&](int n, int16_t field, const std::string& value) {
        text(n, *ulvo::wizard::ScrambleText(table, field, value, key));
    };
    auto int16 = [&](int n, int16_t value) {
        const size_t at = static_cast<size_t>(n - 1) * 128;
        b[at] = static_cast<char>(value & 0xFF);
        b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    text(1, key);
    b.replace(128, 6, "00c0ff");
    int16(3, 2);
    scrambled(4, 0, "ab3d5");
    int16(5, 6);
    scrambled(10, 4, "old pw");
    int16(18, 192);
    int16(25, 20);
    scrambled(27, 7, "oldsetup");
    ASSERT_EQ(b[3380], 0) << "offset 3380 lies in record 27 beyond its text";
    write(path("old.cfg"), b);

    AP_data loaded = filled(0);
    const AP_data before = loaded;
    ASSERT_TRUE(LoadConfigFile(loaded, path("old.cfg")));
    EXPECT_EQ(loaded.ApId, "00c0ff");
    EXPECT_EQ(loaded.ConnectionMode, 2);
    EXPECT_EQ(loaded.WepKey, "ab3d5");
    EXPECT_EQ(loaded.Channel, 6);
    EXPECT_EQ(loaded.DialPassword, "old pw");
    EXPECT_EQ(loaded.LocalIpAddress[0], 192);
    EXPECT_EQ(loaded.DhcpPoolSize, 20);
    EXPECT_EQ(loaded.SetupPassword, "oldsetup");
    EXPECT_EQ(loaded.NetworkName, before.NetworkName) << "an empty record 30 keeps the name";
    EXPECT_EQ(loaded.PppoePassword, before.PppoePassword) << "no record 29: no PPPoE values";
}

TEST_F(ConfigFile, FirmwareAndFormatVersionDecideWhatIsTaken) {
    struct Case {
        int16_t firmware;
        int formatType;  // 0 empty, 2 the version below
        int16_t format;
        bool setupFromFile, nameFromFile, pppoeFromFile;
    };
    const Case cases[] = {
        {371, 2, 383, false, false, false}, {372, 2, 383, true, true, false},  {376, 2, 383, true, true, false},
        {377, 2, 383, true, true, true},    {383, 2, 376, true, true, false},  {383, 2, 377, true, true, true},
        {383, 0, 0, true, true, false},     {377, 2, 377, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware) + " / " + std::to_string(c.format));
        const fs::path file = path("m.cfg");
        ASSERT_TRUE(SaveConfigFile(filled(1), file, "m.cfg"));
        std::string b = bytes(file);
        const size_t at = 28 * 130;
        b[at] = static_cast<char>(c.formatType);
        b[at + 1] = 0;
        b[at + 2] = static_cast<char>(c.format & 0xFF);
        b[at + 3] = static_cast<char>(c.format >> 8);
        write(file, b);

        AP_data loaded = started(c.firmware);
        loaded.NetworkName = "current";
        loaded.DhcpClientId = "current id";
        loaded.PppoeAccountId = "current pppoe";
        ASSERT_TRUE(LoadConfigFile(loaded, file));
        EXPECT_EQ(loaded.SetupPassword, c.setupFromFile ? "setup!" : ostrel::defaultSetupPassword());
        EXPECT_EQ(loaded.NetworkName, c.nameFromFile ? "Office net" : "current");
        EXPECT_EQ(loaded.DhcpClientId, c.nameFromFile ? " client id " : "current id");
        EXPECT_EQ(loaded.PppoeAccountId, c.pppoeFromFile ? "pppoe@isp" : "current pppoe");
        EXPECT_EQ(loaded.DialAccountId, "dial-user");
    }
    EXPECT_EQ(ostrel::defaultSetupPassword(), "ravelk");
}

TEST_F(ConfigFile, KeyAndSetupPasswordMarks) {
    AP_data d = filled(3);
    d.WepKey = ostrel::kHiddenKeyMark;
    d.SetupPassword = "";
    ASSERT_TRUE(SaveConfigFile(d, path("k.cfg"), "k.cfg"));
    AP_data loaded = started();
    loaded.WepKey = "12345";
    ASSERT_TRUE(LoadConfigFile(loaded, path("k.cfg")));
    EXPECT_EQ(loaded.WepKey, "12345") << "the hidden-key mark keeps the current key";
    EXPECT_FALSE(loaded.WepKeyEdited);
    EXPECT_EQ(loaded.SetupPassword, ostrel::defaultSetupPassword());

    d.WepKey = "";
    ASSERT_TRUE(SaveConfigFile(d, path("k.cfg"), "k.cfg"));
    ASSERT_TRUE(LoadConfigFile(loaded, path("k.cfg")));
    EXPECT_EQ(loaded.WepKey, "") << "an empty key switches encryption off";
    EXPECT_TRUE(loaded.WepKeyEdited);
}

TEST_F(ConfigFile, ABadFileLeavesTheValuesAsTheyWere) {
    ASSERT_TRUE(SaveConfigFile(filled(1), path("good.cfg"), "good.cfg"));
    const std::string good = bytes(path("good.cfg"));
    auto patched = [&](int record, size_t offset, std::initializer_list<int> values) {
        std::string b = good;
        size_t at = static_cast<size_t>(record - 1) * 130 + offset;
        for (int v : values) b[at++] = static_cast<char>(v);
        return b;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"a text count past its record", patched(9, 0, {129, 0})},
        {"a connection mode of 5", patched(3, 0, {5, 0})},
        {"a negative connection mode", patched(3, 0, {0xFF, 0xFF})},
        {"an octet of 256", patched(17, 2, {0, 1})},
        {"a dialing mode of 2", patched(20, 0, {2, 0})},
        {"a PPPoE connect mode of 3", patched(34, 0, {3, 0})},
        {"channel 0", patched(5, 0, {0, 0})},
        {"a text as the format version", patched(29, 0, {8, 0, 1, 0, '3'})},
        {"an unknown variant", patched(30, 0, {9, 0})},
        {"a scrambled text cut off by the end: zeros below their shifts", good.substr(0, 8 * 130 + 3)},
        {"a scrambled code below its shift", patched(7, 2, {0, 0, 0})},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        write(path("bad.cfg"), content);
        AP_data data = filled(2);
        data.ConnectionMode = 0;
        data.WepKeyEdited = false;
        const std::string before = snapshot(data);
        EXPECT_FALSE(LoadConfigFile(data, path("bad.cfg")));
        EXPECT_EQ(snapshot(data), before);
    }
    AP_data data = started();
    EXPECT_FALSE(LoadConfigFile(data, path("missing.cfg")));
}

TEST_F(ConfigFile, NothingPastTheRecordsIsReadWhateverTheUserPicks) {
    // A huge file whose records are good loads at once: the rest is never read.
    const fs::path huge = path("huge.cfg");
    ASSERT_TRUE(SaveConfigFile(filled(1), huge, "huge.cfg"));
    fs::resize_file(huge, fs::file_size(huge) + (std::uintmax_t{4} << 30));  // sparse
    AP_data loaded = started();
    EXPECT_TRUE(LoadConfigFile(loaded, huge));
    EXPECT_SAME_VALUES(loaded, filled(1));

    // A FIFO that nobody writes, a device without an end and a folder fail at once.
    ASSERT_EQ(mkfifo(path("pipe.cfg").c_str(), 0600), 0);
    alarm(30);  // waiting on the pipe ends this program rather than hanging it
    for (const fs::path& file : {path("pipe.cfg"), fs::path("/dev/zero"), folder_}) {
        AP_data data = started();
        EXPECT_FALSE(LoadConfigFile(data, file)) << file;
    }
    alarm(0);
}

// The user may pick a link in the save dialog: the save goes where it leads, through as
// many links as the system itself follows in one path (40) and no further.
TEST_F(ConfigFile, ASaveFollowsTheUsersLinksAsFarAsTheSystemDoes) {
    const fs::path target = path("target.cfg");
    ASSERT_TRUE(SaveConfigFile(filled(0), target, "target.cfg"));
    const std::string before = bytes(target);
    // link1 -> target.cfg, link2 -> link1, ...: each named relative to its own folder.
    fs::create_symlink("target.cfg", path("link1"));
    for (int n = 2; n <= 41; ++n) fs::create_symlink("link" + std::to_string(n - 1), path("link" + std::to_string(n)));

    EXPECT_FALSE(SaveConfigFile(filled(2), path("link41"), "link41.cfg")) << "one link more than the system follows";
    EXPECT_EQ(bytes(target), before);

    ASSERT_TRUE(SaveConfigFile(filled(3), path("link40"), "link40.cfg"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link40"))));
    AP_data loaded = started();
    ASSERT_TRUE(LoadConfigFile(loaded, target));
    EXPECT_SAME_VALUES(loaded, filled(3));
    EXPECT_EQ(u16(bytes(target), 0), std::string("link40.cfg").size()) << "the key text is the name the user picked";
}

TEST_F(ConfigFile, AJapaneseMachineKeepsTheTitleInWindows31J) {
    AP_data saved = filled(0);
    saved.LanguageBase = ulvo::wizard::kJapaneseBase;
    saved.NetworkName = "\x93\x8c\x8b\x9e";  // 東京, a text the file keeps as it stands
    const fs::path file = path("\xe8\xa8\xad\xe5\xae\x9a.cfg");  // 設定.cfg
    ASSERT_TRUE(SaveConfigFile(saved, file, file.filename().string()));
    EXPECT_EQ(bytes(file).substr(0, 10), std::string("\x08\x00\x90\xdd\x92\xe8.cfg", 10));
    AP_data loaded = started();
    loaded.LanguageBase = ulvo::wizard::kJapaneseBase;
    ASSERT_TRUE(LoadConfigFile(loaded, file));
    EXPECT_SAME_VALUES(loaded, saved);

    // The scrambler shifts single-byte codes: a scrambled text in kanji fails the save,
    // a half-width katakana (one byte) does not.
    saved.SystemLocation = "\x93\x8c\x8b\x9e";
    EXPECT_FALSE(SaveConfigFile(saved, path("tokyo.cfg"), "tokyo.cfg"));
    saved.SystemLocation = "\xb1";
    EXPECT_TRUE(SaveConfigFile(saved, path("tokyo.cfg"), "tokyo.cfg"));
}

TEST_F(ConfigFile, ADslFileNeedsFirmwareThatRunsDsl) {
    ASSERT_TRUE(SaveConfigFile(filled(4), path("dsl.cfg"), "dsl.cfg"));
    AP_data old = started(376);
    EXPECT_FALSE(LoadConfigFile(old, path("dsl.cfg")));
    EXPECT_EQ(old.ConnectionMode, 0);
    AP_data current = started(377);
    EXPECT_TRUE(LoadConfigFile(current, path("dsl.cfg")));
    EXPECT_EQ(current.ConnectionMode, 4);
}

TEST_F(ConfigFile, AFailedSaveLeavesTheOldFile) {
    const fs::path file = path("keep.cfg");
    ASSERT_TRUE(SaveConfigFile(filled(0), file, "keep.cfg"));
    const std::string before = bytes(file);

    AP_data tooLong = filled(0);
    tooLong.SystemLocation = std::string(129, 'x');
    EXPECT_FALSE(SaveConfigFile(tooLong, file, "keep.cfg"));
    AP_data fits = filled(0);
    fits.SystemLocation = std::string(128, 'x');
    EXPECT_TRUE(SaveConfigFile(fits, path("scratch.cfg"), "scratch.cfg")) << "128 bytes fill the record";
    fs::remove(path("scratch.cfg"));
    EXPECT_FALSE(SaveConfigFile(filled(0), file, "\xe8\xa8\xad\xe5\xae\x9a.cfg")) << "a Japanese title, English machine";
    AP_data nearTop = filled(0);
    nearTop.SystemAdministrator = "\xff\xfe";  // shifted past 255
    EXPECT_FALSE(SaveConfigFile(nearTop, file, "keep.cfg"));
    EXPECT_EQ(bytes(file), before);

    if (geteuid() != 0) {  // a folder the user may not write to
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(SaveConfigFile(filled(1), file, "keep.cfg"));
        fs::permissions(folder_, fs::perms::owner_all);
        EXPECT_EQ(bytes(file), before);
    }
    EXPECT_FALSE(SaveConfigFile(filled(1), path("no-such-folder") / "x.cfg", "x.cfg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1) << "no file left behind";
}

}  // namespace
