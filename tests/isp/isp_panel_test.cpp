// The ISP list as the panel uses it: the modem menu's items from the list file, the dialog
// that a menu item opens through the list holder, and a CONNECT through the access point
// the panel found.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "panel/isp/isp_dialog_view.h"
#include "panel/isp/isp_windows.h"
#include "tests/isp/isp_fixture.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/pellin/pellin_support.h"
#include "platform/clock.h"
#include "src/pellin/pellin.h"
#include "ui/clock_timer.h"
#include "ui/dialog_support.h"

namespace {

using namespace isptest;

class IspPanelTest : public IspTestOf<paneltest::PanelLabTest> {
protected:
    void SetUp() override {
        IspTestOf::SetUp();
        createPanel();
        windows = std::make_unique<IspWindows>(state(), strings, messages, IspHooks{}, folder);
        core().setIspParts(windows.get());
        ASSERT_TRUE(tickUntil([&] { return state().modemPresent && state().apFound; }));
    }
    void TearDown() override {
        core().destroy();
        windows.reset();
        IspTestOf::TearDown();
    }

    // Answers the dialog that the next modal run shows.
    static void whenDialogShows(std::function<void(QWidget&)> body) {
        QTimer::singleShot(0, [body] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            body(*dialog);
        });
    }
    static QLineEdit* edit(QWidget& dialog, int id) {
        return dialog.findChild<QLineEdit*>(ulvo::ui::controlName(id));
    }
    static void press(QWidget& dialog, int id) { dialog.findChild<QPushButton*>(ulvo::ui::controlName(id))->click(); }

    // The panel itself (the fixture's own `panel` is the state the list tests use).
    wlumora::Panel& core() { return *paneltest::PanelLabTest::panel; }

    std::unique_ptr<IspWindows> windows;
};

TEST_F(IspPanelTest, TheModemMenuOffersTheStoredEntriesAndTheFirstFreeOne) {
    writeEntries(2);
    std::vector<std::pair<std::string, bool>> items;
    for (const wlumora::MenuItem& item : core().modemMenu()) {
        if (item.command >= wlumora::kCmdIspBase && item.command < wlumora::kCmdIspBase + 4) {
            items.push_back({item.text, item.enabled});
        }
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{
                         {"1. isp0", true}, {"2. isp1", true}, {"3. ", true}, {"4. ", false}}));
    EXPECT_EQ(state().ispList, nullptr) << "the menu's holder is gone with the menu";

    whenDialogShows([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "New Connection");
        edit(dialog, control::kName)->setText("third");
        edit(dialog, control::kPhone1)->setText("333");
        press(dialog, control::kSave);
    });
    EXPECT_EQ(core().openIspFromMenu(wlumora::kCmdIspBase + 2), 1);
    EXPECT_FALSE(state().ispDialogOpen);
    EXPECT_EQ(parseIspFile(readBytes(listFile())).count, 3);
    EXPECT_EQ(core().modemMenu()[2].text, "3. third");
}

TEST_F(IspPanelTest, ConnectFromTheMenuDialsAndTheMenuChecksTheEntryInUse) {
    writeEntries(2, "pw");
    whenDialogShows([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "isp1");
        press(dialog, control::kConnect);
    });
    EXPECT_EQ(core().openIspFromMenu(wlumora::kCmdIspBase + 1), 1);
    EXPECT_EQ(state().currentIsp, 1);
    EXPECT_EQ(state().connectedIspName, "isp1");
    EXPECT_TRUE(core().modemMenu()[1].checked);

    // 07 | 01 len=0a 04 "5551" 04 "7771" | 02 len=0d 05 "user1" 02 "pw" 01 00 00 00
    const std::string dialled = "07" "010a" "0435353531" "0437373731" "020d" "057573657231" "027077" "01000000";
    std::vector<std::string> got;
    for (int i = 0; i < 400 && got.empty(); ++i) {
        for (const pellintest::Fields& f : pellintest::mgmtLog(lab())) {
            if (f.count("hex") && f.at("hex") == dialled) got.push_back(f.at("hex"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, std::vector<std::string>{dialled});
}

// CONNECT waits for the access point search in rounds of 100 ms; a search that fails is told
// once, and no round follows it.
TEST_F(IspPanelTest, AConnectWhoseSearchFailsIsToldOnceAndAsksNoMore) {
    writeEntries(1);
    static char key[8] = "nostat";  // the search reads it until it ends
    int32_t error = 0;
    ASSERT_EQ(SearchAccessPointThread(key, &error), 1);
    std::unique_ptr<wlumora::IspListLink> holder = windows->makeListHolder();
    holder->load();
    holder->setSelectedRegion(kRegionFirstRow);
    const auto round = [] {
        ulvo::plat::moveClock(std::chrono::milliseconds(IspDialog::kSearchPollMs));
        ulvo::ui::ClockTimer::fireDue();
        QApplication::processEvents();
    };
    size_t boxesAfterRounds = 0;
    whenDialogShows([&](QWidget& dialog) {
        press(dialog, control::kConnect);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (boxes.shown.empty() && std::chrono::steady_clock::now() < end) {
            round();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < 10; ++i) round();
        boxesAfterRounds = boxes.shown.size();
        press(dialog, control::kCancel);
    });
    EXPECT_EQ(holder->runDialog(false, 0), kResultCancel);
    EXPECT_EQ(boxesAfterRounds, 1u);
    EXPECT_EQ(boxes.textNumbers(), std::vector<int>{61902});
}

// A CONNECT while a refresh runs that takes the access point's refusal of the dial before:
// the refresh releases the old entry, and the entry the CONNECT put in use stays in use.
TEST_F(IspPanelTest, ConnectDuringARefreshKeepsTheEntryInUseOnceTheRefreshIsApplied) {
    writeEntries(2, "pw");
    state().currentIsp = 0;
    state().connectedIspName = "isp0";
    ASSERT_TRUE(ulvo::test::awaitUdpListening(lab().syslogPort()));
    lab().ctl({"syslog", "send", "1", "<30>1f 208 no dial tone"});
    ModemLogStatus record{};
    for (int i = 0; i < 400 && record.eventCode != 208; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ModemLoggingStatus(&record);
    }
    ASSERT_EQ(record.eventCode, 208) << "the logger has the refusal";
    // The access point takes no dial, so the refusal stays the logger's news.
    lab().ctl("mgmt fault 1 silence");

    state().tickCounter = 0;
    ulvo::plat::moveClock(std::chrono::seconds(1));
    core().pollTick();
    ASSERT_TRUE(core().refreshing());
    paneltest::LabHold hold(lab());
    hold.hold();
    whenDialogShows([](QWidget& dialog) { press(dialog, control::kConnect); });
    EXPECT_EQ(core().openIspFromMenu(wlumora::kCmdIspBase + 1), 1);
    EXPECT_TRUE(hold.answeredWhileHeld()) << "the CONNECT came during the refresh";
    EXPECT_EQ(state().currentIsp, 1);
    hold.release();
    core().awaitRefresh();
    EXPECT_EQ(state().lastModemEvent, 208) << "the refresh took the refusal";
    EXPECT_EQ(state().currentIsp, 1);
    EXPECT_EQ(state().connectedIspName, "isp1");
    EXPECT_TRUE(core().modemMenu()[1].checked);
}

}  // namespace
