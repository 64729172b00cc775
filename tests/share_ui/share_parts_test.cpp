// The shared folder bound to the panel state: the panel's hover code picks the target, the
// panel window sees what the feature changed, the settings dialog's OK applies the file,
// and the double click opens the shared folder only from this computer's label.
#include <gtest/gtest.h>

#include <cstdlib>

#include "panel/share/vendelo_parts.h"
#include "tests/share/share_fixture.h"
#include "ui/message_recorder.h"
#include "tests/share/await_start.h"

namespace wlumora::share {
namespace {

// Records what the feature asks of the user: each confirmation's recipient and each folder it
// opens; sends are always confirmed and Save As is always cancelled.
class RecordingDialogs : public VendeloDialogs {
public:
    bool confirmSend(const SendConfirmation& c) override {
        confirmed.push_back(c.recipient);
        return true;
    }
    void folderNotice(int, const std::string&) override {}
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path&, const std::string&,
                                                const std::string&) override {
        return std::nullopt;
    }
    bool setup(const VendeloPlace& place) override {
        // Writes the drive line and setupWrites only when setupWrites is set, and returns true
        // only in that case, so an empty value leaves the file and the state as they were.
        if (!setupWrites.empty()) writeFile(place.settingsFile(), place.programDrive + "\n" + setupWrites);
        return !setupWrites.empty();
    }
    void openFolder(const std::filesystem::path& folder) override { opened.push_back(folder); }

    std::vector<std::string> confirmed;
    std::vector<std::filesystem::path> opened;
    std::string setupWrites;  // "": CANCEL
};

// One panel's side of the feature: its own state, which lists only itself as station 0, a program
// folder at base/name/prog, a drive at base/name, and a refresh callback that only counts how
// often it is called.
struct PanelSide {
    PanelSide(const std::string& name, const std::filesystem::path& base) {
        state.ownName = name;
        state.stationNames[0] = name;
        state.stationCount = 1;
        std::filesystem::create_directories(base / name / "prog");
        parts = std::make_unique<VendeloParts>(state, [this] { ++refreshes; }, messages, dialogs,
                                               VendeloPlace{base / name / "prog", (base / name).string()});
    }
    PanelState state;
    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder boxes{messages};
    RecordingDialogs dialogs;
    int refreshes = 0;
    std::unique_ptr<VendeloParts> parts;
};

class SharePartsTest : public ShareLabTest {
protected:
    // The free-space variable is set before the lab starts and is cleared after it stops, as in
    // the panel tests.
    void SetUp() override {
        ::setenv("ULVO_DISK_FREE", "1000000000000", 1);
        ShareLabTest::SetUp();
    }
    void TearDown() override {
        ShareLabTest::TearDown();
        ::unsetenv("ULVO_DISK_FREE");
    }
};

TEST_F(SharePartsTest, PanelStateFollowsTheFeature) {
    PanelSide a("ALPHA", folder), b("BETA", folder);
    a.parts->startVendelo();
    b.parts->startVendelo();
    // Both components must have started before the state is checked; each wait drains that side's
    // messages so the state takes up what the start reported.
    for (PanelSide* side : {&a, &b}) awaitComponentStart(side->parts->core(), [side] { side->parts->takeMessages(); });
    EXPECT_TRUE(a.state.sharingEnabled);
    EXPECT_TRUE(a.state.componentReady);
    // No settings file was written for these sides, yet the state shows sharing, confirmation and
    // overwrite all on.
    EXPECT_TRUE(a.state.confirmBeforeSend);
    EXPECT_TRUE(a.state.overwriteSameName);
    // The shared folder is WirelessVendelo under the side's drive, here folder/ALPHA.
    EXPECT_EQ(a.state.sharedFolder, (folder / "ALPHA" / "WirelessVendelo").string());
    EXPECT_TRUE(a.parts->acceptsDrops());

    // BETA is added as station 1 by hand, so the discovery walk has a peer to find.
    a.state.stationNames[1] = "BETA";
    a.state.stationCount = 2;
    a.parts->discoverPeers();
    // The walk runs aside; what it found reaches the state with the messages.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         a.parts->core().discoveryRunning() && std::chrono::steady_clock::now() < end;) {
        // Each turn blocks for up to 5 ms for a message of the component, then moves whatever
        // arrived into the state; the loop ends when the walk stops or after 30 s.
        a.parts->core().window().waitMessage(std::chrono::milliseconds(5));
        a.parts->takeMessages();
    }
    EXPECT_FALSE(a.state.peerPath[1].empty()) << "the panel window paints peers from the state";

