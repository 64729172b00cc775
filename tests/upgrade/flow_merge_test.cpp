// Upgrades of an access point that starts with one of the merge's cases as its
// configuration: what it runs afterwards, read back byte for byte, or the refusal with the
// access point as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/support/case_names.h"
#include "tests/upgrade/merge_cases.h"
#include "tests/upgrade/upgrade_support.h"

namespace fennick_test {
namespace {

namespace text = fennick::text;
using ulvo::ui::Icon;

// Finds a case by its exact name; a name listed below with no matching case throws runtime_error,
// which fails that test.
const MergeCase& mergeCase(const std::string& name) {
    for (const MergeCase& c : mergeCases()) {
        if (name == c.name) return c;
    }
    throw std::runtime_error("no merge case " + name);
}

class UpgradeMergeTest : public UpgradeTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The image file is removed after the base teardown; imageFile_ stays empty when the test
    // stopped before writing it.
    void TearDown() override {
        UpgradeTest::TearDown();
        if (!imageFile_.empty()) std::remove(imageFile_.c_str());
    }
    std::string imageFile_;
};

TEST_P(UpgradeMergeTest, TheAccessPointRunsTheMergedConfigurationOrKeepsItsOwn) {
    const MergeCase& c = mergeCase(GetParam());
    // Cases that carry their own image or start in reset mode are not run here.
    ASSERT_TRUE(c.image.empty() && !c.resetMode) << "the lab's access point takes the carried image as it is";
    const std::vector<uint8_t> given = caseConfiguration(c);
    // The process id keeps runs in parallel from sharing one file.
    imageFile_ = ::testing::TempDir() + "fennick-case-" + std::to_string(::getpid()) + ".img";
    std::ofstream(imageFile_, std::ios::binary).write(reinterpret_cast<const char*>(given.data()),
                                                      static_cast<std::streamsize>(given.size()));
    char version[16];
    // The starting version as the access point reports it: from 3.6 prints as V3.60.
    std::snprintf(version, sizeof version, "V%.2f", c.from);
    startLab({.set = {"ap.1.image=" + imageFile_, std::string("ap.1.firmware=") + version}});
    lab().ctl("snmp log 1 clear");

    const fennick::FlowEnd end = run(station(1), kCaseCommunity);
    EXPECT_FALSE(end.back);
    const auto after = show(1);
    // Anything but a merge must leave the access point as it was: the settings box, an error icon
    // for kRefused and a warning otherwise, the old version, no firmware bytes and only GETs.
    if (c.result != MergeResult::kMerged) {
        EXPECT_EQ(end.exitCode, 1);
        ASSERT_FALSE(requests().empty());
        EXPECT_EQ(requests().back().textNumber, text::kSettingsInvalid);
        EXPECT_EQ(requests().back().icon, c.result == MergeResult::kRefused ? Icon::kError : Icon::kWarning);
        EXPECT_EQ(after.at("firmware"), version);
        EXPECT_EQ(after.at("firmwareBytes"), "0");
        for (const std::string& line : snmpLog(1)) EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
        return;
    }
    // A merge ends with exit code 0, the done box and the carried version V3.83.
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(requests().back().textNumber, text::kDone);
    EXPECT_EQ(after.at("firmware"), "V3.83");
    // The whole firmware is written, but only the expected merge's length is compared, from the
    // start.
    const std::vector<uint8_t> taken = firmware(1);
    ASSERT_EQ(taken.size(), fennick::kFirmwareSize);
    const std::vector<uint8_t> expected = caseMerged(c);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), taken.begin()));
}

// Each description names a merge case and becomes the test's name through caseName.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeMergeTest,
    ::testing::Values("header byte 5 differs", "from 3.6 a cable router with a static address loses DHCP client",
                      "a modems row 22 entry is cleared and others kept", "one 802.11 interface without slots gets slots 0 to 3",
                      "rule 7 word 1094 is cleared", "an option only the configuration has is refused",
                      "rule 2 encryption on with an empty slot fails", "rule 3 a fourth interface is cut",
                      "rule 5 after rule 4 has changed"),
    [](const ::testing::TestParamInfo<const char*>& info) { return ulvo::test::caseName(info.param); });

}  // namespace
}  // namespace fennick_test
