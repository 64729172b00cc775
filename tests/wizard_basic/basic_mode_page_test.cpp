// The basic connection-mode page on boxes without a display, with the wizard's real texts
// and boxes: the fixed channels, the key box that keeps a downloaded key but takes five
// typed characters, the firmware notice, NEXT's routing; and a downloaded long key kept
// through the store into the configuration library's record, against the lab.
#include "wizard/basic/basic_mode_page.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/lab_test.h"
#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/core/config_store.h"
#include "wizard/core/helpers.h"
#include "wizard/custom/model_text_box.h"

namespace {

using namespace quenby;
using ostrel::ModelTextBox;
using ostrel::Page;
using ulvo::wizard::OperationKind;

// A bench with a wizard that has already downloaded a configuration in connection mode 1: channel
// 6, a twelve-character key, and ApConfigMode 2. It also has fakes for the page's three services
// that check their arguments and count or record their calls, so that each test can vary the
// answers.
class BasicModeTest : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    BasicModeTest() {
        data.IsCustomWizard = false;
        data.Channel = 6;
        data.WepKey = "0x1a2b3c4d5e";
        data.NetworkName = "office";
        data.SetupPassword = "ravelk";
        data.ConnectionMode = 1;
        data.ApConfigMode = 2;
        data.ApAddress = "127.0.0.9";
        // Reports the modem text and call result that each test sets. The load test changes both
        // to show or hide the phone option, and it expects ModemPresence 1 or 2 to follow.
        services.getInterfaceDescr = [this](const std::string& address, int32_t index, std::string& description) {
            EXPECT_EQ(address, data.ApAddress);
            EXPECT_EQ(index, 3) << "the modem is interface 3";
            description = modem;
            return modemResult;
        };
        // Overwrites the key and the channel as a real reload would. The tests can then see that
        // the page's own key and channel are the ones stored after a switch, not "reloaded" and
        // 11.
        services.downloadApConfig = [this](int16_t switchMode) {
            EXPECT_EQ(switchMode, 1);
            ++switches;
            data.WepKey = "reloaded";  // the mode's values read again
            data.Channel = 11;
            return switchResult;
        };
        // Every key the page asks about is recorded in order, and the answer is confirmAnswer.
        services.confirmKeyChange = [this](const std::string& key) {
            confirmed.push_back(key);
            return confirmAnswer;
        };
    }

    // The box is dropped before the page because it was built on the page's key field. It must
    // exist before bindFields and load, so that load shows the key in it.
    BasicModePage& open() {
        box_.reset();
        page_.reset();
        page_ = std::make_unique<BasicModePage>(services);
        box_ = std::make_unique<ModelTextBox>(focus_, page_->keyField(), 0, kKeyBoxLimit);
        page_->bindFields();
        page_->load();
        return *page_;
    }
    ModelTextBox& key() { return *box_; }

    // The default begins with the modem prefix the page looks for, so the phone option is shown
    // unless a test changes it.
    std::string modem = "V.90 Modem: MERLO HAVEN";
    int32_t modemResult = 0;
    bool switchResult = true;
    int switches = 0;
    std::vector<std::string> confirmed;
    bool confirmAnswer = true;

private:
    ostrel::ModelFocus focus_;
    std::unique_ptr<BasicModePage> page_;
    std::unique_ptr<ModelTextBox> box_;
};

// Only channels 1, 4, 7 and 10 are in the list. A downloaded channel the list lacks, such as 6, 11
// or 0, lands on position 0, and NEXT stores 1. A listed channel keeps its own position, and NEXT
// stores it back unchanged.
TEST_F(BasicModeTest, OnlyTheFourChannelsAreOfferedAndNextStoresTheShownOne) {
    struct Case {
        int16_t downloaded;
        int position;
        int16_t stored;
    };
    const Case cases[] = {{6, 0, 1}, {1, 0, 1}, {4, 1, 4}, {7, 2, 7}, {10, 3, 10}, {11, 0, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downloaded);
        data.Channel = c.downloaded;
        // ApConfigMode 2 is mode 1 + 1, which matches ConnectionMode 1. NEXT then makes no switch,
        // whose fake reload would turn the channel into 11.
        data.ApConfigMode = 2;  // no switch: the channel is the page's alone
        BasicModePage& page = open();
        EXPECT_EQ(page.controls().selectedChannel, c.position);
        ASSERT_TRUE(page.next());
        EXPECT_EQ(data.Channel, c.stored);
    }
    // A channel picked by hand is stored as shown: position 3 gives 10.
    BasicModePage& page = open();
    page.channelSelected(3);
    ASSERT_TRUE(page.next());
    EXPECT_EQ(data.Channel, 10);
}