    const std::filesystem::path item = folder / "note.txt";
    const std::filesystem::path second = folder / "memo.txt";
    writeFile(item, "n");
    writeFile(second, "m");
    // Hover code 31 marks station 1's label, as the send target of 1 below shows.
    a.state.hoverCode = 31;
    a.parts->dropFiles({item, second});
    // A drop of two files asks for one confirmation, which names the recipient.
    EXPECT_EQ(a.dialogs.confirmed, std::vector<std::string>{"BETA"});
    EXPECT_TRUE(a.state.sendInProgress);
    EXPECT_EQ(a.state.sendTarget, 1);
    EXPECT_FALSE(a.state.sendToAll) << "the centre label stays as it is";
    EXPECT_EQ(a.state.sendCurrent, 0);
    bool secondInTransfer = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until ALPHA's send has ended and the second file exists at BETA; both sides' messages
    // are taken, since BETA's receive also reaches its state through its own messages.
    while ((a.state.sendInProgress || !std::filesystem::exists(b.state.sharedFolder + "/memo.txt")) &&
           std::chrono::steady_clock::now() < end) {
        a.parts->core().window().waitMessage(std::chrono::milliseconds(5));
        a.parts->takeMessages();
        b.parts->takeMessages();
        // The flag stays set once the state has been seen sending the file at queue index 1, even
        // though the send ends before the loop does.
        secondInTransfer = secondInTransfer || (a.state.sendInProgress && a.state.sendCurrent == 1);
    }
    EXPECT_TRUE(secondInTransfer) << "the state follows the queue to its second file";
    EXPECT_FALSE(a.state.sendInProgress);
    EXPECT_EQ(a.state.sendTarget, -1);
    EXPECT_EQ(readFile(b.state.sharedFolder + "/note.txt"), "n");
    EXPECT_EQ(readFile(b.state.sharedFolder + "/memo.txt"), "m");
    // The refresh callback ran at least once while the send was under way.
    EXPECT_GE(a.refreshes, 1);

    // A drop on the centre label sends to every peer: the panel marks the centre label.
    a.state.hoverCode = 29;
    // Hover code 29 is the centre label; BETA is the only peer, and the target still reads station
    // 1 while the send to all is under way.
    a.parts->dropFiles({item});
    EXPECT_TRUE(a.state.sendToAll);
    EXPECT_EQ(a.state.sendTarget, 1);
    for (const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         a.state.sendInProgress && std::chrono::steady_clock::now() < again;) {
        a.parts->core().window().waitMessage(std::chrono::milliseconds(5));
        a.parts->takeMessages();
        b.parts->takeMessages();
    }
    EXPECT_FALSE(a.state.sendInProgress);
    EXPECT_FALSE(a.state.sendToAll);

    // The settings dialog's OK gives the state each flag of the file, the last one turning
    // the feature off; CANCEL changes nothing.
    a.parts->vendeloSetup();
    // setupWrites is still empty, so setup returns false and the state keeps sharing on.
    EXPECT_TRUE(a.state.sharingEnabled);
    const struct {
        const char* flags;
        bool sharing, confirm, overwrite;
    } setups[] = {{"100", true, false, false}, {"010", false, true, false}};
    for (const auto& s : setups) {
        a.dialogs.setupWrites = s.flags;
        a.parts->vendeloSetup();
        EXPECT_EQ(a.state.sharingEnabled, s.sharing) << s.flags;
        EXPECT_EQ(a.state.confirmBeforeSend, s.confirm) << s.flags;
        EXPECT_EQ(a.state.overwriteSameName, s.overwrite) << s.flags;
    }
    // With sharing off, drops are refused and the peer that was found is cleared from the state.
    EXPECT_FALSE(a.parts->acceptsDrops());
    EXPECT_TRUE(a.state.peerPath[1].empty());

    // Low space while sharing, as the panel's station-list refresh asks for it.
    ::setenv("ULVO_DISK_FREE", "100", 1);
    // A free-space value of 100 fails the check; disableForLowSpace is called directly, in the
    // order the panel's refresh would call it.
    EXPECT_FALSE(b.parts->checkDiskSpace());
    b.parts->disableForLowSpace();
    EXPECT_FALSE(b.state.sharingEnabled);
    EXPECT_FALSE(b.parts->acceptsDrops());
}

TEST_F(SharePartsTest, DoubleClickOnThisComputerOpensTheSharedFolder) {
    PanelSide a("ALPHA", folder);
    struct Case {
        int code, stationCount, scrollOffset;
        bool opens;
    };
    // Each case gives the hover code, the station count, the scroll offset, and whether the double
    // click opens the folder; code 30 opens in every case but the one with 9 stations scrolled by
    // 1.
    const Case cases[] = {
        {30, 1, 0, true}, {30, 8, 3, true}, {30, 9, 0, true}, {30, 9, 1, false}, {31, 2, 0, false}, {29, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The list of opened folders is cleared for each case, so its size counts only this double
        // click.
        a.dialogs.opened.clear();
        a.state.stationCount = c.stationCount;
        a.state.scrollOffset = c.scrollOffset;
        a.parts->doubleClicked(c.code);
        EXPECT_EQ(a.dialogs.opened.size(), c.opens ? 1u : 0u) << c.code << " " << c.stationCount << " " << c.scrollOffset;
    }
}

}  // namespace
}  // namespace wlumora::share
