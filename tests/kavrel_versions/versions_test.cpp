// The card's and the access point's versions and the access point's MAC address, read
// against the lab's card and access point.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"
#include "tests/support/case_names.h"

namespace {

using ulvo::test::AccessPointTest;

// Access point 1 gets a fixed MAC and the card gets driver 7.2 and firmware 5.17, so each test can
// tell which fields GetSystemVersion wrote.
class VersionsTest : public AccessPointTest {
protected:
    void SetUp() override {
        AccessPointTest::SetUp();
        lab().ctl("ap set 1 mac=00:5a:3c:2c:3d:4e");
        // Every version word its own value, so that a word read from the wrong place shows.
        lab().ctl("world set card.driver 7.2 card.firmware 5.17");
    }

    // A record that shows which fields a call left alone.
    static SystemVersionInfo untouched() {
        SystemVersionInfo info;
        // Every byte starts as the fill value, so a field the call did not write keeps that
        // pattern and cannot pass for zero.
        std::memset(&info, 0x5A, sizeof info);
        return info;
    }
};

// The name labels the case in the test's name; major and minor are checked only when result is 0,
// where 2 means the description held no version.
struct DescriptionCase {
    const char* name;
    const char* description;
    int32_t result;
    int32_t major, minor;  // when the result is 0
};

// Google Test uses this overload to print a failing parameter, so a failure shows the quoted
// description instead of the struct's raw bytes.
void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << '"' << c.description << '"'; }

class VersionTextTest : public VersionsTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(VersionTextTest, ReadsTheFirmwareVersionFromTheSystemDescription) {
    const DescriptionCase& c = GetParam();
    // The description goes as one word of the command, so a blank inside it, as in "word V3.80",
    // stays part of the value.
    lab().ctl({"ap", "set", "1", std::string("sysDescr=") + c.description});

    SystemVersionInfo info = untouched();
    // Even a result of 2 must leave the card's fields written, and the fill from untouched makes
    // an unwritten field show.
    ASSERT_EQ(GetSystemVersion(address.data(), &info), c.result);
    // The card's versions are there whatever the access point says.
    EXPECT_EQ(info.driverMajor, 7);
    EXPECT_EQ(info.driverMinor, 2);
    EXPECT_EQ(info.firmwareMajor, 5);
    EXPECT_EQ(info.firmwareMinor, 17);
    if (c.result == 0) {
        EXPECT_EQ(info.apMajor, c.major);
        EXPECT_EQ(info.apMinor, c.minor);
        EXPECT_STREQ(info.apMacText, "00-5A-3C-2C-3D-4E");
    }
}

// The version is read after the first blank, with or without a leading V: "TVRA-M470 V3.84 build
// 7" gives V3.84, so 3 and 84, and the words after it are ignored.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, VersionTextTest,
    ::testing::Values(DescriptionCase{"VersionAfterV", "word V3.80", 0, 3, 80},
                      DescriptionCase{"DigitAfterTheBlank", "word 3.80", 0, 3, 80},
                      DescriptionCase{"MoreWordsAfter", "TVRA-M470 V3.84 build 7", 0, 3, 84},
                      // No blank, no number after the blank, half a version: no version.
                      DescriptionCase{"NoBlank", "V3.80", 2, 0, 0},
                      DescriptionCase{"Garbage", "word garbage", 2, 0, 0},
                      DescriptionCase{"NoMinor", "word V3", 2, 0, 0},
                      DescriptionCase{"OnlyABlank", " ", 2, 0, 0}),
    ulvo::test::CaseNamed());

TEST_F(VersionsTest, TheMacTextIsSixUpperCaseHexPairsJoinedByDashes) {
    char mac[32];
    std::memset(mac, 'x', sizeof mac);
    ASSERT_EQ(GetMacAddress(address.data(), mac), 0);
    EXPECT_STREQ(mac, "00-5A-3C-2C-3D-4E");
    EXPECT_EQ(mac[18], 'x') << "18 bytes are written: 17 characters and the NUL";

    // A second MAC with lower-case hex letters shows that GetSystemVersion reads the address again
    // and writes its digits in upper case.
    lab().ctl("ap set 1 mac=ff:01:a0:0b:c9:9c");
    SystemVersionInfo info = untouched();
    ASSERT_EQ(GetSystemVersion(address.data(), &info), 0);
    EXPECT_STREQ(info.apMacText, "FF-01-A0-0B-C9-9C");
}

