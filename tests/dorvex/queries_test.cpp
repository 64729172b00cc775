// The system name, description and interface description queries against the lab.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/dorvex/dorvex.h"
#include "tests/support/lab_test.h"

namespace {

using ulvo::test::AccessPointTest;

class QueriesTest : public AccessPointTest {
protected:
    void SetUp() override {
        AccessPointTest::SetUp();
        std::memset(name, 'N', sizeof name);
        std::memset(descr, 'D', sizeof descr);
    }

    std::string log() { return lab().ctl("snmp log 1 clear"); }

    char name[257];  // one byte more than the library may write, to see that it does not
    char descr[257];
};

TEST_F(QueriesTest, NameAndDescriptionAreCopiedAndCut) {
    const std::string longDescr = "Ulvo-Station-" + std::string(300 - 13, 'v');
    lab().ctl({"ap", "set", "1", "sysName=Ulvo Station 1a2b3c", "sysDescr=" + longDescr});
    log();
    ASSERT_EQ(GetSystemNameAndDescr(address.c_str(), name, descr), 0);
    EXPECT_STREQ(name, "Ulvo Station 1a2b3c");
    EXPECT_EQ(std::string(descr), longDescr.substr(0, 255));
    EXPECT_EQ(descr[256], 'D');
    // One GET of both objects, with the default community.
    const std::string pdus = log();
    EXPECT_EQ(pdus, "GET community=ravelk .1.3.6.1.2.1.1.5.0=null .1.3.6.1.2.1.1.1.0=null\n");
}

TEST_F(QueriesTest, AnAnswerCopiesWhatCameAndOnlyAnErrorOrSilenceFails) {
    // An answer without an error status is a success: each buffer takes its object if it came
    // as a string, and keeps what the caller put there otherwise.
    lab().ctl({"ap", "set", "1", "sysName=Kelm 7e8f9a", "sysDescr=Ulvo AP V3.82"});
    struct Case {
        const char* fault;
        int32_t result;
        const char* name;  // nullptr: the buffer is left as it was
        const char* descr;
    } cases[] = {
        {"omit sysDescr", 0, "Kelm 7e8f9a", nullptr},
        {"omit sysName", 0, nullptr, "Ulvo AP V3.82"},
        {"type integer sysDescr", 0, "Kelm 7e8f9a", nullptr},
        {"type oid sysName", 0, nullptr, "Ulvo AP V3.82"},
        {"status noSuchName sysName", -1, nullptr, nullptr},
        {"silence", -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::memset(name, 'N', sizeof name);
        std::memset(descr, 'D', sizeof descr);
        lab().ctl(std::string("snmp fault 1 ") + c.fault);
        EXPECT_EQ(GetSystemNameAndDescr(address.c_str(), name, descr), c.result);
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(std::string(name, 4), "NNNN");
        }
        if (c.descr != nullptr) {
            EXPECT_STREQ(descr, c.descr);
        } else {
            EXPECT_EQ(std::string(descr, 4), "DDDD");
        }
        lab().ctl("snmp fault 1 clear");
    }
}

TEST_F(QueriesTest, InterfaceDescriptionTellsTheModem) {
    lab().ctl({"ap", "set", "1", "modem.present=1", "modem.description=V.90 Modem: MERLO HAVEN " + std::string(60, 'x')});
    log();
    char modem[64];
    ASSERT_EQ(GetInterfaceDescr(address.c_str(), 3, modem), 0);
    EXPECT_EQ(std::string(modem), ("V.90 Modem: MERLO HAVEN " + std::string(60, 'x')).substr(0, 63));
    EXPECT_EQ(log(), "GET community=ravelk .1.3.6.1.2.1.2.2.1.2.3=null\n");
}

TEST_F(QueriesTest, InterfaceIndexOutsideZeroToNineIsRefusedUnasked) {
    log();
    for (int32_t index : {-1, 10, 1000}) {
        EXPECT_EQ(GetInterfaceDescr(address.c_str(), index, descr), -1) << index;
    }
    EXPECT_EQ(descr[0], 'D');
    EXPECT_EQ(log(), "");
}

TEST_F(QueriesTest, MissingInterfaceFails) {
    // Interface 9 does not exist at the access point: an error status, or no such row.
    EXPECT_EQ(GetInterfaceDescr(address.c_str(), 9, descr), -1);
    EXPECT_EQ(descr[0], 'D');
}

TEST_F(QueriesTest, AnInterfaceAnswerWithoutItsStringSucceedsAndLeavesTheBuffer) {
    // The wizards fill the buffer with zeros first and read an empty description as no modem.
    for (const char* fault : {"type integer ifDescr.1", "omit ifDescr.1"}) {
        SCOPED_TRACE(fault);
        lab().ctl(std::string("snmp fault 1 ") + fault);
        EXPECT_EQ(GetInterfaceDescr(address.c_str(), 1, descr), 0);
        EXPECT_EQ(descr[0], 'D');
        lab().ctl("snmp fault 1 clear");
    }
}

TEST_F(QueriesTest, NullArgumentsAreRefused) {
    EXPECT_EQ(GetSystemNameAndDescr(nullptr, name, descr), -1);
    EXPECT_EQ(GetSystemNameAndDescr(address.c_str(), nullptr, descr), -1);
    EXPECT_EQ(GetInterfaceDescr(address.c_str(), 1, nullptr), -1);
}

}  // namespace
