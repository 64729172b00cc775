// Return pressed on every page and dialog of both wizards and Fennick, on a real X display,
// as a user presses it: it presses the button the window draws as its default, and on a
// page that draws none it does nothing at all. A click on a page button leaves the focus in
// the box it was in, so Return after it still presses the default drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/iphelper.h"
#include "src/kavrel/kavrel.h"
#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/roads/road.h"
#include "tests/support/lab_machine.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::Window;
using namespace ulvo::test::places;

class EnterRoad : public ulvo::test::RoadTest {
protected:
    // Return on a box or dialog closes it by the button it draws as default.
    void returnCloses(const std::string& step, Window window) {
        desktop_.key(window, "Return");
        desktop_.waitGone(step, window);
    }
    // Return on a page that draws no default button: nothing comes, nothing goes.
    void returnDoesNothing(const std::string& step, Window page) {
        desktop_.key(page, "Return");
        desktop_.waitQuiet(step);
    }

    // On the ID page, CANCEL clicked and its question answered Cancel (Escape); Return then
    // presses SCAN, the default the page draws, and the scan runs.
    void cancelThenReturnScans(Window idPage) {
        click(idPage, wizard::kCancel);
        const Window question = desktop_.waitWindow("CANCEL asks whether to quit", kExitQuestion);
        desktop_.key(question, "Escape");
        desktop_.waitGone("Escape answers Cancel", question);
        desktop_.key(idPage, "Return");
        desktop_.waitWindow("Return after the question scans", kScanning, {}, 5s);
    }

    void versionBox(Window modePage, Spot button) {
        click(modePage, button);
        const Window box = desktop_.waitWindow("the version button opens the version box", kVersionBox);
        returnCloses("Return closes the version box", box);
    }

    void keyBox() {
        const Window box = desktop_.waitWindow("NEXT on the mode page tells about the empty key", kKeyBox);
        returnCloses("Return on the key box", box);
    }

};

TEST_F(EnterRoad, OnEveryPageOfOstrelReturnPressesTheDefaultDrawnOrNothing) {
    startLab({.windows = "2000"});
    // The card's selected profile, which the card question's Yes brings into line; it holds
    // the access point's factory key, the last five characters of its ID.
    AccessPointProfile office{};
    std::strcpy(office.configName, "Office");
    std::strcpy(office.desiredSsid, "3a0b07");
    std::strcpy(office.keyText, "a0b07");
    ASSERT_EQ(AddAccessPointList(&office, 1), 0);
    ASSERT_EQ(SelAccessPointList(1), 0);
    run(OSTREL_PROGRAM);
    const Window idPage = desktop_.waitWindow("Ostrel shows its ID page", kOstrelIdPage);
    cancelThenReturnScans(idPage);
    throughTheFirmwareBox();

    const Window modePage = desktop_.waitWindow("the mode page follows the scan", kOstrelPage);
    fill(modePage, ostrel::kNetworkName, "LabNet");
    returnDoesNothing("Return in the network name box", modePage);
    versionBox(modePage, ostrel::kVersion);
    click(modePage, ostrel::kModeNext);
    keyBox();

    const Window parameters = desktop_.waitWindow("the phone mode's parameter pages", kOstrelPage, {modePage});
    fillPhoneAccount(parameters, ostrel::kAccount, "lab@isp", "lab-pw", "5550100");
    returnDoesNothing("Return in the hang-up box", parameters);

    // The save dialog: Return saves under the typed name; for a name that exists it asks
    // first, and Return there answers No, the question's default.
    const std::filesystem::path saved = lab().folder() / "Program Files" / "Ulvo" / "enter.cfg";
    click(parameters, ostrel::kSave);
    Window save = desktop_.waitWindow("SAVE CONFIG opens the save dialog", kSaveDialog);
    desktop_.type(save, "enter");
    returnCloses("Return saves", save);
    // The save is written once the dialog has gone, on the wizard's own time.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         !std::filesystem::is_regular_file(saved) && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(saved));
    const auto written = std::filesystem::last_write_time(saved);
    click(parameters, ostrel::kSave);
    save = desktop_.waitWindow("SAVE CONFIG again", kSaveDialog);
    desktop_.type(save, "enter");
    desktop_.key(save, "Return");
    const Window overwrite = desktop_.waitWindow("a name that exists is asked about", kSaveDialog, {save});
    returnCloses("Return answers No", overwrite);
    ASSERT_TRUE(desktop_.shown(save)) << "No leaves the dialog open";
    desktop_.key(save, "Escape");
    desktop_.waitGone("Escape cancels the save dialog", save);
    EXPECT_EQ(std::filesystem::last_write_time(saved), written) << "No wrote nothing";

    click(parameters, ostrel::kNext);
    const Window confirmation = desktop_.waitWindow("NEXT leads to the confirmation page", kOstrelPage, {parameters});
    returnDoesNothing("Return on the confirmation page", confirmation);
    click(confirmation, wizard::kUpload);
    // A new network name: Return takes the question's default, Yes, and the card follows.
    const Window question = desktop_.waitWindow("the upload ends with the card question", kCardQuestion, {}, 30s);
    returnCloses("Return answers Yes", question);
    const Window finish = desktop_.waitWindow("the finish page", kOstrelPage, {confirmation}, 30s);
    returnDoesNothing("Return on the finish page", finish);
    click(finish, wizard::kFinish);
    EXPECT_EQ(desktop_.waitExit("FINISH ends the wizard"), 0);

    EXPECT_EQ(shows("ap show 1", "ssid"), "LabNet");
    EXPECT_EQ(shows("card show", "desiredSsid"), "LabNet");
    AccessPointProfile profiles[KAVREL_PROFILE_COUNT] = {};
    ASSERT_EQ(GetAccessPointList(profiles), 0);
    EXPECT_STREQ(profiles[0].desiredSsid, "LabNet");
}

