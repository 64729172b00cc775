// ddsetup.set as the feature and its dialog read and write it, and the free-space edge.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

#include "panel/share/vendelo_settings.h"
#include "tests/share/share_fixture.h"

namespace wlumora::share {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("vendelo-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "prog");
        place = VendeloPlace{root / "prog", (root / "drive").string()};
        std::filesystem::create_directories(place.programDrive);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path drive() const { return place.programDrive; }

    std::filesystem::path root;
    VendeloPlace place;
};

TEST_F(SettingsTest, FileContentsGiveTheSettings) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        std::string parent;                  // relative to root, "" for the root of the drive
        int32_t enabled, confirm, overwrite;
        // The same file read again by a panel whose earlier load turned every flag off (a
        // load after the settings dialog, or when the console returns): a missing file
        // turns them all on, a character that is no flag leaves its flag as it was.
        int32_t enabledAgain, confirmAgain, overwriteAgain;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "drive", 1, 1, 1, 1, 1, 1},
        {"all off", "@\n000", "@", 0, 0, 0, 0, 0, 0},
        {"two flags", "@\n10", "@", 1, 0, 1, 1, 0, 0},
        {"unknown characters keep the flags", "@\nx0?", "@", 1, 0, 1, 0, 0, 0},
        {"no second line", "@\n", "@", 1, 1, 1, 0, 0, 0},
        {"no line feed at all", "@", "@", 1, 1, 1, 0, 0, 0},
        {"further lines ignored", "@\n011\n000\n", "@", 0, 1, 1, 0, 1, 1},
        // The shared folder stays on the program's drive: a first line that names no
        // folder from the root gives the default, never the host's root or a folder beside
        // wherever the program runs.
        {"an empty first line", "\n101", "drive", 1, 0, 1, 1, 0, 1},
        {"a relative first line", "elsewhere\n101", "drive", 1, 0, 1, 1, 0, 1},
        {"a drive letter alone", "C:\n011", "drive", 0, 1, 1, 0, 1, 1},
        // Judged once made canonical: the host's root however spelt, a folder beside the
        // drive, or one reached through .. or a link out of it.
        {"the host's root", "/\n100", "drive", 1, 0, 0, 1, 0, 0},
        {"two slashes", "//\n110", "drive", 1, 1, 0, 1, 1, 0},
        {"above the root", "/..\n010", "drive", 0, 1, 0, 0, 1, 0},
        {"dots and slashes", "//./../\n001", "drive", 0, 0, 1, 0, 0, 1},
        {"a folder beside the drive", "$/beside\n101", "drive", 1, 0, 1, 1, 0, 1},
        {"out of the drive by ..", "$/drive/../beside\n011", "drive", 0, 1, 1, 0, 1, 1},
        {"a link in the drive to its outside", "$/drive/away\n110", "drive", 1, 1, 0, 1, 1, 0},
        {"a name that only begins like the drive", "$/drive2\n100", "drive", 1, 0, 0, 1, 0, 0},
        {"the drive itself", "$/drive/\n010", "@drive/", 0, 1, 0, 0, 1, 0},
        {"into the drive by ..", "$/drive/x/../chosen\n011", "@drive/x/../chosen", 0, 1, 1, 0, 1, 1},
        // A path is text until checked: a NUL would cut it where it is used (the drive
        // itself would become the shared folder), a control character has no place in one.
        {"a NUL inside the path", "$/drive\0/x\n101"s, "drive", 1, 0, 1, 1, 0, 1},
        {"a NUL at the end", "$/drive/chosen\0\n011"s, "drive", 0, 1, 1, 0, 1, 1},
        {"a control character", "$/drive/chosen\x01\n110", "drive", 1, 1, 0, 1, 1, 0},
        {"an escape", "$/drive/chosen\x1b[0m\n100", "drive", 1, 0, 0, 1, 0, 0},
        {"a tab", "$/drive/chosen\tx\n010", "drive", 0, 1, 0, 0, 1, 0},
        {"a carriage return", "$/drive/chosen\r\n001", "drive", 0, 0, 1, 0, 0, 1},
        {"a DEL", "$/drive/chosen\x7f\n111", "drive", 1, 1, 1, 1, 1, 1},
    };
    std::filesystem::create_symlink(root, drive() / "away");
    for (const Case& c : cases) {
        std::filesystem::remove(place.settingsFile());
        const std::string parentText = c.parent == "@"     ? (drive() / "chosen").string()
                                       : c.parent[0] == '@' ? (root / c.parent.substr(1)).string()
                                                            : (root / c.parent).string();
        if (c.content) {
            std::string content = *c.content;
            if (const size_t at = content.find('@'); at != std::string::npos) content.replace(at, 1, parentText);
            if (const size_t at = content.find('$'); at != std::string::npos) content.replace(at, 1, root.string());
            writeFile(place.settingsFile(), content);
        }
        VendeloSettings s;
        EXPECT_EQ(LoadVendeloSettings(place, &s), 1) << c.name;
        EXPECT_EQ(s.sharedFolder, parentText + "/WirelessVendelo") << c.name;
        EXPECT_EQ(s.sharingEnabled, c.enabled) << c.name;
        EXPECT_EQ(s.confirmBeforeSend, c.confirm) << c.name;
        EXPECT_EQ(s.overwriteSameName, c.overwrite) << c.name;

        VendeloSettings again;
        again.sharedFolder = (root / "earlier" / "WirelessVendelo").string();
        again.sharingEnabled = again.confirmBeforeSend = again.overwriteSameName = 0;
        LoadVendeloSettings(place, &again);
        EXPECT_EQ(again.sharedFolder, parentText + "/WirelessVendelo") << c.name << ", read again";
        EXPECT_EQ(again.sharingEnabled, c.enabledAgain) << c.name << ", read again";
        EXPECT_EQ(again.confirmBeforeSend, c.confirmAgain) << c.name << ", read again";
        EXPECT_EQ(again.overwriteSameName, c.overwriteAgain) << c.name << ", read again";
    }
}

