// The lab program: what init leaves on the machine, and its control interface.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "tests/support/child_process.h"
#include "tests/support/env_var.h"
#include "tests/support/known_answers.h"
#include "tests/support/lab_test.h"

namespace {

namespace reg = ulvo::plat::reg;
using ulvo::plat::kErrorFileNotFound;
using ulvo::plat::kErrorSuccess;
using ulvo::test::LabMachine;
using ulvo::test::LabTest;

// One registry layout that init must leave for a given Windows version: where the card's Enum key
// is, how it leads to its class key, and whether that class key has an instance ID.
struct Installation {
    const char* windows;
    std::vector<std::string> set;
    const char* enumKey;
    const char* driver;  // nullptr: a DrvInst number names the class key
    const char* classKey;
    // When true, NetCfgInstanceId must read successfully from the class key; when false, reading
    // it must fail with file-not-found.
    bool instanceId;
};

// Only the 2000 row sets extra facts (card.classLink=drvinst, card.model=4), and it is also the
// only row with a null driver, so its Enum key must have DrvInst instead of Driver.
const Installation kInstallations[] = {
    {"98", {}, "Enum\\PCMCIA\\TAVO_CORPORATION-TVRA-K290-FFBF\\0", "Net\\0001",
     "System\\CurrentControlSet\\Services\\Class\\Net\\0001", false},
    {"nt4", {}, "SYSTEM\\CurrentControlSet\\Enum\\PCMCIA\\Tavo_Corporation-TVRA-K290-FFBF\\1",
     "{4D36E972-E325-11CE-BFC1-08002bE10318}\\0001",
     "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0001", false},
    {"xp", {}, "SYSTEM\\CurrentControlSet\\Enum\\PCMCIA\\Tavo_Corporation-TVRA-K290-FFBF\\1",
     "{4D36E972-E325-11CE-BFC1-08002bE10318}\\0001",
     "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0001", true},
    {"2000", {"card.classLink=drvinst", "card.model=4"},
     "SYSTEM\\CurrentControlSet\\Enum\\PCMCIA\\Halden_Systems-Tessal/IEEE-364C\\1", nullptr,
     "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0001", true},
};

TEST(LabInit, LeavesTheCardsInstallationInTheRegistry) {
    for (const Installation& in : kInstallations) {
        SCOPED_TRACE(in.windows);
        // serve = false runs init alone, so the test reads what init wrote to the registry without
        // a running lab.
        LabMachine lab({.windows = in.windows, .set = in.set, .serve = false});
        reg::Key enumKey = nullptr;
        ASSERT_EQ(reg::openKey(reg::kLocalMachine, in.enumKey, reg::kQueryValue, &enumKey), kErrorSuccess);
        std::string text;
        uint32_t number = 0;
        // A row with a driver path expects the Driver text to match it exactly; a null driver
        // instead expects Driver to be absent and DrvInst to read 1.
        if (in.driver != nullptr) {
            EXPECT_EQ(reg::readText(enumKey, "Driver", &text), kErrorSuccess);
            EXPECT_EQ(text, in.driver);
        } else {
            EXPECT_EQ(reg::readText(enumKey, "Driver", &text), kErrorFileNotFound);
            EXPECT_EQ(reg::readDword(enumKey, "DrvInst", &number), kErrorSuccess);
            EXPECT_EQ(number, 1u);
        }
        reg::closeKey(enumKey);
        reg::Key classKey = nullptr;
        ASSERT_EQ(reg::openKey(reg::kLocalMachine, in.classKey, reg::kQueryValue, &classKey), kErrorSuccess);
        // The expected result depends on the row: success on xp and 2000, file-not-found on 98 and
        // nt4.
        EXPECT_EQ(reg::readText(classKey, "NetCfgInstanceId", &text), in.instanceId ? kErrorSuccess : kErrorFileNotFound);
        if (in.instanceId) {
            EXPECT_EQ(text, "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F60}");
        }
        EXPECT_EQ(reg::readText(classKey, "OwnSSID", &text), kErrorSuccess);
        EXPECT_EQ(reg::readText(classKey, "OwnName", &text), kErrorFileNotFound) << "a fresh driver has no station name";
        reg::closeKey(classKey);
    }
}

TEST(LabInit, WritesTheMachineAndAFactoryFreshAccessPoint) {
    // Windows "me" must be reported as platform ID 1 with minor version 90, while locale 1041 and
    // the computer name pass through unchanged.
    LabMachine lab({.windows = "me", .locale = 1041, .computer = "KITCHEN", .serve = false});
    const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    EXPECT_EQ(facts.platformId, 1u);
    EXPECT_EQ(facts.minor, 90u);
    EXPECT_EQ(facts.defaultLocale, 1041u);
    EXPECT_EQ(facts.computerName, "KITCHEN");
    // Each find looks for a whole key=value line with its newline, so a longer value with the same
    // prefix does not match.
    std::ifstream in(lab.folder() / "world.conf");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ap.1.address=" + lab.address(1) + "\n"), std::string::npos);
    EXPECT_NE(text.str().find("ap.1.mac=00:5a:3c:3a:0b:07\n"), std::string::npos);
    EXPECT_NE(text.str().find("ap.1.ssid=3a0b07\n"), std::string::npos) << "the network name is the station ID";
    EXPECT_NE(text.str().find("ap.1.key=a0b07\n"), std::string::npos) << "the key is the ID's last five characters";
}

// What a label tells the user of a factory-fresh access point: its network name is its
// station ID, its key the ID's last five characters. The card as a first run leaves it
// holds that key and is linked; a card no first run has set up has no key and no link.
TEST(LabInit, AFactoryFreshAccessPointIsNamedAndKeyedAsItsLabelSays) {
    for (const ulvo::test::known::FactoryLabel& label : ulvo::test::known::kFactoryLabels) {
        // Every label is tried with a registered card, which init links to access point 1 with its
        // key, and with a fresh card, which ends with no key, encryption 0, associatedAp -1 and no
        // current SSID.
        for (const bool fresh : {false, true}) {
            SCOPED_TRACE(std::string(label.id) + (fresh ? " fresh card" : " registered card"));
            // Only the MAC is set here, so the station ID, SSID and key that ap show reports all
            // have to follow from it.
            LabMachine lab({.set = {std::string("ap.1.mac=") + label.mac}, .freshCard = fresh});
            const std::map<std::string, std::string> ap = ulvo::test::parseFields(lab.ctl("ap show 1"));
            EXPECT_EQ(ap.at("station"), label.id);
            EXPECT_EQ(ap.at("ssid"), label.id);
            EXPECT_EQ(ap.at("key"), label.key);
            EXPECT_EQ(ulvo::test::cardShows(lab, "key"), fresh ? "" : label.key);
            EXPECT_EQ(ulvo::test::cardShows(lab, "encryption"), fresh ? "0" : "1");
            EXPECT_EQ(ulvo::test::cardShows(lab, "associatedAp"), fresh ? "-1" : "1");
            EXPECT_EQ(ulvo::test::cardShows(lab, "currentSsid"), fresh ? "" : label.id);
        }
    }
}

// A key the caller gives the card stands; the registered card takes access point 1's key
// as the caller's settings leave it, whatever its form.
TEST(LabInit, TheCardTakesAccessPointOnesKeyUnlessItsOwnIsGiven) {
    // cardKey and associatedAp are what the card must show after init with only set applied.
    struct Case {
        std::vector<std::string> set;
        const char* cardKey;
        const char* associatedAp;
    } cases[] = {
        {{"ap.1.key=0x0102030405"}, "0x0102030405", "1"},
        {{"ap.1.key="}, "", "1"},
        {{"card.key=zzzzz"}, "zzzzz", "-1"},
        {{"card.key="}, "", "-1"},
        {{"ap.1.inRange=0"}, "a0b07", "-1"},
    };
    // The rows show that copying ap.1.key keeps the card linked to 1, even when the key is empty.
    // A card.key of its own leaves the card unlinked (-1). With ap.1 out of range, the card still
    // takes its key a0b07 but links to nothing.
    for (const Case& c : cases) {
        // Each case has a single setting, so the first one names the case in failure output.
        SCOPED_TRACE(c.set.front());
        LabMachine lab({.set = c.set});
        EXPECT_EQ(ulvo::test::cardShows(lab, "key"), c.cardKey);
        EXPECT_EQ(ulvo::test::cardShows(lab, "associatedAp"), c.associatedAp);
    }
}

TEST(LabInit, RefusesBadFacts) {
    for (const char* set : {"card.model=3", "ap.1.address=10.0.0.1", "card.nosuchkey=1", "subnet=192.168.1"}) {
        EXPECT_THROW(LabMachine({.set = {set}, .serve = false}), std::runtime_error) << set;
    }
    // The folder is named after the process ID so that parallel test processes do not share it.
    // ULVO_MACHINE points the spawned init at this folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ulvo-card-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ulvo::test::EnvVar machine("ULVO_MACHINE", folder.c_str());
    // A misspelled, wrongly capitalised or empty --card value must end init with exit status 2 and
    // leave no world.conf behind.
    for (const char* card : {"maybe", "Fresh", ""}) {
        const int status = ulvo::test::waitChild(ulvo::test::spawnChild({ULVO_LAB_PROGRAM, "init", "--card", card}));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << card;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "world.conf"));
    std::filesystem::remove_all(folder);
}

