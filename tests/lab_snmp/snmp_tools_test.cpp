// The access points' agents against managers nobody here wrote: Debian's snmpget, snmpset
// and snmpwalk (package snmp).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/lab_snmp/ap_lab.h"

namespace ulvo::test {
namespace {

struct ToolRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the command through the shell with stderr merged into stdout and reads to end of file, then
// reaps the process.
ToolRun run(const std::string& command) {
    ToolRun result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    // Everything is read before pclose, so the tool can finish writing; output of any length is
    // appended in pieces of up to 4096 bytes.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A process that ended by a signal reports -1, the same as a command that popen could not
    // start.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class SnmpToolsTest : public ApLabTest {
protected:
    void SetUp() override {
        for (const char* tool : {"snmpget", "snmpset", "snmpwalk"}) {
            // An ASSERT failure returns from SetUp before startTwoAps, and gtest then skips the
            // test body.
            ASSERT_TRUE(std::filesystem::exists(std::string("/usr/bin/") + tool)) << tool << ": install package snmp";
        }
        startTwoAps();
    }

    // "/usr/bin/snmpget -v1 -c COMMUNITY -On ADDRESS:PORT"
    std::string tool(const char* name, int ap, const std::string& community = kDefaultCommunity) {
        // -On makes the tools print numeric OIDs, so their output can be compared directly with
        // the apoid constants; -v1 matches the agents' protocol version.
        return std::string("/usr/bin/") + name + " -v1 -c " + community + " -On " + address(ap) + ":" +
               std::to_string(lab().snmpPort());
    }
};

TEST_F(SnmpToolsTest, SnmpgetReadsEachAccessPoint) {
    const ToolRun one = run(tool("snmpget", 1) + " " + apoid::kSysName + " " + apoid::indexed(apoid::kIfPhysAddress, 1) +
                        " " + apoid::indexed(apoid::kIfInOctets, 3));
    EXPECT_EQ(one.status, 0) << one.output;
    // The output is compared whole, including the space snmpget prints after the last Hex-STRING
    // byte.
    EXPECT_EQ(one.output, std::string(apoid::kSysName) + " = STRING: \"TVRA-M470 3a0b07\"\n" +
                              apoid::indexed(apoid::kIfPhysAddress, 1) + " = Hex-STRING: 00 5A 3C 3A 0B 07 \n" +
                              apoid::indexed(apoid::kIfInOctets, 3) + " = Counter32: 0\n");

    const ToolRun two = run(tool("snmpget", 2) + " " + apoid::kSysName);
    EXPECT_EQ(two.output, std::string(apoid::kSysName) + " = STRING: \"TVRA-M470 3a0b08\"\n");

    // An OID that agent 2 lacks: a v1 agent answers noSuchName, and snmpget exits nonzero.
    const ToolRun missing = run(tool("snmpget", 2) + " " + apoid::indexed(apoid::kApStationName, 1));
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("Reason: (noSuchName)"), std::string::npos) << missing.output;

    // A wrong community gets no answer at all, so the tool reports a time-out rather than an error
    // status.
    const ToolRun wrong = run(tool("snmpget", 1, "not-the-password") + " " + apoid::kSysName);
    EXPECT_NE(wrong.status, 0);
    EXPECT_NE(wrong.output.find("Timeout: No Response"), std::string::npos) << wrong.output;
}

TEST_F(SnmpToolsTest, SnmpsetWritesAndSnmpwalkWalks) {
    const std::string scan = apoid::indexed(apoid::kApStationScanControl, 1);
    const ToolRun set = run(tool("snmpset", 1) + " " + scan + " i 3");
    EXPECT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(set.output, scan + " = INTEGER: 3\n");
    // Also checks the agent's side: the lab's "snmp events 1" output must record the value just
    // written.
    EXPECT_NE(lab().ctl("snmp events 1").find("station scan " + scan + "=3"), std::string::npos);

    // A value the agent rejects: snmpset must exit nonzero and report badValue.
    const ToolRun refused = run(tool("snmpset", 1) + " " + apoid::kApTransferCommit + " i 17336");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("Reason: (badValue)"), std::string::npos) << refused.output;

    // snmpwalk stops at the end of the subtree rooted at kIfDescr, so agent 2 must give exactly
    // these three rows.
    const ToolRun walk = run(tool("snmpwalk", 2) + " " + apoid::kIfDescr);
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_EQ(walk.output, apoid::indexed(apoid::kIfDescr, 1) + " = STRING: \"10Base-T Ethernet\"\n" +
                               apoid::indexed(apoid::kIfDescr, 2) + " = STRING: \"IEEE 802.11 Wireless LAN\"\n" +
                               apoid::indexed(apoid::kIfDescr, 3) + " = STRING: \"V.90 Modem: MERLO HAVEN\"\n");

    // A walk of the whole enterprise subtree with the setup password passes all 68 chunks.
    const ToolRun chunks = run(tool("snmpwalk", 2) + " " + apoid::kEnterprise);
    EXPECT_EQ(chunks.status, 0) << chunks.output;
    // Both ends are checked: the last chunk is printed with a value, and no OID for a chunk past
    // it appears.
    EXPECT_NE(chunks.output.find(chunkOid(apoid::kApReadChunk, 68) + " = Hex-STRING: "), std::string::npos);
    EXPECT_EQ(chunks.output.find(chunkOid(apoid::kApReadChunk, 69)), std::string::npos);
}

}  // namespace
}  // namespace ulvo::test