TEST_F(SettingsTest, LoadMakesTheFolderOnlyWhenSharing) {
    writeFile(place.settingsFile(), (drive() / "off").string() + "\n011");
    std::filesystem::create_directories(drive() / "off");
    VendeloSettings s;
    LoadVendeloSettings(place, &s);
    EXPECT_FALSE(std::filesystem::exists(drive() / "off" / "WirelessVendelo"));
    writeFile(place.settingsFile(), (drive() / "on").string() + "\n111");
    std::filesystem::create_directories(drive() / "on");
    LoadVendeloSettings(place, &s);
    EXPECT_TRUE(std::filesystem::is_directory(drive() / "on" / "WirelessVendelo"));
    // One level only: a missing parent is not made.
    writeFile(place.settingsFile(), (drive() / "missing" / "deeper").string() + "\n111");
    LoadVendeloSettings(place, &s);
    EXPECT_FALSE(std::filesystem::exists(drive() / "missing"));
}

TEST_F(SettingsTest, SaveWritesWhatLoadReads) {
    VendeloSettings s;
    s.sharedFolder = (drive() / "x" / "WirelessVendelo").string();
    s.sharingEnabled = 0;
    s.confirmBeforeSend = 1;
    s.overwriteSameName = 0;
    ASSERT_EQ(SaveVendeloSettings(place, s), 1);
    EXPECT_EQ(readFile(place.settingsFile()), (drive() / "x").string() + "\n010");
    VendeloSettings back;
    LoadVendeloSettings(place, &back);
    EXPECT_EQ(back.sharedFolder, s.sharedFolder);
    EXPECT_EQ(back.sharingEnabled, 0);
    EXPECT_EQ(back.overwriteSameName, 0);

    const VendeloPlace nowhere{root / "no-such-folder", place.programDrive};
    EXPECT_EQ(SaveVendeloSettings(nowhere, s), 0);
}

// A save killed at any point leaves the file whole: the old settings or the new ones.
TEST_F(SettingsTest, ASaveKilledHalfWayLeavesTheOldFileOrTheNew) {
    VendeloSettings a, b;
    a.sharedFolder = (drive() / std::string(200, 'a') / "WirelessVendelo").string();
    b.sharedFolder = (drive() / "b" / "WirelessVendelo").string();
    b.sharingEnabled = 0;
    ASSERT_EQ(SaveVendeloSettings(place, a), 1);
    const std::string wholeA = readFile(place.settingsFile());
    ASSERT_EQ(SaveVendeloSettings(place, b), 1);
    const std::string wholeB = readFile(place.settingsFile());

    std::mt19937 random(7);
    for (int kill = 0; kill < 150; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) SaveVendeloSettings(place, i % 2 == 0 ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string found = readFile(place.settingsFile());
        ASSERT_TRUE(found == wholeA || found == wholeB) << "after kill " << kill << ": \"" << found << "\"";
    }
    VendeloSettings back;
    LoadVendeloSettings(place, &back);
    EXPECT_TRUE(back.sharedFolder == a.sharedFolder || back.sharedFolder == b.sharedFolder);

    // The temporaries the kills left go with the next save.
    ASSERT_EQ(SaveVendeloSettings(place, a), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(place.programFolder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"ddsetup.set"});
}

