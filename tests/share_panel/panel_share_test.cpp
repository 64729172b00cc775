// The shared folder as the panel core drives it: started with the panel, turned off from
// the settings command, shut down by the station-list refresh on low space, closed once at
// the panel's end.
#include <thread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "panel/share/vendelo_parts.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/share/share_fixture.h"
#include "ui/message_recorder.h"
#include "tests/share/await_start.h"

namespace wlumora::share {
namespace {

// Answers each of the feature's dialogs without asking anyone: sends are confirmed, Save As is
// cancelled, folder notices and folder opens do nothing, and setup writes the settings file from
// flags, so a test steers the feature by changing flags before it sends the setup command.
class SettingsOnly : public VendeloDialogs {
public:
    bool confirmSend(const SendConfirmation&) override { return true; }
    void folderNotice(int, const std::string&) override {}
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path&, const std::string&,
                                                const std::string&) override {
        return std::nullopt;
    }
    bool setup(const VendeloPlace& place) override {
        // The settings file holds the program drive on its first line and the three flag
        // characters on its second, in the order sharing, confirmation, overwrite
        // (share_parts_test checks "100" and "010" against that order).
        writeFile(place.settingsFile(), place.programDrive + "\n" + flags);
        return true;
    }
    void openFolder(const std::filesystem::path&) override {}
    // All three flags start on, so the panel's start finds sharing enabled; the first test changes
    // only the first character to turn sharing off.
    std::string flags = "111";
};

class PanelShareTest : public paneltest::PanelLabTest {
protected:
    // The free-space variable is set before the lab and the panel start, so the start's disk check
    // sees plenty of room; TearDown clears it only after the lab has stopped.
    void SetUp() override {
        ::setenv("ULVO_DISK_FREE", "1000000000000", 1);
        PanelLabTest::SetUp();
        panel = std::make_unique<Panel>(strings, desktop);
        // The parts get the panel's state and a callback that asks the panel for a station-list
        // refresh; they are handed to the panel before create so that the start's library work can
        // start the component.
        parts = std::make_unique<VendeloParts>(panel->state(), [this] { panel->refreshStationList(); }, messages,
                                               dialogs);
        panel->setShareParts(parts.get());
        panel->create();
        // The order matters: the library work starts the component, the component start is awaited
        // while its messages are drained into the state, and only then is the first refresh
        // awaited, so each test begins with sharing running.
        panel->awaitLibraries();  // the start's library work, which starts the component
        awaitComponentStart(parts->core(), [this] { parts->takeMessages(); });
        panel->awaitRefresh();
    }
    void TearDown() override {
        if (panel) panel->destroy();
        // The parts, built on the panel's state, are released before the panel that holds that
        // state.
        parts.reset();
        panel.reset();
        PanelLabTest::TearDown();
        ::unsetenv("ULVO_DISK_FREE");
    }

    // Counts the lab's p2p log lines that name slot with a space on both sides, so asking for slot
    // 3 does not count a "slot=37" line.
    int slotCalls(int slot) {
        std::istringstream in(lab().ctl("p2p log"));
        int n = 0;
        // The comparison adds 1 for a matching line and 0 otherwise.
        for (std::string line; std::getline(in, line);) n += line.find(" slot=" + std::to_string(slot) + " ") != std::string::npos;
        return n;
    }

    ulvo::ui::StringTable emptyTable;
    ulvo::ui::Messages messages{emptyTable};
    ulvo::ui::MessageRecorder boxes{messages};
    SettingsOnly dialogs;
    std::unique_ptr<VendeloParts> parts;
};

TEST_F(PanelShareTest, StartsWithThePanelAndClosesOnceAfterTurningOff) {
    EXPECT_TRUE(state().sharingEnabled);
    EXPECT_TRUE(state().componentReady);
    EXPECT_TRUE(parts->acceptsDrops());
    EXPECT_TRUE(std::filesystem::is_directory(state().sharedFolder));
    EXPECT_TRUE(boxes.shown.empty());

    // "011" turns the first flag, sharing, off and keeps confirmation and overwrite on; the setup
    // command then applies the file that dialogs.setup writes.
    dialogs.flags = "011";
    panel->command(kCmdVendeloSetup);
    EXPECT_FALSE(state().sharingEnabled);
    EXPECT_FALSE(parts->acceptsDrops());
    panel->destroy();
    // The closes and the end run on the core's worker, after the panel has gone on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 s until the first slot-8 line appears; on timeout the loop
    // just ends and the checks below fail with a count of 0.
    while (slotCalls(8) == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(slotCalls(37), 1) << "the application directory is closed once";
    EXPECT_EQ(slotCalls(8), 1) << "the component ends with the panel";
}

TEST_F(PanelShareTest, LowSpaceAtAStationRefreshTurnsTheFeatureOff) {
    ASSERT_TRUE(state().sharingEnabled);
    // The lab reports one more station, so the refresh sees at least the two stations that are
    // asserted below.
    lab().ctl("ap stations 1 ULVOPC OFFICE");
    ::setenv("ULVO_DISK_FREE", "183500800", 1);
    panel->refreshStationList();
    panel->awaitRefresh();
    ASSERT_GE(state().stationCount, 2);
    EXPECT_FALSE(state().sharingEnabled);
    EXPECT_FALSE(parts->acceptsDrops());
    ASSERT_FALSE(desktop.messages.empty());
    // The low-space shutdown leaves the message with this id as the panel's latest desktop
    // message.
    EXPECT_EQ(desktop.messages.back().first, 61283);
}

}  // namespace
}  // namespace wlumora::share
