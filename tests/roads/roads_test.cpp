// Every window program driven along its main road on a real X display, as a user drives
// it: key presses, typing and mouse clicks that reach the program as X input, against the
// lab; then what the lab holds afterwards.
//
// The programs draw their pages at fixed places, so the clicks name places inside a window
// (the middle of the button or box). Message boxes are answered by keyboard alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/roads/road.h"
#include "tests/support/lab_machine.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::Window;
using namespace ulvo::test::places;

class Road : public ulvo::test::RoadTest {
protected:
    // Types into a dialog's fields from the one with the focus on, Tab between them; an
    // empty text passes a control by.
    void typeFields(Window dialog, const std::vector<std::string>& texts) {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) desktop_.key(dialog, "Tab");
            if (!texts[i].empty()) desktop_.type(dialog, texts[i]);
        }
    }

    // NEXT on the last page leads to the confirmation page; its UPLOAD, then the finish
    // page, its FINISH, and the end.
    void uploadAndFinish(const char* pageTitle, Window lastPage, bool cardQuestion = false) {
        const Window confirmation = desktop_.waitWindow("NEXT leads to the confirmation page", pageTitle, {lastPage});
        click(confirmation, wizard::kUpload);
        if (cardQuestion) {
            // A new network name: whether this computer should follow it. No keeps the
            // card as it is, and a note tells where to change it.
            const Window question = desktop_.waitWindow("the upload ends with the card question", kCardQuestion, {}, 30s);
            desktop_.key(question, "n");
            const Window note = desktop_.waitWindow("No on the card question", kCardQuestion, {question});
            desktop_.key(note, "Return");
        }
        const Window finish = desktop_.waitWindow("the upload leads to the finish page", pageTitle, {confirmation}, 30s);
        click(finish, wizard::kFinish);
        EXPECT_EQ(desktop_.waitExit("FINISH ends the wizard"), 0);
    }

    // The modem's state once it is connected, or as it stands after a while.
    std::string modemStateOnceConnected() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string state;
        while ((state = shows("modem show 1", "state")) != "connected" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        return state;
    }

};

TEST_F(Road, OstrelGivesTheAccessPointANewNetworkNameAndChannel) {
    startLab({.windows = "2000"});
    runAudited(OSTREL_PROGRAM);

    const Window idPage = desktop_.waitWindow("Ostrel shows its ID page", kOstrelIdPage);
    desktop_.key(idPage, "Return");
    desktop_.waitWindow("Return on the ID page scans", kScanning, {}, 5s);
    throughTheFirmwareBox();

    const Window modePage = desktop_.waitWindow("the mode page follows the scan", kOstrelPage);
    fill(modePage, ostrel::kNetworkName, "LabNet");
    // The channel list: a click opens it, the key picks the entry, Return takes it.
    click(modePage, ostrel::kChannel);
    desktop_.keyToFocus({"3", "Return"});
    click(modePage, ostrel::kModeNext);
    const Window keyBox = desktop_.waitWindow("NEXT on the mode page asks about the empty key", kKeyBox);
    desktop_.key(keyBox, "Return");

    const Window parameters = desktop_.waitWindow("the phone mode's parameter pages", kOstrelPage, {modePage});
    fillPhoneAccount(parameters, ostrel::kAccount, "lab@isp", "lab-pw", "5550100");
    click(parameters, ostrel::kNext);
    uploadAndFinish(kOstrelPage, parameters, true);

    EXPECT_EQ(shows("ap show 1", "ssid"), "LabNet");
    EXPECT_EQ(shows("ap show 1", "channel"), "3");
    EXPECT_EQ(shows("ap show 1", "mode"), "1") << "the phone mode, as downloaded";
    EXPECT_EQ(shows("modem show 1", "account"), "lab@isp");
    expectOnlyListedFiles();
}