TEST_F(EnterRoad, ReturnOnTheExitQuestionEndsTheWizard) {
    startLab({.windows = "2000"});
    run(OSTREL_PROGRAM);
    const Window idPage = desktop_.waitWindow("Ostrel shows its ID page", kOstrelIdPage);
    click(idPage, wizard::kCancel);
    const Window question = desktop_.waitWindow("CANCEL asks whether to quit", kExitQuestion);
    desktop_.key(question, "Return");
    EXPECT_EQ(desktop_.waitExit("OK, the question's default, ends the wizard"), 0);
}

TEST_F(EnterRoad, OnEveryPageOfQuenbyReturnPressesTheDefaultDrawnOrNothing) {
    startLab({.windows = "2000"});
    // The card's adapter on a subnet of its own: the access point answers from outside it.
    std::vector<ulvo::plat::iphlp::AdapterConfig> adapters;
    ASSERT_TRUE(ulvo::plat::iphlp::readAdapterConfig(&adapters));
    for (ulvo::plat::iphlp::AdapterConfig& adapter : adapters) {
        if (adapter.description.find("Card") == std::string::npos) continue;
        adapter.dhcp = false;
        adapter.addresses = {{lab().address(200), "255.255.255.128"}};
    }
    ASSERT_TRUE(ulvo::plat::iphlp::writeAdapterConfig(adapters));
    lab().ctl("mgmt fault 1 flags 1");
    run(QUENBY_PROGRAM);

    const Window idPage = desktop_.waitWindow("Quenby shows its ID page", kQuenbyIdPage);
    cancelThenReturnScans(idPage);
    const Window changeIp = desktop_.waitWindow("the temporary address page", kQuenbyPage, {}, 30s);
    desktop_.key(changeIp, "Return");  // OK, with the address it proposes
    throughTheFirmwareBox();

    const Window modePage = desktop_.waitWindow("the mode page follows", kQuenbyPage, {changeIp});
    click(modePage, quenby::kPhoneMode);
    click(modePage, quenby::kKey);
    returnDoesNothing("Return in the key box", modePage);
    versionBox(modePage, quenby::kVersion);
    click(modePage, quenby::kModeNext);
    keyBox();

    const Window entry = desktop_.waitWindow("the phone-line page", kQuenbyPage, {modePage});
    fillPhoneAccount(entry, quenby::kAccount, "demo@ulvo-isp", "demo-pw", "5550142");
    returnDoesNothing("Return in the hang-up box", entry);
    click(entry, quenby::kNext);
    const Window review = desktop_.waitWindow("the values to review", kQuenbyPage, {modePage, entry});
    returnDoesNothing("Return on the review", review);
    click(review, quenby::kReviewNext);
    const Window confirmation = desktop_.waitWindow("the confirmation page", kQuenbyPage, {modePage, entry, review});
    returnDoesNothing("Return on the confirmation page", confirmation);
    click(confirmation, wizard::kUpload);
    const Window finish = desktop_.waitWindow("the finish page", kQuenbyPage, {confirmation}, 30s);
    returnDoesNothing("Return on the finish page", finish);
    click(finish, wizard::kFinish);
    EXPECT_EQ(desktop_.waitExit("FINISH ends the wizard"), 0);

    EXPECT_EQ(shows("ap show 1", "address"), lab().address(201));
    EXPECT_EQ(shows("modem show 1", "account"), "demo@ulvo-isp");
}

