/*
 * Tests where the machine and user data folders come from (ULVO_MACHINE, XDG_STATE_HOME,
 * XDG_DATA_HOME, HOME), how path text from the environment is screened, and that a root's
 * descriptor is let go when another folder is named. It also checks that the program folder is
 * never made through a link. Machine facts are tested for their defaults, for parsing of
 * machine.conf and for being written back whole. Network settings are tested for their order of
 * sources, and errno values for their mapping to Windows Sockets numbers. Every test runs in its
 * own temporary machine folder from MachineFolderTest.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "machine_folder.h"
#include "platform/settings.h"
#include "platform/winerror.h"
#include "tests/support/env_var.h"

using namespace ulvo::plat;
using ulvo::test::EnvVar;

namespace {

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file) << content;
}

class MachineTest : public MachineFolderTest {};

TEST_F(MachineTest, TheFolderComesFromTheEnvironmentAndIsPrivate) {
    EXPECT_EQ(machineFolder(), folder());
    // The program folder is made on demand: asking for its path leaves the directory in existence.
    EXPECT_EQ(programFolder(), folder() / "Program Files" / "Ulvo");
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "Program Files" / "Ulvo"));

    EnvVar machine("ULVO_MACHINE", nullptr);
    {
        // With ULVO_MACHINE cleared, XDG_STATE_HOME/ulvo/machine is used, and the block ends this
        // setting before the HOME fallback is tried.
        EnvVar state("XDG_STATE_HOME", (folder() / "state").c_str());
        EXPECT_EQ(machineFolder(), folder() / "state" / "ulvo" / "machine");
        struct stat st {};
        ASSERT_EQ(stat((folder() / "state" / "ulvo" / "machine").c_str(), &st), 0);
        // The folder made this way has mode exactly 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EnvVar state("XDG_STATE_HOME", nullptr);
    EnvVar home("HOME", (folder() / "home").c_str());
    EXPECT_EQ(machineFolder(), folder() / "home" / ".local" / "state" / "ulvo" / "machine");
}

TEST_F(MachineTest, TheUsersDataFolderFollowsTheBaseDirectoryRules) {
    EnvVar home("HOME", (folder() / "home").c_str());
    {
        EnvVar data("XDG_DATA_HOME", (folder() / "data").c_str());
        EXPECT_EQ(userDataFolder(), folder() / "data" / "ulvo");
        struct stat st {};
        ASSERT_EQ(stat((folder() / "data" / "ulvo").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // An empty or relative XDG_DATA_HOME is ignored, and the folder falls back to
    // HOME/.local/share/ulvo.
    for (const char* ignored : {"", "relative/data"}) {
        EnvVar data("XDG_DATA_HOME", ignored);
        EXPECT_EQ(userDataFolder(), folder() / "home" / ".local" / "share" / "ulvo") << ignored;
    }
}

// A variable that holds no path counts as unset: its text is taken only without control
// characters and within the bound.
TEST_F(MachineTest, AVariableThatHoldsNoPathGivesTheDefault) {
    EnvVar home("HOME", (folder() / "home").c_str());
    EnvVar state("XDG_STATE_HOME", nullptr);
    const std::filesystem::path fallback = folder() / "home" / ".local" / "state" / "ulvo" / "machine";
    const std::string inside = (folder() / "chosen").string();
    // Four values carry a control character (0x01, newline, ESC, DEL), and the fifth adds
    // kPathTextBound letters plus a slash, which puts it over the bound. Each must count as unset
    // for both ULVO_MACHINE and XDG_DATA_HOME.
    for (const std::string& bad : {inside + "\x01", inside + "\n", inside + "\x1b[1m", inside + "\x7f",
                                   inside + "/" + std::string(kPathTextBound, 'a')}) {
        EnvVar machine("ULVO_MACHINE", bad.c_str());
        EXPECT_EQ(machineFolder(), fallback) << bad.size() << " bytes";
        EnvVar xdg("XDG_DATA_HOME", bad.c_str());
        EXPECT_EQ(userDataFolder(), folder() / "home" / ".local" / "share" / "ulvo") << bad.size() << " bytes";
    }
    // A rejected value must not be created either: no folder named with the 0x01 suffix appears.
    EXPECT_FALSE(std::filesystem::exists(folder() / "chosen\x01"));
    EnvVar machine("ULVO_MACHINE", nullptr);
    // A HOME containing a tab is not used as it stands. The test only checks that the result still
    // ends in the usual suffix and holds no tab.
    EnvVar badHome("HOME", (folder() / "home\t").c_str());
    EXPECT_NE(machineFolder().string().find("/.local/state/ulvo/machine"), std::string::npos);
    EXPECT_EQ(machineFolder().string().find('\t'), std::string::npos);
}

// A process that goes through many machines (a test program, the lab) holds one handle per
// root, whichever machine it looked at last.
TEST_F(MachineTest, ARootsHandleIsLetGoWhenAnotherFolderIsNamed) {
    // Counts open descriptors from /proc/self/fd. The iterator's own descriptor is counted in both
    // measurements, so it cancels out.
    const auto descriptors = [] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
        return count;
    };
    // Both roots are opened before the baseline, so it already includes one handle each.
    machineFolderHandle();
    userDataFolderHandle();
    const size_t before = descriptors();
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path machine = folder() / ("machine" + std::to_string(i));
        EnvVar named("ULVO_MACHINE", machine.c_str());
        EnvVar data("XDG_DATA_HOME", (folder() / ("data" + std::to_string(i))).c_str());
        EXPECT_TRUE(machineFolderHandle().valid());
        EXPECT_TRUE(userDataFolderHandle().valid());
    }
    // Twenty different folders were named in turn. The count must not grow, so each earlier root's
    // handle was closed.
    EXPECT_LE(descriptors(), before);
}

// The program folder is made and reached beneath the machine folder's handle: a link in its
// place, or in place of the folder above it, is neither followed nor made through.
TEST_F(MachineTest, TheProgramFolderIsNeverReachedThroughALink) {
    const std::filesystem::path outside = folder() / "outside";
    std::filesystem::create_directories(outside);
    // First the whole Program Files, then only Ulvo inside it, is replaced by a link to outside.
    // The remove_all resets the previous case.
    for (const char* linked : {"Program Files", "Program Files/Ulvo"}) {
        SCOPED_TRACE(linked);
        std::filesystem::remove_all(folder() / "Program Files");
        std::filesystem::create_directories((folder() / linked).parent_path());
        std::filesystem::create_symlink(outside, folder() / linked);
        EXPECT_FALSE(programFolderHandle().valid());
        // Called only for its side effect of making the folder. Outside must still be empty
        // afterwards.
        programFolder();
        EXPECT_TRUE(std::filesystem::is_empty(outside));
    }
    std::filesystem::remove_all(folder() / "Program Files");
    EXPECT_TRUE(programFolderHandle().valid());
}

TEST_F(MachineTest, FactsDefaultToWindows2000AndTheUsersLanguage) {
    // LC_ALL is cleared so that LANG decides. ja_JP gives 1041, while LC_ALL=C, and later en_US in
    // LANG, give 1033.
    EnvVar all("LC_ALL", nullptr);
    EnvVar lang("LANG", "ja_JP.UTF-8");
    MachineFacts facts = machineFacts();
    EXPECT_EQ(facts.platformId, 2u);
    EXPECT_EQ(facts.major, 5u);
    EXPECT_EQ(facts.minor, 0u);
    EXPECT_TRUE(facts.ntFamily());
    EXPECT_TRUE(facts.localMachineWritable);
    EXPECT_EQ(facts.defaultLocale, 1041u);
    // The generated computer name is never empty and is at most 15 characters.
    EXPECT_LE(facts.computerName.size(), 15u);
    EXPECT_FALSE(facts.computerName.empty());
    {
        EnvVar wins("LC_ALL", "C");
        EXPECT_EQ(machineFacts().defaultLocale, 1033u) << "LC_ALL goes before LANG";
    }
    EnvVar english("LANG", "en_US.UTF-8");
    EXPECT_EQ(machineFacts().defaultLocale, 1033u);
}

TEST_F(MachineTest, FactsAreReadAfreshAndWrittenWhole) {
    // Spaces around '=' and comment lines are accepted, and an unknown key (minor_typo) is ignored
    // without touching minor.
    writeFile(folder() / "machine.conf",
              "# a Japanese Windows 98\nplatform=1\nmajor = 4\nminor=10\nlocale=1041\n"
              "computer=AVERYLONGCOMPUTERNAME\nhklm_writable=0\nminor_typo=x\n");
    MachineFacts facts = machineFacts();
    EXPECT_EQ(facts.platformId, 1u);
    EXPECT_EQ(facts.major, 4u);
    EXPECT_EQ(facts.minor, 10u);
    EXPECT_EQ(facts.defaultLocale, 1041u);
    // The 21-character name is cut to its first 15: AVERYLONGCOMPUT.
    EXPECT_EQ(facts.computerName, "AVERYLONGCOMPUT");
    EXPECT_FALSE(facts.localMachineWritable);
    EXPECT_FALSE(facts.ntFamily());

    // The file now holds only a bad major, so every fact reverts to its default, major 5 included.
    writeFile(folder() / "machine.conf", "major=five\n");
    EXPECT_EQ(machineFacts().major, 5u) << "a bad number keeps the default";

    facts.computerName = "STATION";
    // The facts read earlier are written back as a whole: platform 1, minor 10 and the unwritable
    // flag return along with the new computer name.
    writeMachineFacts(facts);
    MachineFacts back = machineFacts();
    EXPECT_EQ(back.platformId, 1u);
    EXPECT_EQ(back.minor, 10u);
    EXPECT_EQ(back.computerName, "STATION");
    EXPECT_FALSE(back.localMachineWritable);
}

TEST(MachineFacts, NamedWindowsVersions) {
    struct Case {
        const char* name;
        uint32_t platformId, major, minor;
    } cases[] = {{"95", 1, 4, 0},  {"98", 1, 4, 10},  {"me", 1, 4, 90},
                 {"nt4", 2, 4, 0}, {"2000", 2, 5, 0}, {"xp", 2, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts facts;
        facts.computerName = "KEPT";
        facts.localMachineWritable = false;
        // Only platformId, major and minor change. The computer name and writable flag set before
        // stay as they were.
        ASSERT_TRUE(factsForWindows(c.name, &facts));
        EXPECT_EQ(facts.platformId, c.platformId);
        EXPECT_EQ(facts.major, c.major);
        EXPECT_EQ(facts.minor, c.minor);
        EXPECT_EQ(facts.computerName, "KEPT");
        EXPECT_FALSE(facts.localMachineWritable);
    }
    MachineFacts facts;
    // An unknown name returns false and leaves the facts at their defaults, so major stays 5.
    EXPECT_FALSE(factsForWindows("vista", &facts));
    EXPECT_EQ(facts.major, 5u);
}

TEST_F(MachineTest, SettingsComeFromTheEnvironmentThenTheFileThenTheDefaults) {
    EnvVar snmp("ULVO_SNMP_PORT", nullptr);
    EnvVar mgmt("ULVO_MGMT_PORT", nullptr);
    EnvVar syslog("ULVO_SYSLOG_PORT", "15514");
    EnvVar broadcast("ULVO_BROADCAST", "not-an-address");
    // The file gives SNMP 16161, a syslog port the environment overrides, a management port of
    // 70000 (above 65535) and an extra key, OTHER.
    writeFile(folder() / "settings.conf",
              "ULVO_SNMP_PORT=16161\nULVO_SYSLOG_PORT=9\nULVO_MGMT_PORT=70000\nOTHER=file\n");
    NetSettings settings = netSettings();
    EXPECT_EQ(settings.snmpPort, 16161) << "from the file";
    EXPECT_EQ(settings.syslogPort, 15514) << "the environment wins";
    EXPECT_EQ(settings.mgmtPort, 192) << "out of range: the default";
    // The environment's broadcast value is no address and the file has none, so the default is
    // used.
    EXPECT_EQ(settings.broadcast, "255.255.255.255") << "not an address: the default";
    EXPECT_EQ(setting("OTHER", "fallback"), "file");
    EXPECT_EQ(setting("ABSENT", "fallback"), "fallback");

    // An unparsable environment value does not fall back to the file's 16161: the result is the
    // default 161.
    EnvVar port("ULVO_SNMP_PORT", "16x");
    EnvVar loopback("ULVO_BROADCAST", "127.255.255.255");
    settings = netSettings();
    EXPECT_EQ(settings.snmpPort, 161);
    EXPECT_EQ(settings.broadcast, "127.255.255.255");
}

TEST(WinsockError, ErrnoValuesBecomeWindowsSocketsNumbers) {
    EXPECT_EQ(winsockError(0), 0);
    EXPECT_EQ(winsockError(ETIMEDOUT), kWsaEtimedout);
    EXPECT_EQ(winsockError(EAGAIN), kWsaEwouldblock);
    EXPECT_EQ(winsockError(EMSGSIZE), kWsaEmsgsize);
    EXPECT_EQ(winsockError(ECONNREFUSED), kWsaEconnrefused);
    EXPECT_EQ(winsockError(EADDRINUSE), kWsaEaddrinuse);
    EXPECT_EQ(winsockError(ENETUNREACH), kWsaEnetunreach);
    EXPECT_EQ(winsockError(EACCES), kWsaEacces);
    // EDOM, which has no pair of its own above, comes out as kWsaEinval.
    EXPECT_EQ(winsockError(EDOM), kWsaEinval);
}

}  // namespace