TEST_F(Road, QuenbysPhoneLineAccountIsTheOneTheModemDialsWith) {
    // The provider takes this account alone.
    startLab({.windows = "2000", .set = {"ap.1.ispUser=demo@ulvo-isp", "ap.1.ispPassword=demo-pw"}});
    lab().ctl("modem set 1 step 20");
    runAudited(QUENBY_PROGRAM);

    const Window idPage = desktop_.waitWindow("Quenby shows its ID page", kQuenbyIdPage);
    click(idPage, wizard::kScan);
    throughTheFirmwareBox();

    const Window modePage = desktop_.waitWindow("the mode page follows the scan", kQuenbyPage);
    click(modePage, quenby::kPhoneMode);
    click(modePage, quenby::kModeNext);
    const Window keyBox = desktop_.waitWindow("NEXT on the mode page asks about the empty key", kKeyBox);
    desktop_.key(keyBox, "Return");

    const Window entry = desktop_.waitWindow("the phone-line page", kQuenbyPage, {modePage});
    fillPhoneAccount(entry, quenby::kAccount, "demo@ulvo-isp", "demo-pw", "5550142");
    click(entry, quenby::kNext);
    const Window review = desktop_.waitWindow("NEXT shows the phone-line values to review", kQuenbyPage, {modePage, entry});
    click(review, quenby::kReviewNext);
    uploadAndFinish(kQuenbyPage, review);

    lab().ctl("modem dial 1");
    EXPECT_EQ(modemStateOnceConnected(), "connected") << "the provider refused the account: " << lab().ctl("modem show 1");
    EXPECT_EQ(shows("modem show 1", "user"), "demo@ulvo-isp");
    expectOnlyListedFiles();
}

// Fennick's dialog opens with the card's access point and the factory password; Return
// presses UPGRADE and every box after it is answered by keyboard.
class FennickRoad : public Road {
protected:
    // Waits for the next of Fennick's boxes, all of one title, and answers it.
    Window answer(const std::string& step, const std::string& key, std::chrono::milliseconds timeout = 15s) {
        const Window box = desktop_.waitWindow(step, kFennickBox, shown_, timeout);
        shown_.insert(box);
        desktop_.key(box, key);
        return box;
    }

    // audited: under the file audit.
    void upgrade(bool audited = false) {
        startLab({.windows = "2000"});
        if (audited) {
            runAudited(FENNICK_PROGRAM);
        } else {
            run(FENNICK_PROGRAM);
        }
        const Window dialog = desktop_.waitWindow("Fennick shows its dialog", kFennickDialog);
        shown_.insert(dialog);
        desktop_.key(dialog, "Return");
        answer("UPGRADE finds the access point", "Return", 30s);
    }

    std::set<Window> shown_;
};

TEST_F(FennickRoad, YesToBothQuestionsGivesTheAccessPointTheCarriedFirmware) {
    upgrade(true);
    answer("the versions' question", "y");
    answer("the last question before the write", "y");
    answer("the write ends with success", "Return", 60s);
    EXPECT_EQ(desktop_.waitExit("OK on the success box ends Fennick"), 0);
    EXPECT_EQ(shows("ap show 1", "firmware"), "V3.83");
    expectOnlyListedFiles();
}

TEST_F(FennickRoad, ReturnAloneOnTheQuestionAnswersNo) {
    upgrade();
    answer("the versions' question", "Return");
    EXPECT_EQ(desktop_.waitExit("No ends Fennick"), 0);
    EXPECT_EQ(shows("ap show 1", "firmware"), "V3.80");
    EXPECT_EQ(shows("ap show 1", "firmwareBytes"), "0") << "nothing written";
}

// A second start while the first shows its dialog, under another program's window and then
// minimised, brings that dialog to the front each time and ends. A window manager on the
// display stacks, minimises and gives the keyboard as on a user's desktop.
TEST_F(FennickRoad, ASecondStartBringsTheDialogToTheFrontAndEnds) {
    startLab({.windows = "2000"});
    desktop_.startWindowManager(lab().folder());
    run(FENNICK_PROGRAM);
    const Window dialog = desktop_.waitWindow("Fennick shows its dialog", kFennickDialog);
    // Short of the screen's size, which a failure's list of windows takes for the root window.
    desktop_.startBeside({"xmessage", "-geometry", "1000x740+0+0", "another program"});
    const Window other = desktop_.waitClassWindow("another program's window opens", "^Xmessage$", {dialog});
    desktop_.waitInFront("the other window lies over the dialog", other);

    EXPECT_EQ(desktop_.runToEnd("Fennick started a second time", FENNICK_PROGRAM), 0);
    desktop_.waitInFront("the second start brings the dialog over the other window", dialog);

    desktop_.minimise("the dialog minimised", dialog);
    EXPECT_EQ(desktop_.runToEnd("Fennick started a third time", FENNICK_PROGRAM), 0);
    desktop_.waitInFront("the third start restores the minimised dialog", dialog);
}

