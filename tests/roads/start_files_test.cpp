// Each window program started on a real display with a FIFO, or a link to /dev/zero, in
// place of a file it reads at start: its first window shows as it does without the file.
// A program that opened the FIFO would wait for a writer for ever, one that read the link
// would read without end; either never shows a window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/roads/desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ulvo::test::Desktop;

enum class InPlace { kNothing, kFifo, kEndlessDevice, kEmptyFolder };

struct StartCase {
    const char* name;
    const char* program;
    const char* firstWindow;  // its title, an extended regular expression
    const char* file;         // below the machine folder, or below the user's data folder with "data/"
    InPlace inPlace;
};

// In a machine where the suite's card software was never installed, the wizards' first
// window is the box that tells the user so and ends them.
constexpr char kOstrel[] = "^Setup Utility Exit Confirmation$";
constexpr char kQuenby[] = "^Setup Utility Exit Confirmation$";
constexpr char kFennick[] = "^TVRA-M470/M480 Firmware Upgrade Utility v";
constexpr char kWLumora[] = "^Wireless Lumora$";  // the window that stands in for the tray
constexpr char kBrissa[] = "^Initial Wireless Network registration$";  // without a card, its box says so

// Every file each program reads (or appends to) before its first window, as the README's
// list of files names them.
const StartCase kCases[] = {
    {"OstrelAlone", OSTREL_PROGRAM, kOstrel, "machine.conf", InPlace::kNothing},
    {"OstrelMachineFifo", OSTREL_PROGRAM, kOstrel, "machine.conf", InPlace::kFifo},
    {"OstrelMachineZero", OSTREL_PROGRAM, kOstrel, "machine.conf", InPlace::kEndlessDevice},
    {"OstrelSettingsFifo", OSTREL_PROGRAM, kOstrel, "settings.conf", InPlace::kFifo},
    {"OstrelSettingsZero", OSTREL_PROGRAM, kOstrel, "settings.conf", InPlace::kEndlessDevice},
    {"OstrelRegistryFifo", OSTREL_PROGRAM, kOstrel, "registry.db", InPlace::kFifo},
    {"OstrelRegistryZero", OSTREL_PROGRAM, kOstrel, "registry.db", InPlace::kEndlessDevice},
    {"QuenbyAlone", QUENBY_PROGRAM, kQuenby, "machine.conf", InPlace::kNothing},
    {"QuenbyMachineFifo", QUENBY_PROGRAM, kQuenby, "machine.conf", InPlace::kFifo},
    {"QuenbyMachineZero", QUENBY_PROGRAM, kQuenby, "machine.conf", InPlace::kEndlessDevice},
    {"QuenbyRegistryFifo", QUENBY_PROGRAM, kQuenby, "registry.db", InPlace::kFifo},
    {"FennickAlone", FENNICK_PROGRAM, kFennick, "machine.conf", InPlace::kNothing},
    {"FennickMachineFifo", FENNICK_PROGRAM, kFennick, "machine.conf", InPlace::kFifo},
    {"FennickMachineZero", FENNICK_PROGRAM, kFennick, "machine.conf", InPlace::kEndlessDevice},
    {"FennickSettingsFifo", FENNICK_PROGRAM, kFennick, "settings.conf", InPlace::kFifo},
    {"FennickRegistryFifo", FENNICK_PROGRAM, kFennick, "registry.db", InPlace::kFifo},
    // Fennick's lock is named by the program's own name, not its file's.
    {"FennickLockFifo", FENNICK_PROGRAM, kFennick, "Access Point Upload.instance.lock", InPlace::kFifo},
    {"FennickLockZero", FENNICK_PROGRAM, kFennick, "Access Point Upload.instance.lock", InPlace::kEndlessDevice},
    {"FennickLockFolder", FENNICK_PROGRAM, kFennick, "Access Point Upload.instance.lock", InPlace::kEmptyFolder},
    {"BrissaAlone", BRISSA_PROGRAM, kBrissa, "machine.conf", InPlace::kNothing},
    {"BrissaMachineFifo", BRISSA_PROGRAM, kBrissa, "machine.conf", InPlace::kFifo},
    {"BrissaMachineZero", BRISSA_PROGRAM, kBrissa, "machine.conf", InPlace::kEndlessDevice},
    {"BrissaRegistryFifo", BRISSA_PROGRAM, kBrissa, "registry.db", InPlace::kFifo},
    {"WLumoraAlone", WLUMORA_PROGRAM, kWLumora, "machine.conf", InPlace::kNothing},
    {"WLumoraMachineFifo", WLUMORA_PROGRAM, kWLumora, "machine.conf", InPlace::kFifo},
    {"WLumoraMachineZero", WLUMORA_PROGRAM, kWLumora, "machine.conf", InPlace::kEndlessDevice},
    {"WLumoraSettingsFifo", WLUMORA_PROGRAM, kWLumora, "settings.conf", InPlace::kFifo},
    {"WLumoraRegistryFifo", WLUMORA_PROGRAM, kWLumora, "registry.db", InPlace::kFifo},
    {"WLumoraSharedFolderSettingsFifo", WLUMORA_PROGRAM, kWLumora, "Program Files/Ulvo/ddsetup.set", InPlace::kFifo},
    {"WLumoraSharedFolderSettingsZero", WLUMORA_PROGRAM, kWLumora, "Program Files/Ulvo/ddsetup.set",
     InPlace::kEndlessDevice},
    {"WLumoraIspListFifo", WLUMORA_PROGRAM, kWLumora, "data/ulvo/spInfo", InPlace::kFifo},
    {"WLumoraIspListZero", WLUMORA_PROGRAM, kWLumora, "data/ulvo/spInfo", InPlace::kEndlessDevice},
    {"WLumoraKeyFifo", WLUMORA_PROGRAM, kWLumora, "data/ulvo/protect/user.key", InPlace::kFifo},
    {"WLumoraLockFifo", WLUMORA_PROGRAM, kWLumora, "WLumora.instance.lock", InPlace::kFifo},
    {"WLumoraLockZero", WLUMORA_PROGRAM, kWLumora, "WLumora.instance.lock", InPlace::kEndlessDevice},
    {"WLumoraLockFolder", WLUMORA_PROGRAM, kWLumora, "WLumora.instance.lock", InPlace::kEmptyFolder},
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartWithHostileFile : public ::testing::TestWithParam<StartCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sfXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "machine");
        ::setenv("ULVO_MACHINE", (folder_ / "machine").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ULVO_MACHINE");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Where the program will look for the file: the machine folder, or the user's data
    // folder that Desktop::start gives the program.
    fs::path place(const std::string& file) const {
        const std::string data = "data/";
        if (file.rfind(data, 0) == 0) return folder_ / "user" / "XDG_DATA_HOME" / file.substr(data.size());
        return folder_ / "machine" / file;
    }

    fs::path folder_;
};

TEST_P(StartWithHostileFile, ShowsItsFirstWindow) {
    const StartCase& c = GetParam();
    const fs::path file = place(c.file);
    fs::create_directories(file.parent_path());
    if (c.inPlace == InPlace::kFifo) {
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    if (c.inPlace == InPlace::kEndlessDevice) fs::create_symlink("/dev/zero", file);
    if (c.inPlace == InPlace::kEmptyFolder) fs::create_directory(file);

    Desktop desktop;
    desktop.start(c.program, folder_);
    // A program that waits on the file waits for ever; the deadline only has to lie well
    // beyond a start on a loaded machine.
    desktop.waitWindow(std::string(fs::path(c.program).filename()) + " shows its first window", c.firstWindow, {},
                       10s);
    // A running program holds its lock: whatever stood in the lock's place is a lock file now,
    // which also shows that the case named the lock the program takes.
    const std::string lock = ".instance.lock";
    const std::string name = c.file;
    if (name.size() > lock.size() && name.compare(name.size() - lock.size(), lock.size(), lock) == 0) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, StartWithHostileFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
