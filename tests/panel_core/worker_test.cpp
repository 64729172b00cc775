// The window's thread while a refresh's worker holds the libraries. The lab is held still in
// the middle of the link test, so that the worker stays inside its library call with the
// card; the poll, the tray's menus and the address timer must answer at once all the same,
// and what needs the libraries comes once the refresh is applied. The shared folder's own
// station-list refresh runs on the worker too.
#include <optional>

#include "tests/panel_core/panel_fixture.h"

namespace {

using namespace paneltest;
using wlumora::MenuItem;
using wlumora::TrayEvent;

// The rows as drawn: a greyed row says so.
std::vector<std::string> shownTexts(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) out.push_back(item.separator() ? "-" : item.text + (item.enabled ? "" : " (grey)"));
    return out;
}

class WorkerTest : public PanelLabTest {
protected:
    void TearDown() override {
        release();
        PanelLabTest::TearDown();
    }

    void hold() { hold_.emplace(lab()).hold(); }
    void release() {
        if (hold_) hold_->release();
    }
    bool answeredWhileHeld() const { return !hold_ || hold_->answeredWhileHeld(); }

    std::vector<std::string> stations() {
        return {state().stationNames.begin(), state().stationNames.begin() + state().stationCount};
    }

private:
    std::optional<LabHold> hold_;
};

TEST_F(WorkerTest, ThePollTheMenusAndTheAddressTimerAnswerWhileTheLinkTestHoldsTheWorker) {
    lab().ctl("linktest fill 3 PC");
    lab().ctl("world set card.peerToPeer 1");
    createPanel();
    ASSERT_EQ(state().wirelessState, WirelessState::kPeerToPeer);
    ASSERT_EQ(state().stationCount, 4);
    std::vector<MenuItem> shown;
    panel->setMenuRunner([&](TrayIconId, const std::vector<MenuItem>& items) {
        shown = items;
        return 0;
    });
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kRightButtonUp);
    const std::vector<std::string> wirelessBefore = shownTexts(shown);
    ASSERT_EQ(wirelessBefore.size(), 13u) << "eight profiles, the separator and four commands";
    const std::vector<std::string> modemBefore = shownTexts(panel->modemMenu());

    lab().ctl("linktest fill 5 PC");
    state().panelShown = true;
    state().collapsed = false;
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    hold();

    ulvo::plat::moveClock(1s);
    panel->pollTick();
    EXPECT_TRUE(answeredWhileHeld()) << "the poll tick";
    shown.clear();
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kRightButtonUp);
    EXPECT_TRUE(answeredWhileHeld()) << "the wireless menu";
    EXPECT_EQ(shownTexts(shown), wirelessBefore) << "the profiles and rights as last read";
    panel->trayMessage(TrayIconId::kModem, TrayEvent::kRightButtonUp);
    EXPECT_TRUE(answeredWhileHeld()) << "the modem menu";
    EXPECT_EQ(shownTexts(shown), modemBefore);
    state().ownAddressText = "held";
    panel->addressTick();
    EXPECT_TRUE(answeredWhileHeld()) << "the address timer";
    EXPECT_EQ(state().ownAddressText, "held") << "the adapters are read through the card the worker holds";
    EXPECT_EQ(stations().size(), 4u) << "the link test has not ended";

    release();
    panel->awaitRefresh();
    EXPECT_EQ(stations().size(), 6u);
    EXPECT_NE(state().ownAddressText, "held") << "the address timer's tick, once the refresh is applied";
}

// Each press waits for the refresh and none for the presses behind it: they come in order.
TEST_F(WorkerTest, PressesDuringARefreshComeAfterItInTheirOrder) {
    createPanel();
    ASSERT_TRUE(state().modemPresent);
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    panel->connectButton();
    panel->disconnectButton();
    EXPECT_FALSE(state().connectRequested) << "not before the refresh";
    panel->awaitRefresh();
    EXPECT_FALSE(state().connectRequested) << "the disconnect came last";
    EXPECT_FALSE(state().modemBusy);
    EXPECT_EQ(state().tickCounter, 50);
}

// The shared folder's queue reset asks the panel for the station list alone.
TEST_F(WorkerTest, TheStationListAloneIsScannedOnTheWorker) {
    createPanel();
    const std::vector<std::string> before = stations();
    lab().ctl("ap stations 1 ULVOPC beta");
    panel->refreshStationList();
    ASSERT_TRUE(panel->refreshing()) << "the scan runs beside the window";
    EXPECT_EQ(stations(), before);
    panel->refreshStationList();  // asked again meanwhile: once the first is applied
    panel->awaitRefresh();
    EXPECT_FALSE(panel->refreshing());
    EXPECT_EQ(stations(), (std::vector<std::string>{"ULVOPC", "beta"}));
}

}  // namespace