// Brissa proposes the access point it finds under its factory name, with the key that name
// carries; a nickname typed over the proposed one and Return register it.
TEST_F(Road, BrissaRegistersTheFactoryNamedAccessPointItFinds) {
    // A card no first run has set up; the access point's factory key is the last five
    // characters of its station ID.
    startLab({.windows = "2000", .freshCard = true});
    ASSERT_EQ(shows("card show", "associatedAp"), "-1");
    runAudited(BRISSA_PROGRAM);
    const Window dialog = desktop_.waitWindow("Brissa shows its dialog", kBrissaDialog);
    desktop_.type(dialog, "Lab");
    desktop_.key(dialog, "Return");
    const Window done = desktop_.waitWindow("OK registers the access point", kBrissaDialog, {dialog}, 30s);
    desktop_.key(done, "Return");
    EXPECT_EQ(desktop_.waitExit("OK on the last box ends Brissa"), 0);
    AccessPointProfile profiles[KAVREL_PROFILE_COUNT] = {};
    ASSERT_EQ(GetAccessPointList(profiles), 0);
    EXPECT_STREQ(profiles[0].configName, "Lab");
    EXPECT_STREQ(profiles[0].keyText, "a0b07");
    EXPECT_EQ(shows("card show", "associatedAp"), "1") << "the card links with the proposed key";
    expectOnlyListedFiles();
}

// The status panel on a display without a tray: the small window that stands in for it
// holds the two icons.
TEST_F(Road, WLumoraStoresAProfileAndDialsAnIspItSaved) {
    startLab({.windows = "2000"});
    lab().ctl("modem set 1 step 20");
    runAudited(WLUMORA_PROGRAM);

    const Window tray = desktop_.waitWindow("WLumora shows its icons", kTrayStandIn, {}, 30s);
    // Without a tray the panel opens at once; closed, its icon brings it back.
    Window panel = desktop_.waitClassWindow("the panel opens", kPanelClass, {tray}, 30s);
    click(panel, wlumora::kPanelClose);
    desktop_.waitGone("the panel's close button", panel);
    desktop_.doubleClick(tray, wlumora::kMainIcon.x, wlumora::kMainIcon.y);
    panel = desktop_.waitClassWindow("a double click on the icon shows the panel", kPanelClass, {tray});

    click(panel, wlumora::kToolBoxButton);
    const Window toolBox = desktop_.waitClassWindow("the Tool Box opens", kPanelClass, {tray, panel});
    click(toolBox, wlumora::kToolBoxNew);
    const Window profile = desktop_.waitWindow("NEW opens the profile dialog", kProfileDialog);
    typeFields(profile, {"Office", "OfficeNet"});
    click(profile, wlumora::kProfileSave);
    desktop_.waitGone("SAVE closes the profile dialog", profile);
    AccessPointProfile profiles[KAVREL_PROFILE_COUNT] = {};
    ASSERT_EQ(GetAccessPointList(profiles), 0);
    std::map<std::string, std::string> stored;
    for (const AccessPointProfile& p : profiles) stored[p.configName] = p.desiredSsid;
    EXPECT_EQ(stored["Office"], "OfficeNet") << "the registry's profiles";

    // The modem icon comes once the first refresh, which runs beside the window, has found
    // the access point's modem; the stand-in grows to hold it.
    desktop_.waitWidth("the modem icon shows", tray, wlumora::kModemIcon.x + 20);
    const std::set<Window> open{tray, panel, toolBox};
    const auto menu = [&](Spot icon, const std::string& step, const std::vector<std::string>& keys) {
        desktop_.click(tray, icon.x, icon.y, 3);
        desktop_.waitClassWindow(step, kPanelClass, open, 5s);
        desktop_.keyToFocus(keys);
    };
    menu(wlumora::kModemIcon, "a right click on the modem icon opens its menu", {"Down", "Return"});
    const Window newIsp = desktop_.waitWindow("the menu's first entry opens the ISP dialog", kNewIspDialog);
    // The name, the user, the password, "Save Password" left as it is, the first number.
    typeFields(newIsp, {"LabISP", "lab@isp", "lab-pw", "", "5550199"});
    click(newIsp, wlumora::kIspSave);
    desktop_.waitGone("SAVE closes the ISP dialog", newIsp);

    menu(wlumora::kModemIcon, "the modem menu again", {"Down", "Return"});
    const Window isp = desktop_.waitWindow("the saved entry opens under its name", "^LabISP");
    click(isp, wlumora::kIspConnect);
    desktop_.waitGone("CONNECT closes the ISP dialog", isp);
    EXPECT_EQ(modemStateOnceConnected(), "connected") << lab().ctl("modem show 1");
    EXPECT_EQ(shows("modem show 1", "user"), "lab@isp");
    EXPECT_EQ(shows("modem show 1", "phone1"), "5550199");

    menu(wlumora::kMainIcon, "a right click on the main icon opens its menu", {"Up", "Return"});
    EXPECT_EQ(desktop_.waitExit("Exit, the menu's last item, ends WLumora"), 0);
    expectOnlyListedFiles();
}