// The downloaded key is twelve, five or five characters long, and the five-character box limit
// does not cut any of them. The key stays masked and locked, a key typed at caret 2 is dropped,
// and NEXT passes the key on with WepKeyEdited still false.
TEST_F(BasicModeTest, ADownloadedKeyOfAnyLengthStaysMaskedAndGoesOnUnchanged) {
    for (const char* downloaded : {"0x1a2b3c4d5e", "-----", "k3y!5"}) {
        SCOPED_TRACE(downloaded);
        data.WepKey = downloaded;
        data.WepKeyEdited = false;
        BasicModePage& page = open();
        EXPECT_EQ(key().text(), downloaded);
        EXPECT_TRUE(key().masked());
        EXPECT_TRUE(key().locked());
        EXPECT_TRUE(page.controls().nextEnabled);
        key().focus();
        key().placeCaret(2);
        key().type("z");
        EXPECT_EQ(key().text(), downloaded) << "typing inside a stored key changes nothing";
        ASSERT_TRUE(page.next());
        EXPECT_EQ(data.WepKey, downloaded);
        EXPECT_FALSE(data.WepKeyEdited);
    }
}

// Delete on a locked downloaded key clears it whole, marks the key as edited and unmasks the box.
// NEXT is enabled only at 0 or 5 characters; a sixth character is refused, so "fgh" after "abcde"
// leaves five.
TEST_F(BasicModeTest, ATypedKeyIsFiveCharactersAtMostAndNextWantsNoneOrFive) {
    BasicModePage& page = open();
    key().focus();
    key().pressKey(ostrel::key::kDelete);
    EXPECT_EQ(key().text(), "");
    EXPECT_TRUE(data.WepKeyEdited);
    EXPECT_FALSE(key().masked());
    EXPECT_TRUE(page.controls().nextEnabled) << "no key: no encryption";
    const struct {
        const char* typed;
        const char* shown;
        bool next;
    } steps[] = {{"a", "a", false}, {"bc", "abc", false}, {"d", "abcd", false}, {"e", "abcde", true},
                 {"fgh", "abcde", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        key().type(step.typed);
        EXPECT_EQ(key().text(), step.shown);
        EXPECT_EQ(page.controls().nextEnabled, step.next);
    }
    // Replacing all five characters with five stays within the limit. The next backspace leaves
    // four characters and disables NEXT.
    key().selectAll();
    key().type("vwxyz");
    EXPECT_EQ(key().text(), "vwxyz") << "typing over the selection is not held by the limit";
    key().backspace();
    EXPECT_FALSE(page.controls().nextEnabled);
    // The length is counted after trimming: "  abcd " counts 4 and " abcde " counts 5, and the
    // trimmed "abcde" is the key that is stored.
    key().setText("  abcd ");
    EXPECT_FALSE(page.controls().nextEnabled) << "blanks at the ends do not count";
    key().setText(" abcde ");
    EXPECT_TRUE(page.controls().nextEnabled);
    ASSERT_TRUE(page.next());
    EXPECT_EQ(data.WepKey, "abcde");
}

// Each mode sets ApConfigMode to mode + 1 on NEXT. Only mode 1 already matches the prepared
// ApConfigMode 2, so it alone makes no switch. Mode 3's switch fails but still routes to the
// confirmation page, and the fake's reload never replaces the key or the listed channel 1.
TEST_F(BasicModeTest, NextLeadsByModeAndSwitchesTheLibraryOnce) {
    const struct {
        int mode;
        Page page;
    } cases[] = {{0, Page::kPhoneMode}, {1, Page::kConfirm}, {2, Page::kConfirm}, {3, Page::kConfirm},
                 {4, Page::kDslMode}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        pages.clear();
        switches = 0;
        data.ConnectionMode = 1;
        data.ApConfigMode = 2;
        data.WepKey = "0x1a2b3c4d5e";
        data.WepKeyEdited = false;
        switchResult = c.mode != 3;  // a failed switch goes on all the same
        BasicModePage& page = open();
        page.optionClicked(c.mode);
        EXPECT_EQ(data.ConnectionMode, c.mode) << "the click is the wizard's at once";
        ASSERT_TRUE(page.next());
        EXPECT_EQ(pages, std::vector<Page>{c.page});
        EXPECT_EQ(switches, c.mode == 1 ? 0 : 1);
        EXPECT_EQ(data.ApConfigMode, c.mode + 1);
        EXPECT_EQ(data.WepKey, "0x1a2b3c4d5e") << "the page's key wins over the reloaded one";
        EXPECT_EQ(data.Channel, 1);
    }
}

// The key question is asked on both NEXTs, so the confirmed list holds the key twice. The library
// switch is counted once, and the first cancelled NEXT neither leaves the page nor routes
// anywhere.
TEST_F(BasicModeTest, ACancelledKeyQuestionStaysAndTheSecondNextSwitchesNoMore) {
    BasicModePage& page = open();
    page.optionClicked(4);
    confirmAnswer = false;
    EXPECT_FALSE(page.next());
    EXPECT_FALSE(page.leaving());
    EXPECT_TRUE(pages.empty());
    confirmAnswer = true;
    EXPECT_TRUE(page.next());
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(confirmed, (std::vector<std::string>{"0x1a2b3c4d5e", "0x1a2b3c4d5e"}));
    EXPECT_EQ(pages, std::vector<Page>{Page::kDslMode});
    EXPECT_TRUE(page.closeRequested()) << "a page moving on closes without asking";
    EXPECT_TRUE(boxes().empty());
}

// The cases cover these combinations. Firmware 383 with the modem shows both options and no
// notice, while 377 shows both with notice 2063. At 376, Ethernet shows neither option but gives
// the notice. A return to the mode page at 376, with a failing modem call, shows neither option
// and no notice.
TEST_F(BasicModeTest, TheLoadFollowsTheFirmwareAndTheModem) {
    const struct {
        int16_t firmware;
        bool back;
        const char* modemText;
        int32_t modemCall;
        bool phone, dsl;
        bool notice;
    } cases[] = {
        {383, false, "V.90 Modem: MERLO HAVEN 56k", 0, true, true, false},
        {377, false, "V.90 Modem: MERLO HAVEN", 0, true, true, true},
        {376, false, "Ethernet", 0, false, false, true},
        {376, true, "V.90 Modem: MERLO HAVEN", -1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        recorder.clear();
        data.FirmwareVersion = c.firmware;
        data.CurrentOperation = c.back ? OperationKind::BackToModePage : OperationKind::ScanById;
        modem = c.modemText;
        modemResult = c.modemCall;
        data.ConnectionMode = 0;
        BasicModePage& page = open();
        EXPECT_EQ(page.controls().phoneShown, c.phone);
        EXPECT_EQ(data.ModemPresence, c.phone ? 1 : 2);
        EXPECT_EQ(page.controls().dslEnabled, c.dsl);
        // Notice 2063 ends with the firmware version, for example "...Firmware Version: 377".
        ASSERT_EQ(boxes(), c.notice ? std::vector<int>{2063} : std::vector<int>{});
        if (c.notice) {
            const std::string text = recorder.shown[0].text;
            const std::string ending = "\r\n\r\nAccess Point Firmware Version: " + std::to_string(c.firmware);
            ASSERT_GE(text.size(), ending.size());
            EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
        }
        // ConnectionMode 0 is kept even when the phone option is hidden, so NEXT still routes to
        // the phone page.
        pages.clear();
        ASSERT_TRUE(page.next());
        EXPECT_EQ(pages, std::vector<Page>{Page::kPhoneMode}) << "a hidden phone option stays chosen";
    }
}

// Each close attempt shows box 2029. Cancel keeps the program running, and Ok requests the close
// and ends the program.
TEST_F(BasicModeTest, CancelAsksAndOkEndsTheProgram) {
    BasicModePage& page = open();
    recorder.answerNext(ulvo::ui::Answer::kCancel);
    EXPECT_FALSE(page.closeRequested());
    EXPECT_FALSE(ended);
    recorder.answerNext(ulvo::ui::Answer::kOk);
    EXPECT_TRUE(page.closeRequested());
    EXPECT_TRUE(ended);
    EXPECT_EQ(boxes(), (std::vector<int>{2029, 2029}));
}

class BasicModeStore : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab(); }
};

