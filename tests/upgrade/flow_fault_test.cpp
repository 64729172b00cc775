// Faults of the access point during the reads and the write: which box ends the upgrade,
// and what the access point was sent up to then.
#include <algorithm>

#include "src/common/ap_oids.h"
#include "tests/upgrade/upgrade_support.h"
#include "tests/support/case_names.h"

namespace fennick_test {
namespace {

namespace text = fennick::text;
using ulvo::ui::Icon;

// One fault set on access point 1 and how the run must end: the text number and icon of the last
// box, and how many SETs went out. A fault at chunk 500 leaves 1 + 500 = 501 SETs, and a refused
// length leaves 1 + 930 + 1 = 932.
struct FaultCase {
    const char* name;
    const char* fault;     // `snmp fault 1 ...`
    int box;
    Icon icon;
    int sets;              // SET requests sent: the upgrade start, the chunks, the length, the commit
    const char* lastSet;   // the object of the last of them
};

// "500": that write chunk; "start", "length", "commit": those objects.
std::string setObject(const std::string& which) {
    // Any other text is read as a chunk number with std::stol, so an empty lastSet would throw; it
    // is only reached for cases with SETs.
    if (which == "start") return apoid::kApUpgradeStart;
    if (which == "length") return apoid::kApImageLength;
    if (which == "commit") return apoid::kApTransferCommit;
    return apoid::indexed(apoid::kApWriteChunk, std::stol(which));
}

class UpgradeFaultTest : public UpgradeTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpgradeFaultTest, EndsWithItsBoxAndTheAccessPointKeepsWhatItRuns) {
    const FaultCase& c = GetParam();
    startLab();
    lab().ctl("ap set 1 password=secret1 ssid=garden");
    lab().ctl(std::string("snmp fault 1 ") + c.fault);
    // The log is cleared after the setup commands, so snmpLog below holds only the run's own
    // requests.
    lab().ctl("snmp log 1 clear");

    const fennick::FlowEnd end = run(station(1), "secret1");
    EXPECT_FALSE(end.back);
    EXPECT_EQ(end.exitCode, 1);
    ASSERT_FALSE(requests().empty());
    // The box that ended the run is the last request shown.
    EXPECT_EQ(requests().back().textNumber, c.box);
    EXPECT_EQ(requests().back().icon, c.icon);

    const std::vector<std::string> log = snmpLog(1);
    // rfind at position 0 is a prefix test, so only lines that begin with SET are counted.
    const auto sets = std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("SET ", 0) == 0; });
    EXPECT_EQ(sets, c.sets);
    // Keeps setObject away from the empty lastSet of the read faults.
    if (c.sets > 0) {
        const std::string last = setObject(c.lastSet);
        // The space before the object and the '=' after it make the match the whole object, not a
        // part of a longer one.
        EXPECT_NE(log.back().find(" " + last + "="), std::string::npos) << log.back();
    }
    const auto after = show(1);
    // Whatever the fault, the access point still runs V3.80 with its ssid and reports
    // firmwareBytes as 0.
    EXPECT_EQ(after.at("firmware"), "V3.80");
    EXPECT_EQ(after.at("ssid"), "garden");
    EXPECT_EQ(after.at("firmwareBytes"), "0");
}

const FaultCase kFaults[] = {
    {"TimeOutAtChunk500", "silence apWriteChunk.500", text::kConnectionLost, Icon::kError, 501, "500"},
    {"ErrorStatusAtChunk500", "status genErr apWriteChunk.500", text::kUpgradeFailed, Icon::kError, 501, "500"},
    {"ErrorStatusAtChunk930", "status genErr apWriteChunk.930", text::kUpgradeFailed, Icon::kError, 931, "930"},
    {"LengthRefused", "status badValue apImageLength", text::kUpgradeFailed, Icon::kWarning, 932, "length"},
    {"CommitUnanswered", "silence apTransferCommit", text::kConnectionLost, Icon::kWarning, 933, "commit"},
    {"CommitRefused", "status genErr apTransferCommit", text::kUpgradeFailed, Icon::kError, 933, "commit"},
    {"UpgradeStartRefused", "status genErr apUpgradeStart", text::kConnectionLost, Icon::kError, 1, "start"},
    // The configuration is read and checked before the access point hears of an upgrade.
    {"WrongConfigurationChecksum", "checksum", text::kSettingsInvalid, Icon::kError, 0, ""},
    {"ShortChunk", "length 100 apReadChunk.3", text::kUpgradeFailed, Icon::kError, 0, ""},
    {"ChunkAsAnInteger", "type integer apReadChunk.7", text::kUpgradeFailed, Icon::kError, 0, ""},
    {"ChunkUnanswered", "silence apReadChunk.10", text::kConnectionLost, Icon::kError, 0, ""},
    {"ReadFlagUnanswered", "silence apReadFlagSecondary", text::kConnectionLost, Icon::kError, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Faults, UpgradeFaultTest, ::testing::ValuesIn(kFaults),
                         ulvo::test::CaseNamed());

// Read flags 0 and 2 must stop the run before the configuration is read. Chunk 1 is also the
// password test's GET, so chunk 2 is the first chunk that only the configuration read asks for.
TEST_F(UpgradeTest, NeitherReadFlagSetEndsBeforeAnyChunk) {
    startLab();
    lab().ctl("ap set 1 readFlagPrimary=0 readFlagSecondary=2");
    lab().ctl("snmp log 1 clear");
    const fennick::FlowEnd end = run(station(1), "ravelk");
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(requests().back().textNumber, text::kUpgradeFailed);
    for (const std::string& line : snmpLog(1)) {
        EXPECT_EQ(line.rfind("GET ", 0), 0u) << line;
        EXPECT_EQ(line.find(apoid::indexed(apoid::kApReadChunk, 2)), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace fennick_test
