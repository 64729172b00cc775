// The connection-mode page's core on boxes without a display, with the wizard's real texts
// and error boxes: the load per firmware and modem, NEXT and its checks, LOAD of a file.
#include "wizard/custom/mode_page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/custom/config_file.h"
#include "wizard/custom/model_text_box.h"

namespace {

using namespace ostrel;
using ulvo::wizard::OperationKind;

// Fills the access point data a page loads and fakes its services. The interface query expects
// index 3 and returns modem with modemResult. Each mode download expects switch mode 1, counts
// itself and sets ApConfigMode to ConnectionMode + 1. The key confirmation records the key and
// returns confirmAnswer, and the file chooser returns loadFile.
class ModePageTest : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    ModePageTest() {
        data.ChannelList = {1, 6, 11};
        data.Channel = 6;
        data.WepKey = "ab3d5";
        data.NetworkName = "office";
        data.SetupPassword = "ravelk";
        data.ConnectionMode = 1;
        data.ApConfigMode = 2;
        services.getInterfaceDescr = [this](const std::string&, int32_t index, std::string& description) {
            EXPECT_EQ(index, 3);
            description = modem;
            return modemResult;
        };
        services.downloadApConfig = [this](int16_t switchMode) {
            EXPECT_EQ(switchMode, 1);
            ++switches;
            data.ApConfigMode = static_cast<uint16_t>(data.ConnectionMode + 1);
            return true;
        };
        services.confirmKeyChange = [this](const std::string& key) {
            confirmed.push_back(key);
            return confirmAnswer;
        };
        services.chooseLoadFile = [this] { return loadFile; };
    }

    // Drops the old boxes while the old page still exists. It then rebuilds the page, gives its
    // mode groups new boxes, binds them and loads, in that order, so load fills boxes that are
    // already bound. Each call starts from data as it stands.
    ModePage& open() {
        boxes_.clear();
        page_ = std::make_unique<ModePage>(services);
        ModeFields& f = page_->fields();
        add(f.key, 0, mode_box::kKeyBoxLimit);
        add(f.system, 0, mode_box::kAdministratorLimit);
        add(f.system, 1, mode_box::kLocationLimit);
        add(f.password, 0, mode_box::kPasswordLimit);
        add(f.networkName, 0, mode_box::kNetworkNameLimit);
        page_->bindFields();
        page_->load();
        return *page_;
    }
    // These casts hold because open makes every box a ModelTextBox.
    ModelTextBox& key() { return model(page_->fields().key.box(0)); }
    ModelTextBox& name() { return model(page_->fields().networkName.box(0)); }
    ModelTextBox& password() { return model(page_->fields().password.box(0)); }
    static ModelTextBox& model(TextBox& box) { return static_cast<ModelTextBox&>(box); }

    // The modem text the interface query reports; with result 0 the phone shows, with -1 it does
    // not.
    std::string modem = "V.90 Modem: MERLO HAVEN 56k";
    int32_t modemResult = 0;
    int switches = 0;
    std::vector<std::string> confirmed;
    // What the fake key confirmation answers; false makes NEXT stop at the key question.
    bool confirmAnswer = true;
    // The path the fake file chooser returns; empty is taken as a cancelled dialog.
    std::string loadFile;

private:
    void add(FieldGroup& group, int index, int limit) {
        boxes_.push_back(std::make_unique<ModelTextBox>(focus_, group, index, limit));
    }
    ModelFocus focus_;
    std::vector<std::unique_ptr<ModelTextBox>> boxes_;
    std::unique_ptr<ModePage> page_;
};

