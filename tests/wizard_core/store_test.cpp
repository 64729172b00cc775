// The configuration values between the pages and the configuration library against the
// lab: a download, edits, the store and the upload through the wait dialog's operation,
// the mode switch, and the address plans the store refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/lab_test.h"
#include "wizard/core/config_store.h"
#include "wizard/core/helpers.h"
#include "wizard/core/wait_operation.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

using namespace std::chrono_literals;

struct PlanCase {
    IpOctets address, mask;
    bool refused;
};

class AddressPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlan, RefusesAHostPartOfAllZerosOrAllOnes) {
    EXPECT_EQ(AddressPlanRefused(GetParam().address, GetParam().mask), GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(Plans, AddressPlan,
                         ::testing::Values(PlanCase{{192, 168, 0, 0, 0}, {255, 255, 255, 0, 0}, true},
                                           PlanCase{{192, 168, 0, 255, 0}, {255, 255, 255, 0, 0}, true},
                                           PlanCase{{192, 168, 0, 1, 0}, {255, 255, 255, 0, 0}, false},
                                           PlanCase{{192, 168, 0, 1, 0}, {255, 255, 255, 255, 0}, true},
                                           PlanCase{{10, 1, 0, 0, 0}, {255, 0, 0, 0, 0}, false},
                                           PlanCase{{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, true}),
                         ulvo::test::namedBy([](const PlanCase& c) {
                             std::string name = "Address";
                             for (int i = 0; i < 4; ++i) name += "_" + std::to_string(c.address[i]);
                             name += "_Mask";
                             for (int i = 0; i < 4; ++i) name += "_" + std::to_string(c.mask[i]);
                             return name;
                         }));

class Store : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab(); }
};

// Downloads the lab's access point as the scan leaves it: address and password in place.
bool download(AP_data& data, ApLibraries& libraries, const std::string& address) {
    data.LanguageBase = kEnglishBase;
    data.CurrentSetupPassword = "ravelk";
    data.LocalIpAddress = IpStringToArray(address);
    return DownloadApConfig(data, libraries, 0);
}

void runUpload(AP_data& data, ApLibraries& libraries) {
    data.CurrentOperation = OperationKind::Upload;
    WaitOperation operation(data, libraries);
    operation.load();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!operation.tick()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(20ms);
    }
}

TEST_F(Store, EditedValuesReachTheAccessPointThroughTheUpload) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        AP_data data;
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        ASSERT_TRUE(download(data, libraries, lab().address(1)));
        EXPECT_EQ(data.ApConfigMode, 1);
        EXPECT_EQ(data.DownloadedNetworkName, "3a0b07");
        data.ApAddress = lab().address(1);
        data.NetworkName = "garden";
        data.Channel = 6;
        data.WepKey = "abcde";
        data.SystemLocation = "upstairs";
        ASSERT_EQ(StoreApConfig(data, libraries), 0);
        EXPECT_EQ(data.UploadedWepKey, "abcde");
        EXPECT_EQ(data.UploadedSetupPassword, "ravelk");
        runUpload(data, libraries);
        EXPECT_TRUE(data.UploadSucceeded);

        AP_data again;
        ASSERT_TRUE(download(again, libraries, lab().address(1)));
        EXPECT_EQ(again.NetworkName, "garden");
        EXPECT_EQ(again.Channel, 6);
        EXPECT_EQ(again.WepKey, "abcde");
        EXPECT_EQ(again.SystemLocation, "upstairs");
    }));
}

TEST_F(Store, RefusedPlansHandNothingToTheLibrary) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        AP_data data;
        ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        ASSERT_TRUE(download(data, libraries, lab().address(1)));
        const IpOctets lan = data.LocalIpAddress;
        data.LocalIpAddress = {192, 168, 0, 255, 0};
        data.LocalSubnetMask = {255, 255, 255, 0, 0};
        data.NetworkName = "refused";
        EXPECT_EQ(StoreApConfig(data, libraries), -1);
        // The cable modem mode refuses a WAN address of 0.0.0.0, static or not.
        data.ConnectionMode = 1;
        ASSERT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 2);
        data.LocalIpAddress = lan;
        data.LocalSubnetMask = {255, 255, 255, 0, 0};
        data.StaticWanIp = false;
        data.WanIpAddress = {0, 0, 0, 0, 0};
        data.WanSubnetMask = {255, 255, 255, 0, 0};
        EXPECT_EQ(StoreApConfig(data, libraries), -1);
        uint16_t mode = 2;
        AccessPointConfig record{};
        ASSERT_EQ(libraries.GetAccessPointConfig(&mode, &record), 0);
        EXPECT_NE(TrimAtNull(std::string_view(record.ssid, sizeof record.ssid)), "refused");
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
        EXPECT_EQ(data.LoadedConnectionMode, 2);
        EXPECT_EQ(data.DialAccountId, "abc");
        // Values already of the mode (a file was loaded for it) survive the switch.
        data.ConnectionMode = 4;
        data.LoadedConnectionMode = 4;
        data.PppoeAccountId = "from-file";
        ASSERT_TRUE(DownloadApConfig(data, libraries, 1));
        EXPECT_EQ(data.ApConfigMode, 5);
        EXPECT_EQ(data.PppoeAccountId, "from-file");
        EXPECT_EQ(data.DhcpClientId, "client-7");
        EXPECT_EQ(data.SetupPassword, "ravelk");
    }));
}

}  // namespace
}  // namespace ulvo::wizard