// Whatever stands in the file's place, the load and the dialog take the defaults at once, or
// read no further than the file's two lines can reach.
TEST_F(SettingsTest, AnythingButTheFileItselfGivesTheDefaultsAtOnce) {
    const std::filesystem::path outside = root / "outside.set";
    writeFile(outside, (drive() / "through-link").string() + "\n000");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string folder;      // the shared folder's parent the load gives
        int32_t confirm;         // what the load gives; the other flags stay 1
        std::string formFolder;  // what the dialog shows
        bool formConfirm;
    };
    const std::string chosen = (drive() / "chosen").string();
    const Case cases[] = {
        {"a FIFO", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, drive().string(), 1, drive().string(),
         true},
        {"a link to /dev/zero", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); }, drive().string(),
         1, drive().string(), true},
        {"a link to a file outside", [&](const auto& f) { std::filesystem::create_symlink(outside, f); },
         drive().string(), 1, drive().string(), true},
        {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, drive().string(), 1, drive().string(),
         true},
        {"1 GiB, mostly a hole",
         [&](const auto& f) {
             writeFile(f, chosen + "\n101");
             std::filesystem::resize_file(f, 1ull << 30);
         },
         chosen, 0, chosen, false},
        {"a first line longer than two line buffers",
         [&](const auto& f) { writeFile(f, "/" + std::string(600, 'l') + "\n101"); }, drive().string(), 0,
         "/" + std::string(511, 'l'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(place.settingsFile());
        c.make(place.settingsFile());
        VendeloSettings s;
        s.confirmBeforeSend = 0;
        EXPECT_EQ(LoadVendeloSettings(place, &s), 1);
        EXPECT_EQ(s.sharedFolder, c.folder + "/WirelessVendelo");
        EXPECT_EQ(s.sharingEnabled, 1);
        EXPECT_EQ(s.confirmBeforeSend, c.confirm);
        EXPECT_EQ(s.overwriteSameName, 1);

        VendeloSetupForm form(place);
        form.load();
        EXPECT_EQ(form.folder, c.formFolder);
        EXPECT_EQ(form.confirm, c.formConfirm);
        EXPECT_TRUE(form.enable && form.overwrite);
    }
    EXPECT_EQ(readFile(outside), (drive() / "through-link").string() + "\n000");
    EXPECT_FALSE(std::filesystem::exists(drive() / "through-link"));
}

TEST_F(SettingsTest, DialogShowsTheFileAndWritesItsControls) {
    VendeloSetupForm form(place);
    form.load();
    EXPECT_TRUE(form.enable && form.confirm && form.overwrite);
    EXPECT_EQ(form.folder, place.programDrive) << "without the file: the drive alone";

    // A character that is no flag shows what the feature assumes.
    writeFile(place.settingsFile(), (drive() / "p").string() + "\nx0?");
    form.load();
    EXPECT_TRUE(form.enable);
    EXPECT_FALSE(form.confirm);
    EXPECT_TRUE(form.overwrite);
    writeFile(place.settingsFile(), (drive() / "p").string() + "\n0y0");
    form.load();
    EXPECT_FALSE(form.enable);
    EXPECT_TRUE(form.confirm);
    EXPECT_FALSE(form.overwrite);
    writeFile(place.settingsFile(), (drive() / "p").string() + "\n010");
    form.load();
    EXPECT_FALSE(form.enable);
    EXPECT_FALSE(form.detailsEnabled());
    EXPECT_TRUE(form.confirm);
    EXPECT_FALSE(form.overwrite);
    EXPECT_EQ(form.folder, (drive() / "p").string());
    // A path that fails the check shows as an empty line does.
    writeFile(place.settingsFile(), (drive() / "p").string() + std::string("\0/x\n111", 7));
    form.load();
    EXPECT_EQ(form.folder, "");
    writeFile(place.settingsFile(), (drive() / "p\x1b").string() + "\n111");
    form.load();
    EXPECT_EQ(form.folder, "");

    form.enable = true;
    form.overwrite = true;
    form.folderPicked("/");
    EXPECT_EQ(form.folder, "") << "the root of a drive";
    form.folderPicked((drive() / "q").string() + "/");
    ASSERT_TRUE(form.ok());
    EXPECT_EQ(readFile(place.settingsFile()), (drive() / "q").string() + "\n111");
    VendeloSettings s;
    LoadVendeloSettings(place, &s);
    EXPECT_EQ(s.sharedFolder, (drive() / "q" / "WirelessVendelo").string());
}

TEST_F(SettingsTest, FreeSpaceMustExceedTheMinimum) {
    struct Case {
        const char* stated;
        bool passes;
    };
    const Case cases[] = {
        {"183500800", false},
        {"183500801", true},
        {"0", false},
        {"8589934592000", true},  // beyond 32 bits
    };
    const char* before = std::getenv("ULVO_DISK_FREE");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const Case& c : cases) {
        ::setenv("ULVO_DISK_FREE", c.stated, 1);
        EXPECT_EQ(CheckVendeloDiskSpace(place.programDrive), c.passes) << c.stated;
    }
    EXPECT_FALSE(CheckVendeloDiskSpace((root / "absent").string())) << "a folder that is not there";
    if (saved) ::setenv("ULVO_DISK_FREE", saved->c_str(), 1);
    else ::unsetenv("ULVO_DISK_FREE");
}

}  // namespace
}  // namespace wlumora::share