// The ISP list window lights a button under the pointer; the dialog its Add opens takes its
// own clicks (SAVE stores the entry), and the modem icon's menu opens afterwards.
TEST_F(Road, WLumorasIspListAddsAnEntryThatSaveStores) {
    startLab({.windows = "2000"});
    run(WLUMORA_PROGRAM);
    const Window tray = desktop_.waitWindow("WLumora shows its icons", kTrayStandIn, {}, 30s);
    const Window panel = desktop_.waitClassWindow("the panel opens", kPanelClass, {tray}, 30s);
    desktop_.waitWidth("the modem icon shows", tray, wlumora::kModemIcon.x + 20);
    click(panel, wlumora::kIspListButton);
    const Window list = desktop_.waitClassWindow("the ISP list button opens the list", kPanelClass, {tray, panel});

    click(list, wlumora::kIspAdd);
    const Window newIsp = desktop_.waitWindow("Add opens the ISP dialog", kNewIspDialog);
    typeFields(newIsp, {"HomeISP", "home@isp", "", "", "5550123"});
    click(newIsp, wlumora::kIspSave);
    desktop_.waitGone("SAVE closes the ISP dialog", newIsp);
    const std::filesystem::path file = lab().folder() / "user" / "XDG_DATA_HOME" / "ulvo" / "spInfo";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The format, one entry, and its fields, each ended by 0x00: no password saved, no second
    // number.
    std::string expected;
    for (const char* field : {"5", "1", "HomeISP", "home@isp", "", "5550123", ""}) expected += std::string(field) + '\0';
    EXPECT_EQ(bytes, expected);

    desktop_.click(tray, wlumora::kModemIcon.x, wlumora::kModemIcon.y, 3);
    desktop_.waitClassWindow("a right click on the modem icon opens its menu", kPanelClass, {tray, panel, list}, 5s);
    desktop_.keyToFocus({"Escape"});
}

// A profile dialog opened from the wireless menu, once it ends, brings the panel and its Tool
// Box back over other programs' windows. The window manager raises a window's dialogs with it
// when they share its layer, so the Tool Box gets a layer of its own (above the panel's, which
// stays on top): each of the two must raise itself. Each layer holds another program's window
// over its part; the tray's stand-in lies apart.
TEST_F(Road, WLumoraRaisesThePanelAndToolBoxOverOtherWindowsWhenAMenuProfileDialogEnds) {
    startLab({.windows = "2000"});
    AccessPointProfile office{};
    std::strcpy(office.configName, "Office");
    std::strcpy(office.desiredSsid, "OfficeNet");
    ASSERT_EQ(AddAccessPointList(&office, 1), 0);
    desktop_.startWindowManager(lab().folder());
    run(WLUMORA_PROGRAM);
    const Window tray = desktop_.waitWindow("WLumora shows its icons", kTrayStandIn, {}, 30s);
    const Window panel = desktop_.waitClassWindow("the panel opens", kPanelClass, {tray}, 30s);
    click(panel, wlumora::kToolBoxButton);
    const Window toolBox = desktop_.waitClassWindow("the Tool Box opens", kPanelClass, {tray, panel});
    desktop_.setLayer(toolBox, "Dock");

    const Window overPanel = desktop_.startOver("another program's window over the panel", panel);
    desktop_.setLayer(overPanel, "OnTop");
    desktop_.waitAbove("the other window lies over the panel", overPanel, panel);
    const Window overToolBox = desktop_.startOver("another program's window over the Tool Box", toolBox);
    desktop_.setLayer(overToolBox, "Dock");
    desktop_.waitAbove("the other window lies over the Tool Box", overToolBox, toolBox);

    // The menu's first item is the first stored profile.
    desktop_.click(tray, wlumora::kMainIcon.x, wlumora::kMainIcon.y, 3);
    desktop_.waitClassWindow("a right click on the main icon opens its menu", kPanelClass, {tray, panel, toolBox}, 5s);
    desktop_.keyToFocus({"Down", "Return"});
    const Window profile = desktop_.waitWindow("the menu's profile item opens the profile dialog", kProfileDialog);
    desktop_.key(profile, "Escape");
    desktop_.waitGone("Escape ends the profile dialog", profile);

    desktop_.waitAbove("the ended dialog brings the panel back", panel, overPanel);
    desktop_.waitAbove("the ended dialog brings the Tool Box back", toolBox, overToolBox);
}

}  // namespace