// `ulvo-lab init --join` for the machine folder pc; world.conf's keys afterwards.
std::map<std::string, std::string> joinLab(const std::filesystem::path& pc, const std::string& computer,
                                           const std::filesystem::path& first) {
    // The folder must exist before init runs, because init writes world.conf into it.
    std::filesystem::create_directories(pc);
    ulvo::test::EnvVar machine("ULVO_MACHINE", pc.c_str());
    const int status = ulvo::test::waitChild(
        ulvo::test::spawnChild({ULVO_LAB_PROGRAM, "init", "--computer", computer, "--join", first.string()}));
    // A failed exit is only reported and the keys are still read, so a failed join also shows as
    // missing keys below.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << computer;
    std::map<std::string, std::string> keys;
    std::ifstream in(pc / "world.conf");
    // Each line is split at its first '='; a line without one is skipped, and a key that repeats
    // keeps its last value.
    for (std::string line; std::getline(in, line);) {
        if (const size_t eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Each PC that joins takes the next addresses that no PC of the lab holds: the first lab's
// own card holds the second joiner's MAC address and one of its access points the third
// joiner's host, a PC that joins again keeps its own, and a PC whose folder is gone leaves
// its addresses free. A PC that joins a joining PC joins the first lab. Each PC's card holds
// the key of the first lab's access point 1.
TEST(LabJoin, EachJoiningPcTakesTheNextFreeMacAddressAndHost) {
    // The first lab takes card MAC …:35 up front, so the joiners' MAC sequence must step over a
    // taken address. Access point 103 does the same for the hosts. Access point 1's MAC ends in
    // 12:c4:f9, which gives the key 2c4f9 expected on every joiner's card.
    LabMachine first({.computer = "ALPHA",
                      .set = {"card.mac=00:5a:3c:11:22:35", "ap.103.ssid=far-end", "ap.1.mac=00:5a:3c:12:c4:f9"},
                      .serve = false});
    const std::filesystem::path home = first.folder();
    struct Join {
        const char* computer;
        const char* joins;  // the machine folder it names
        const char* mac;
        int host;
        const char* gone;  // the PC whose folder is removed before it joins
    } joins[] = {
        {"BRAVO", "", "00:5a:3c:11:22:34", 101, ""},
        {"CHARLIE", "", "00:5a:3c:11:22:37", 104, ""},
        {"DELTA", "", "00:5a:3c:11:22:38", 105, ""},
        {"CHARLIE", "", "00:5a:3c:11:22:37", 104, ""},
        {"ECHO", "", "00:5a:3c:11:22:34", 101, "BRAVO"},
        {"FOXTROT", "DELTA", "00:5a:3c:11:22:39", 106, ""},
    };
    // The rows trace it step by step. CHARLIE's second join keeps its :37 and 104. ECHO joins
    // after BRAVO's folder is removed and gets BRAVO's :34 and 101. FOXTROT names DELTA but gets
    // the next free :39 and 106.
    for (const Join& j : joins) {
        SCOPED_TRACE(j.computer);
        if (*j.gone) std::filesystem::remove_all(home / "pcs" / j.gone);
        const std::filesystem::path pc = home / "pcs" / j.computer;
        // An empty joins field means the first lab's own folder; otherwise the folder of the named
        // PC is given.
        const std::map<std::string, std::string> keys = joinLab(pc, j.computer, *j.joins ? home / "pcs" / j.joins : home);
        // A missing key is compared as an empty string so that the mismatch is reported, since
        // at() would throw.
        EXPECT_EQ(keys.count("card.mac") ? keys.at("card.mac") : "", j.mac);
        EXPECT_EQ(keys.count("dhcp.first") ? keys.at("dhcp.first") : "", std::to_string(j.host));
        // joins must hold the first lab's folder even for FOXTROT, which named DELTA's folder.
        EXPECT_EQ(keys.count("joins") ? keys.at("joins") : "", home.string());
        EXPECT_EQ(keys.count("card.key") ? keys.at("card.key") : "", "2c4f9");
    }
}

class LabControlTest : public LabTest {
protected:
    // Each test in this fixture starts with a lab that is serving.
    void SetUp() override { startLab(); }
};

TEST_F(LabControlTest, WorldValuesKeepTheirSpacesAndUnknownKeysAreRefused) {
    // The value is passed apart from the command words, so its double space must reach the world
    // as it is. Setting it to empty must still leave the key present with nothing after '='.
    lab().ctl("world set card.desiredSsid", "two  spaces");
    EXPECT_EQ(lab().ctl("world show card.desiredSsid"), "card.desiredSsid=two  spaces\n");
    lab().ctl("world set card.desiredSsid", "");
    EXPECT_EQ(lab().ctl("world show card.desiredSsid"), "card.desiredSsid=\n");
    // command returns the reply instead of failing the test, so a refusal and its message can be
    // checked.
    const lab::Reply reply = lab().command({"world", "set", "card.bogus", "1"});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "unknown key card.bogus");
    EXPECT_FALSE(lab().command({"no", "such", "command"}).ok);
}

TEST_F(LabControlTest, WorldSetAddsAnAccessPoint) {
    // Setting any field of a new access point number creates that access point with the address
    // the lab gives host 3. After ap-remove, showing it must print nothing.
    lab().ctl("world set ap.3.ssid Garden");
    EXPECT_EQ(lab().ctl("world show ap.3.address"), "ap.3.address=" + lab().address(3) + "\n");
    lab().ctl("world ap-remove 3");
    EXPECT_EQ(lab().ctl("world show ap.3"), "");
}

TEST_F(LabControlTest, CtlPrintsTheReplyAndFailsOnAnError) {
    // This runs the installed program's ctl through the shell, so its standard output and exit
    // status are what get checked.
    const std::string program = ULVO_LAB_PROGRAM;
    const std::string out = (lab().folder() / "ctl.out").string();
    EXPECT_EQ(std::system((program + " ctl world show subnet > " + out).c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "subnet=" + lab().subnet());
    // An unknown command must make ctl exit with status 1; its error output is thrown away.
    const int status = std::system((program + " ctl no-such-command 2> /dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(LabControlTest, HelpListsTheRegisteredCommands) {
    const std::string out = (lab().folder() / "help.out").string();
    ASSERT_EQ(std::system((std::string(ULVO_LAB_PROGRAM) + " --help > " + out).c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The check is a substring search, so each command name only has to appear somewhere in the
    // help text.
    for (const char* command : {"ulvo-lab init", "ulvo-lab serve", "card fail", "card log", "world set", "quit"}) {
        EXPECT_NE(text.str().find(command), std::string::npos) << command;
    }
}

TEST_F(LabControlTest, QuitEndsTheLab) {
    lab().ctl("quit");
    // The loop polls up to 1000 times, 2 ms apart (about two seconds), because the lab may still
    // answer for a while after quit is accepted.
    for (int i = 0; i < 1000 && lab().command({"world", "show"}).ok; ++i) usleep(2000);
    EXPECT_FALSE(lab().command({"world", "show"}).ok);
    // stop must report an exit status, and that status must be a normal exit with 0.
    const std::optional<int> status = lab().stop();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