TEST_F(VersionsTest, AShortMacAddressIsNoMacAddress) {
    // The access point answers ifPhysAddress.1 with only 4 bytes; both calls treat that as no
    // address, while the card's versions are still filled.
    lab().ctl("snmp fault 1 length 4 ifPhysAddress.1");

    char mac[18] = "unchanged";
    EXPECT_EQ(GetMacAddress(address.data(), mac), -1);

    SystemVersionInfo info = untouched();
    EXPECT_EQ(GetSystemVersion(address.data(), &info), 2);
    EXPECT_EQ(info.driverMajor, 7);
    EXPECT_EQ(info.firmwareMinor, 17);
}

// A wrong type or an error on ifPhysAddress.1 fails both calls; the same on sysDescr fails only
// GetSystemVersion, which still returns 2, while GetMacAddress returns 0; with no answer at all
// both fail.
TEST_F(VersionsTest, AnAnswerOfAnotherTypeOrWithAnErrorFailsTheAccessPointPart) {
    struct Fault {
        const char* fault;
        int32_t version;  // GetSystemVersion
        int32_t mac;      // GetMacAddress
    } const faults[] = {
        {"type integer ifPhysAddress.1", 2, -1},
        {"status genErr ifPhysAddress.1", 2, -1},
        {"type integer sysDescr", 2, 0},
        {"status noSuchName sysDescr", 2, 0},
        {"silence", 2, -1},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.fault);
        // Clearing first keeps each row's fault from adding to the one set for the row before.
        lab().ctl("snmp fault 1 clear");
        lab().ctl(std::string("snmp fault 1 ") + f.fault);
        SystemVersionInfo info = untouched();
        EXPECT_EQ(GetSystemVersion(address.data(), &info), f.version);
        // The driver minor of 2 shows the card part was filled even though the access point part
        // failed.
        EXPECT_EQ(info.driverMinor, 2);
        char mac[18];
        EXPECT_EQ(GetMacAddress(address.data(), mac), f.mac);
    }
}

TEST_F(VersionsTest, TheCardPartDecidesBeforeTheAccessPointIsAsked) {
    lab().ctl("snmp log 1 clear");

    lab().ctl("card fail get:0xFD20 always");  // RecFirmwareIdentity
    SystemVersionInfo info = untouched();
    // A failing firmware record gives 1 with the driver fields already written; a failing driver
    // record, or no card at all, gives -1.
    EXPECT_EQ(GetSystemVersion(address.data(), &info), 1);
    EXPECT_EQ(info.driverMajor, 7);
    EXPECT_EQ(info.driverMinor, 2);

    lab().ctl("card fail get:0x0826 always");  // RecDriverIdentity
    info = untouched();
    EXPECT_EQ(GetSystemVersion(address.data(), &info), -1);

    lab().ctl("card fail-clear");
    lab().ctl("world set card.present 0");
    EXPECT_EQ(GetSystemVersion(address.data(), &info), -1);

    EXPECT_EQ(lab().ctl("snmp log 1"), "") << "no SNMP without the card's versions";
}

// Only four dotted numbers are asked: a host name, three parts, a port or a transport prefix each
// give -1 from both calls, as do null pointers.
TEST_F(VersionsTest, OnlyADottedAddressIsAsked) {
    SystemVersionInfo info = untouched();
    for (const char* bad : {"", "localhost", "127.0.0", "127.0.0.1:161", "udp:127.0.0.1"}) {
        SCOPED_TRACE(bad);
        std::string text = bad;
        EXPECT_EQ(GetSystemVersion(text.data(), &info), -1);
        char mac[18];
        EXPECT_EQ(GetMacAddress(text.data(), mac), -1);
    }
    EXPECT_EQ(GetSystemVersion(nullptr, &info), -1);
    EXPECT_EQ(GetSystemVersion(address.data(), nullptr), -1);
    EXPECT_EQ(GetMacAddress(address.data(), nullptr), -1);
}

}  // namespace