// A child process first downloads in mode 0 from the lab's access point and then puts in a
// twelve-character key. Option 2 with the real download sets ApConfigMode 3, and StoreApConfig
// returns 0 with UploadedWepKey equal to the full key.
TEST_F(BasicModeStore, ADownloadedLongKeyReachesTheRecordIntact) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        ostrel_test::WizardBench bench;
        auto& data = bench.data;
        ulvo::wizard::ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
        data.CurrentSetupPassword = "ravelk";
        data.LocalIpAddress = ulvo::wizard::IpStringToArray(lab().address(1));
        data.ApAddress = lab().address(1);
        ASSERT_TRUE(ulvo::wizard::DownloadApConfig(data, libraries, 0));
        // As an access point hands out a full-length key.
        data.WepKey = "0x1a2b3c4d5e";
        data.WepKeyEdited = false;
        bench.services.downloadApConfig = [&](int16_t mode) { return ulvo::wizard::DownloadApConfig(data, libraries, mode); };

        ostrel::ModelFocus focus;
        BasicModePage page(bench.services);
        ModelTextBox box(focus, page.keyField(), 0, kKeyBoxLimit);
        page.bindFields();
        page.load();
        page.optionClicked(2);  // the switch to another mode resets the library's image
        ASSERT_TRUE(page.next());
        EXPECT_EQ(data.ApConfigMode, 3);
        ASSERT_EQ(ulvo::wizard::StoreApConfig(data, libraries), 0);
        EXPECT_EQ(data.UploadedWepKey, "0x1a2b3c4d5e");
    }));
}

}  // namespace