// Fennick's buttons take the focus when clicked, as a dialog's do, and the one that holds
// it is drawn as the default: Return after CANCEL's No asks again, Return in a box presses
// UPGRADE.
TEST_F(EnterRoad, OnFennicksDialogsReturnPressesTheButtonDrawnAsDefault) {
    startLab({.windows = "2000"});
    run(FENNICK_PROGRAM);
    const Window dialog = desktop_.waitWindow("Fennick shows its dialog", kFennickDialog);
    std::set<Window> seen{dialog};
    const auto box = [&](const std::string& step) {
        const Window shown = desktop_.waitWindow(step, kFennickBox, seen, 30s);
        seen.insert(shown);
        return shown;
    };

    // The about box of the system menu (the window's context menu here).
    desktop_.click(dialog, fennick::kIntroduction.x, fennick::kIntroduction.y, 3);
    desktop_.waitClassWindow("a right click opens the system menu", "^Fennick$", {dialog}, 5s);
    desktop_.keyToFocus({"Down", "Return"});
    returnCloses("Return closes the about box", box("the menu's item opens the about box"));

    click(dialog, fennick::kCancel);
    returnCloses("Return answers No", box("CANCEL asks whether to stop"));
    desktop_.key(dialog, "Return");
    returnCloses("No again", box("Return presses CANCEL, which holds the focus, and asks again"));
    click(dialog, fennick::kPassword);
    desktop_.key(dialog, "Return");
    returnCloses("Return on the found box", box("Return in the password box presses UPGRADE"));
    desktop_.key(box("the versions' question"), "Return");
    EXPECT_EQ(desktop_.waitExit("No, the question's default, ends Fennick"), 0);
    EXPECT_EQ(shows("ap show 1", "firmwareBytes"), "0") << "nothing written";
}

TEST_F(EnterRoad, ReturnOnFennicksAddressDialogGivesTheTypedAddress) {
    startLab({.windows = "2000"});
    lab().ctl("ap set 1 resetMode=1");
    run(FENNICK_PROGRAM);
    const Window dialog = desktop_.waitWindow("Fennick shows its dialog", kFennickDialog);
    desktop_.key(dialog, "Return");
    const Window found = desktop_.waitWindow("UPGRADE finds the access point in reset mode", kFennickBox, {dialog}, 30s);
    returnCloses("Return on the reset-mode box", found);
    const Window address = desktop_.waitWindow("the tentative address dialog", kFennickBox, {dialog, found});
    desktop_.keys(address, {"ctrl+a"});
    desktop_.type(address, lab().address(77));
    returnCloses("Return presses OK", address);
    const Window done = desktop_.waitWindow("the firmware is written", kFennickBox, {dialog, found, address}, 90s);
    returnCloses("Return on the success box", done);
    EXPECT_EQ(desktop_.waitExit("OK ends Fennick"), 0);
    EXPECT_EQ(shows("ap show 1", "address"), lab().address(77));
    EXPECT_EQ(shows("ap show 1", "firmware"), "V3.83");
}

}  // namespace