// Firmware 383 with a modem shows the phone and DSL and no box. 376 shows the phone without DSL
// and box 2063. 371 with an Ethernet interface hides the phone, locks name and password and shows
// 2063. 371 on the way back with a failed query shows no box. ModemPresence is 1 when the phone
// shows and 2 otherwise.
TEST_F(ModePageTest, TheLoadFollowsTheFirmwareAndTheModem) {
    struct Case {
        int16_t firmware;
        bool back;
        const char* modemText;
        int32_t modemCall;
        bool phone, dsl, locked;
        std::vector<int> boxes;
    };
    const Case cases[] = {
        {383, false, "V.90 Modem: MERLO HAVEN", 0, true, true, false, {}},
        {376, false, "V.90 Modem: MERLO HAVEN", 0, true, false, false, {2063}},
        {371, false, "Ethernet", 0, false, false, true, {2063}},
        {371, true, "V.90 Modem: MERLO HAVEN", -1, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        recorder.clear();
        data.FirmwareVersion = c.firmware;
        data.CurrentOperation = c.back ? OperationKind::BackToModePage : OperationKind::ScanById;
        modem = c.modemText;
        modemResult = c.modemCall;
        ModePage& page = open();
        EXPECT_EQ(page.controls().phoneShown, c.phone);
        EXPECT_EQ(data.ModemPresence, c.phone ? 1 : 2);
        EXPECT_EQ(page.controls().dslEnabled, c.dsl);
        EXPECT_EQ(page.controls().nameAndPasswordLocked, c.locked);
        EXPECT_EQ(name().locked(), c.locked);
        EXPECT_EQ(boxes(), c.boxes);
        if (!c.boxes.empty()) {
            // The firmware number appears with two decimals after a blank line in the box text,
            // e.g. 376 as "3.76".
            const std::string version = c.firmware == 376 ? "3.76" : "3.71";
            EXPECT_NE(recorder.shown[0].text.find("\r\n\r\nAccess Point Firmware Version: " + version),
                      std::string::npos)
                << recorder.shown[0].text;
        }
    }
}

// Channel 6 is entry 1 of {1, 6, 11}. The downloaded key starts masked and locked, yet Delete
// empties it. An empty key keeps NEXT enabled, while a single character disables it and marks the
// key edited.
TEST_F(ModePageTest, TheBoxesShowTheValues) {
    ModePage& page = open();
    EXPECT_EQ(page.controls().channels, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(page.controls().selectedChannel, 1);
    EXPECT_EQ(page.controls().chosenMode, 1);
    EXPECT_EQ(key().text(), "ab3d5");
    EXPECT_TRUE(key().masked());
    EXPECT_TRUE(key().locked());
    EXPECT_TRUE(page.controls().nextEnabled);
    key().focus();
    key().pressKey(key::kDelete);
    EXPECT_TRUE(page.controls().nextEnabled) << "an empty key: no encryption";
    key().type("x");
    EXPECT_FALSE(page.controls().nextEnabled);
    EXPECT_TRUE(data.WepKeyEdited);
    key().backspace();
    EXPECT_TRUE(page.controls().nextEnabled);
    // Emptying the setup password or the network name disables NEXT, and one character enables it
    // again.
    for (ModelTextBox* box : {&password(), &name()}) {
        SCOPED_TRACE(box == &name() ? "network name" : "setup password");
        box->focus();
        box->selectAll();
        box->backspace();
        EXPECT_FALSE(page.controls().nextEnabled) << "an empty setup password or network name";
        box->type("a");
        EXPECT_TRUE(page.controls().nextEnabled);
    }
}

// The key box holds the whole downloaded key, so NEXT follows its real length; the user
// types 12 characters at most.
TEST_F(ModePageTest, ADownloadedKeyLongerThanTwelveKeepsNextDisabled) {
    // NEXT follows the length of the key box's text: 12 characters and the five dashes enable it,
    // while 9, 13 and 14 do not. Typing stops at 12, and replacing the last character keeps 12.
    const struct {
        const char* downloaded;
        bool next;
    } cases[] = {
        {"0x123456789ab", false},   // 13
        {"0x123456789abc", false},  // 14, the key slot's whole width
        {"0x123456789a", true},     // 12
        {"-----", true},            // the mark of a key the access point keeps
        {"0x1234567", false},       // 9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downloaded);
        data.WepKey = c.downloaded;
        data.WepKeyEdited = false;
        ModePage& page = open();
        EXPECT_EQ(key().text(), c.downloaded);
        EXPECT_EQ(page.controls().nextEnabled, c.next);
    }
    ModePage& page = open();
    key().focus();
    key().pressKey(key::kDelete);
    key().type("0x123456789abcd");
    EXPECT_EQ(key().text(), "0x123456789a") << "typing stops at 12";
    EXPECT_TRUE(page.controls().nextEnabled);
    key().backspace();
    key().type("b");
    EXPECT_EQ(key().text(), "0x123456789b");
}

// Each case gives the downloaded channel, the entry chosen or -1, the entry expected shown and the
// channel expected stored. A channel missing from the list, such as 3, shows entry 0 and stores 1;
// choosing entry 2 stores 11.
TEST_F(ModePageTest, NextStoresTheChannelShownOrChosenAtEitherEndOfTheList) {
    struct Case {
        int16_t downloaded;
        int chosen;  // -1: the user leaves the list as shown
        int shown;
        int16_t stored;
    };
    const Case cases[] = {
        {6, -1, 1, 6}, {3, -1, 0, 1},  // a channel the list lacks shows and stores its first entry
        {6, 0, 1, 1},  {6, 2, 1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downloaded << " " << c.chosen);
        data.Channel = c.downloaded;
        ModePage& page = open();
        EXPECT_EQ(page.controls().selectedChannel, c.shown);
        if (c.chosen >= 0) page.channelSelected(c.chosen);
        ASSERT_TRUE(page.next());
        EXPECT_EQ(data.Channel, c.stored);
    }
}

// By the first, refused NEXT the switch count is already 1 and the mode is 3, and later NEXTs do
// not switch again. A declined key question stops NEXT after recording the key. An accepted one
// stores the channel, the closed system and the key and opens the next page, and closing then
// shows no new box.
TEST_F(ModePageTest, NextStoresTheCommonValuesAndSwitchesTheModeOnce) {
    ModePage& page = open();
    page.optionClicked(3);
    page.channelSelected(2);
    page.closedSystemClicked(true);
    key().focus();
    key().selectAll();
    // "0x" plus eight zeros is 10 characters, which disables NEXT; two more make 12 and enable it.
    key().type("0x00000000");  // ten characters: a key of no valid length
    EXPECT_FALSE(page.controls().nextEnabled);
    key().type("00");
    ASSERT_TRUE(page.controls().nextEnabled);
    EXPECT_FALSE(page.next()) << "the all-zero key is refused";
    EXPECT_EQ(boxes(), std::vector<int>{4040});
    EXPECT_TRUE(key().hasFocus());
    EXPECT_FALSE(page.leaving());
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(data.ConnectionMode, 3);

    key().selectAll();
    key().type("k3y!5");
    confirmAnswer = false;
    EXPECT_FALSE(page.next());
    EXPECT_EQ(switches, 1) << "the library holds the mode already";
    EXPECT_EQ(confirmed, std::vector<std::string>{"k3y!5"});

    confirmAnswer = true;
    EXPECT_TRUE(page.next());
    EXPECT_EQ(pages, std::vector<Page>{Page::kApConfig});
    EXPECT_EQ(data.Channel, 11);
    EXPECT_TRUE(data.ClosedSystem);
    EXPECT_EQ(data.WepKey, "k3y!5");
    EXPECT_TRUE(data.WepKeyEdited);
    EXPECT_TRUE(page.closeRequested()) << "a page moving on closes without asking";
    EXPECT_EQ(boxes(), std::vector<int>{4040});
}

// NEXT refuses the name "Any" with box 4041 and focuses the name box, before any mode switch or
// page change.
TEST_F(ModePageTest, NextChecksTheNetworkNameAgain) {
    data.NetworkName = "Any";  // from the access point, never left by the user
    ModePage& page = open();
    EXPECT_FALSE(page.next());
    EXPECT_EQ(boxes(), std::vector<int>{4041});
    EXPECT_TRUE(name().hasFocus());
    EXPECT_EQ(switches, 0);
    EXPECT_TRUE(pages.empty());
}

TEST_F(ModePageTest, LoadFillsThePageFromAFile) {
    // The folder is named after the process id, so runs in separate processes do not share the
    // file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ostrel-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ulvo::wizard::AP_data saved = data;
    saved.ConnectionMode = 2;
    saved.NetworkName = "from file";
    saved.WepKey = "0x0123456789";
    saved.SetupPassword = "filepw";
    // An empty choice changes nothing. The saved file fills the mode, name, key and password. A
    // missing file records ConfigLoadError and shows box 4035.
    ASSERT_TRUE(SaveConfigFile(saved, folder / "lan.cfg", "lan.cfg"));

    ModePage& page = open();
    loadFile = "";
    page.loadFile();
    EXPECT_EQ(name().text(), "office") << "a cancelled dialog loads nothing";

    loadFile = (folder / "lan.cfg").string();
    page.loadFile();
    EXPECT_EQ(data.LoadedConnectionMode, 2);
    EXPECT_EQ(page.controls().chosenMode, 2);
    EXPECT_EQ(name().text(), "from file");
    EXPECT_EQ(key().text(), "0x0123456789");
    EXPECT_FALSE(key().masked()) << "a key from a file shows in clear";
    EXPECT_EQ(password().text(), "filepw");

    loadFile = (folder / "missing.cfg").string();
    page.loadFile();
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::ConfigLoadError});
    EXPECT_EQ(boxes().back(), 4035);
    std::filesystem::remove_all(folder);
}

// The first close gets the queued Cancel and leaves the page open. The second, with no answer
// queued, ends the wizard, so box 2029 shows twice.
TEST_F(ModePageTest, ClosingAsksUnlessMovingOn) {
    ModePage& page = open();
    recorder.answerNext(ulvo::ui::Answer::kCancel);
    EXPECT_FALSE(page.closeRequested());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(page.closeRequested());
    EXPECT_TRUE(ended);
    EXPECT_EQ(boxes(), (std::vector<int>{2029, 2029}));
}

}  // namespace
