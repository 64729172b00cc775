// The parameter pages' core on boxes without a display: what the load shows per mode and
// firmware, what NEXT, SAVE CONFIG and BACK collect, check and store.
#include "wizard/custom/parameter_page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "tests/wizard_custom/field_bench.h"
#include "ui/message_recorder.h"
#include "wizard/core/scrambler.h"
#include "wizard/custom/config_file.h"

namespace {

using namespace ostrel;
using ulvo::wizard::AP_data;
using ulvo::wizard::OperationKind;

// Test fixture that wires each WizardServices callback to a plain member, so a test reads the
// errors, page switches, stores and program end the page asked for. Each open() builds a new page
// over new boxes, so a page or box reference taken before the next open() must not be used after
// it.
class ParameterPageTest : public ::testing::Test {
protected:
    // The initializers rely on declaration order: strings_, then messages_, then recorder_, so
    // each exists before the next is built from it.
    ParameterPageTest() : messages_(strings_), recorder_(messages_) {
        // Tests that reset data rebuild this table, and the save test copies it into the record it
        // reads back, so the page and the config file code expect it to be filled.
        data.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
        // 383 is at or above 372, so in cable modem mode the client ID row is enabled unless the
        // static WAN check is set (see TheStaticCheckAndFirmwareEnableTheCableRows).
        data.FirmwareVersion = 383;
        // Stores the kind both in the list and in data.CurrentOperation, so a test can check the
        // whole sequence or just the last kind.
        services_.showOperationError = [this](OperationKind kind) {
            data.CurrentOperation = kind;
            errors.push_back(kind);
        };
        // Counts calls and returns storeResult: 0 lets next() go on to the confirm page, and -1
        // makes it report AddressPlanError.
        services_.storeApConfig = [this] {
            ++stores;
            return storeResult;
        };
        // An empty list afterwards means the page stayed.
        services_.show = [this](Page page) { shown.push_back(page); };
        // The save test sets an empty string here for a cancelled dialog.
        services_.chooseSaveFile = [this] { return saveFile; };
        services_.endProgram = [this] { ended = true; };
    }

    // ConnectionMode is set before the page is built because load() reads it. The model boxes must
    // be created for the new page's fields before bindFields() and load(), which fill them.
    ParameterPage& open(int16_t mode) {
        data.ConnectionMode = mode;
        boxes_.clear();
        page_ = std::make_unique<ParameterPage>(services_);
        ostrel_test::addModelBoxes(focus_, page_->fields(), boxes_);
        page_->bindFields();
        page_->load();
        return *page_;
    }
    // Octet boxes are indexed 4r+c, for address row r and octet c.
    ModelTextBox& text1(int i) { return model(page_->fields().text1.box(i)); }
    ModelTextBox& text2(int i) { return model(page_->fields().text2.box(i)); }
    ModelTextBox& text3(int i) { return model(page_->fields().text3.box(i)); }
    // Text4 holds a single box: the DHCP client ID.
    ModelTextBox& text4() { return model(page_->fields().text4.box(0)); }
    ModelTextBox& text5(int i) { return model(page_->fields().text5.box(i)); }
    // The cast holds only because addModelBoxes creates every box of the page as a ModelTextBox.
    static ModelTextBox& model(TextBox& box) { return static_cast<ModelTextBox&>(box); }
    // Tests use retype for an edit made by the user, and setText for text placed without the focus
    // leaving the box, which the lease step in NextChecksPasswordsRangesAndTheAddressPlan depends
    // on.
    static void retype(ModelTextBox& box, const std::string& text) { ostrel_test::retype(box, text); }

    // The record the page loads from and collects into; services_ is bound to it.
    AP_data data;
    std::vector<OperationKind> errors;
    std::vector<Page> shown;
    int stores = 0;
    // What storeApConfig returns; tests set -1 to make the store fail.
    int16_t storeResult = 0;
    std::string saveFile;
    bool ended = false;

private:
    ulvo::ui::StringTable strings_;
    ulvo::ui::Messages messages_;

protected:
    // Protected so tests can queue answers to the page's questions and read which message texts
    // were shown.
    ulvo::ui::MessageRecorder recorder_;

private:
    // Declared after data and messages_, so both exist when this brace initializer binds them.
    WizardServices services_{data, messages_};
    ModelFocus focus_;
    // Members are destroyed in reverse order, so page_ goes before the boxes it is bound to.
    std::vector<std::unique_ptr<ModelTextBox>> boxes_;
    std::unique_ptr<ParameterPage> page_;
};

// Runs all five modes against the layout: visible tabs, selected tab, help context, row captions,
// and the value in the first octet box.
TEST_F(ParameterPageTest, EachModeShowsItsTabsRowsAndValues) {
    // Each address has a different first octet, so row 0 shows which address it holds: cable mode
    // shows 198 (WAN), the other modes show 192 (local).
    data.WanIpAddress = {198, 51, 100, 7, 0};
    data.LocalIpAddress = {192, 168, 0, 1, 0};
    data.DefaultRouter = {10, 0, 0, 254, 0};
    data.Dns2 = {8, 8, 4, 4, 0};
    struct Case {
        int16_t mode;
        std::array<bool, 4> tabs;
        int selected;
        std::vector<int> captions;  // of the rows shown, from row 0
        std::string firstOctet;
        int help;
        bool clientIdRow;
        int staticCaption;  // 0: `Check1` hidden
        bool dhcpServerCheck;
    };
    // For example, mode 1 (cable) shows tabs 0 and 1 with tab 0 selected, seven rows, the client
    // ID row and static caption 4023. Mode 0 selects tab 2 and mode 4 selects tab 3.
    const Case cases[] = {
        {0, {true, true, true, false}, 2, {4027, 4028}, "192", 2131, false, 0, false},
        {1, {true, true, false, false}, 0, {4024, 4025, 4026, 1020, 1021, 4027, 4028}, "198", 2132, true, 4023, false},
        {2, {true, false, false, false}, 0, {4013, 4014, 4026}, "192", 2133, false, 4030, false},
        {3, {true, true, false, false}, 0, {4013, 4014}, "192", 2134, false, 0, false},
        {4, {true, true, false, true}, 3, {4027, 4028}, "192", 2135, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ParameterControls& shownControls = open(c.mode).controls();
        EXPECT_EQ(shownControls.tabShown, c.tabs);
        EXPECT_EQ(shownControls.selectedTab, c.selected);
        EXPECT_EQ(shownControls.helpContext, c.help);
        const int rows = static_cast<int>(c.captions.size());
        // Rows past the mode's count are both hidden and disabled.
        for (int r = 0; r < kAddressRows; ++r) EXPECT_EQ(shownControls.rows[r].shown, r < rows) << r;
        for (int r = rows; r < kAddressRows; ++r) EXPECT_FALSE(shownControls.rows[r].enabled) << r;
        for (int r = 0; r < rows; ++r) EXPECT_EQ(shownControls.rows[r].caption, c.captions[r]) << r;
        EXPECT_EQ(shownControls.clientIdShown, c.clientIdRow);
        EXPECT_EQ(shownControls.staticCaption, c.staticCaption);
        EXPECT_EQ(shownControls.dhcpServerShown, c.dhcpServerCheck);
        EXPECT_EQ(text1(0).text(), c.firstOctet);
        // Only LAN mode (2) leaves the DHCP tab's pool box empty.
        EXPECT_EQ(text2(box::kPoolSize).text(), c.mode == 2 ? "" : "16") << "LAN fills no DHCP tab";
    }
    // In cable mode, box 4*4+3 = 19 is row 4, octet 3, so Dns2 {8,8,4,4} shows "4". Box 2*4+3 = 11
    // is the last octet of the router, 254.
    open(1);
    EXPECT_EQ(text1(4 * 4 + 3).text(), "4") << "row 4 is the second DNS server";
    EXPECT_EQ(text1(2 * 4 + 3).text(), "254");
}

// In cable mode, rows 0–4 are enabled only when StaticWanIp is set, and the local rows 5–6 always
// are. The client ID box is enabled and filled only for a non-static WAN on firmware 372 or later.
// At 371 the colon is disabled as well and the row turns grey.
TEST_F(ParameterPageTest, TheStaticCheckAndFirmwareEnableTheCableRows) {
    data.DhcpClientId = "my-id";
    struct Case {
        bool staticWan;
        int16_t firmware;
        bool rowsEnabled, clientIdEnabled, colon, grey;
        const char* clientId;
    };
    const Case cases[] = {
        {true, 383, true, false, true, false, ""},
        {false, 383, false, true, true, false, "my-id"},
        {false, 372, false, true, true, false, "my-id"},
        {false, 371, false, false, false, true, ""},
        {true, 371, true, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.staticWan) + " " + std::to_string(c.firmware));
        data.StaticWanIp = c.staticWan;
        data.FirmwareVersion = c.firmware;
        ParameterPage& page = open(1);
        for (int r = 0; r < 5; ++r) EXPECT_EQ(page.controls().rows[r].enabled, c.rowsEnabled) << r;
        EXPECT_TRUE(page.controls().rows[5].enabled);
        EXPECT_TRUE(page.controls().rows[6].enabled);
        EXPECT_EQ(page.controls().clientIdEnabled, c.clientIdEnabled);
        EXPECT_EQ(page.controls().clientIdColonEnabled, c.colon);
        EXPECT_EQ(page.controls().clientIdGrey, c.grey);
        EXPECT_EQ(text4().text(), c.clientId);
        // Toggling the check flips the WAN rows at once, without a reload.
        page.staticClicked(!c.staticWan);
        EXPECT_EQ(page.controls().rows[0].enabled, !c.rowsEnabled);
    }
    // In LAN mode, row 2 (the router) follows the static check in the same way.
    data.StaticLanIp = false;
    ParameterPage& lan = open(2);
    EXPECT_FALSE(lan.controls().rows[2].enabled);
    lan.staticClicked(true);
    EXPECT_TRUE(lan.controls().rows[2].enabled);
}

// NEXT in dial-up mode needs account, password, confirm and phone number. Typing into the phone
// box re-enables it live, without a reload.
TEST_F(ParameterPageTest, TheForwardButtonsFollowTheRequiredAccountValues) {
    data.DialAccountId = "a";
    data.DialPassword = "p";
    data.DialPasswordConfirm = "p";
    data.PhoneNumber1 = "";
    ParameterPage& empty = open(0);
    EXPECT_FALSE(empty.controls().forwardEnabled);
    text3(box::kPhone1).type("1");
    EXPECT_TRUE(empty.controls().forwardEnabled);

    // A stored D shows as a bracket: "D1D" loads as "(1)".
    data.PhoneNumber1 = "D1D";
    ParameterPage& page = open(0);
    EXPECT_TRUE(page.controls().forwardEnabled);
    EXPECT_EQ(text3(box::kPhone1).text(), "(1)");
    EXPECT_TRUE(page.fieldPage().passwordStored);

    // The PPPoE confirm is empty, so forward stays disabled. The stored flags tell apart a
    // password loaded from the record from an empty one.
    data.PppoeAccountId = "x";
    data.PppoePassword = "y";
    data.PppoePasswordConfirm = "";
    ParameterPage& pppoe = open(4);
    EXPECT_FALSE(pppoe.controls().forwardEnabled);
    EXPECT_TRUE(pppoe.fieldPage().passwordStored);
    EXPECT_FALSE(pppoe.fieldPage().confirmStored);
    // Mode 3 needs no account values, so forward is enabled on an empty record.
    EXPECT_TRUE(open(3).controls().forwardEnabled);
}

// A stored hangup of 0 shows "600". The box stays disabled for connect mode 0 and is enabled once
// connect mode 1 is picked.
TEST_F(ParameterPageTest, PppoeHangupAndConnectMode) {
    data.PppoeHangupSeconds = 0;
    data.PppoeConnectMode = 0;
    ParameterPage& page = open(4);
    EXPECT_EQ(text5(box::kPppoeHangup).text(), "600");
    EXPECT_FALSE(page.controls().pppoeHangupEnabled);
    page.connectModeSelected(1);
    EXPECT_TRUE(page.controls().pppoeHangupEnabled);

    // A connect mode with no item of its own shows none and is kept.
    data.PppoeConnectMode = 2;
    // All three PPPoE account values are set so that next() passes its checks.
    data.PppoeHangupSeconds = 300;
    data.PppoeAccountId = data.PppoePassword = data.PppoePasswordConfirm = "z";
    ParameterPage& other = open(4);
    EXPECT_EQ(other.controls().connectMode, -1);
    EXPECT_TRUE(other.controls().pppoeHangupEnabled);
    // The unlisted mode 2 and the hangup of 300 survive a full NEXT unchanged.
    ASSERT_TRUE(other.next());
    EXPECT_EQ(data.PppoeConnectMode, 2);
    EXPECT_EQ(data.PppoeHangupSeconds, 300);
}

// The phone tab's lists show the downloaded dialing mode and dial-tone wait at their
// positions; a value outside the two entries selects none.
TEST_F(ParameterPageTest, ThePhoneListsShowTheDownloadedChoices) {
    // Values 0 and 1 select that list position; 2 and -1 select none (-1).
    const struct {
        int16_t dialing, tone;
        int dialingShown, toneShown;
    } cases[] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {2, -1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialing << " " << c.tone);
        data.DialingMode = c.dialing;
        data.DialToneDetect = c.tone;
        const ParameterControls& shownControls = open(0).controls();
        EXPECT_EQ(shownControls.dialingMode, c.dialingShown);
        EXPECT_EQ(shownControls.toneDetect, c.toneShown);
    }
}

TEST_F(ParameterPageTest, CollectReadsTheLeaseInMinutes) {
    // The box holds minutes, and collect stores seconds. "1.6" gives 1.6*60 = 96, not the 100
    // seconds that would load as "1.6". An empty box gives 0.
    const std::pair<const char*, int32_t> cases[] = {{"1.5", 90}, {"1.6", 96}, {"0", 0}, {"720", 43200}, {"", 0}};
    for (const auto& [shownText, seconds] : cases) {
        SCOPED_TRACE(shownText);
        // A value no case expects, so every case proves that collect wrote the field.
        data.DhcpLeaseSeconds = 12345;
        ParameterPage& page = open(3);
        text2(box::kLease).setText(shownText);
        page.collect();
        EXPECT_EQ(data.DhcpLeaseSeconds, seconds);
    }
}

// Load shows 100 s as "1.6" and a pool of 120 as "12". An unedited collect keeps 100 and 120,
// while an edit to "2" stores 2*60 = 120 s.
TEST_F(ParameterPageTest, AValueShownCutIsKeptUnlessEdited) {
    data.DhcpLeaseSeconds = 100;  // shows "1.6"
    data.DhcpPoolSize = 120;      // shows "12"
    ParameterPage& page = open(3);
    EXPECT_EQ(text2(box::kLease).text(), "1.6");
    EXPECT_EQ(text2(box::kPoolSize).text(), "12");
    page.collect();
    EXPECT_EQ(data.DhcpLeaseSeconds, 100);
    EXPECT_EQ(data.DhcpPoolSize, 120);

    retype(text2(box::kLease), "2");
    page.collect();
    EXPECT_EQ(data.DhcpLeaseSeconds, 120);
}

// An edit to each dial-up box, with its stored form: "(03)1-2" becomes "D03D1E2", so brackets are
// stored as D and the dash as E. Blanks are trimmed from the account and the confirm.
TEST_F(ParameterPageTest, CollectConvertsEveryDialupValue) {
    data.DialAccountId = "old";
    ParameterPage& page = open(0);
    retype(text3(box::kDialAccount), "  user  ");
    retype(text3(box::kDialPassword), "pw");
    retype(text3(box::kDialConfirm), " pw ");
    retype(text3(box::kPhone1), "(03)1-2");
    retype(text3(box::kDialHangup), "2550");
    text1(box::kDialDnsFirst).setText("");
    page.dialingModeSelected(1);
    page.toneDetectSelected(1);
    page.autoConnectClicked(true);
    ASSERT_TRUE(page.next());
    EXPECT_EQ(data.DialAccountId, "user");
    EXPECT_EQ(data.DialPasswordConfirm, "pw") << "blanks at the ends are removed";
    EXPECT_EQ(data.PhoneNumber1, "D03D1E2");
    EXPECT_EQ(data.DialHangupSeconds, 2550);
    EXPECT_EQ(data.Dns1[0], 0) << "an empty octet box stores 0";
    EXPECT_EQ(data.DialingMode, 1);
    EXPECT_EQ(data.DialToneDetect, 1);
    EXPECT_TRUE(data.AutoConnect);
    EXPECT_EQ(shown, std::vector<Page>{Page::kConfirm});
}

// Every value the page can write, as text, by name.
std::map<std::string, std::string> valuesOf(const AP_data& d) {
    // Writes all five elements, each followed by a dot, e.g. {192,168,0,1,0} gives
    // "192.168.0.1.0."; so a change to the fifth element would also be caught.
    auto ip = [](const ulvo::wizard::IpOctets& o) {
        std::string t;
        for (int16_t e : o) t += std::to_string(e) + ".";
        return t;
    };
    // A bool goes to the int overload, so true and false read "1" and "0".
    auto n = [](auto v) { return std::to_string(v); };
    // Covers fields the page never edits as well (network name, WEP key, channel, location, setup
    // password), so a stray write to any of them fails the comparison.
    return {
        {"LocalIpAddress", ip(d.LocalIpAddress)}, {"LocalSubnetMask", ip(d.LocalSubnetMask)},
        {"WanIpAddress", ip(d.WanIpAddress)},     {"WanSubnetMask", ip(d.WanSubnetMask)},
        {"DefaultRouter", ip(d.DefaultRouter)},   {"Dns1", ip(d.Dns1)},
        {"Dns2", ip(d.Dns2)},                     {"DialAccountId", d.DialAccountId},
        {"DialPassword", d.DialPassword},         {"DialPasswordConfirm", d.DialPasswordConfirm},
        {"PhoneNumber1", d.PhoneNumber1},         {"PhoneNumber2", d.PhoneNumber2},
        {"DialHangupSeconds", n(d.DialHangupSeconds)}, {"DialingMode", n(d.DialingMode)},
        {"AutoConnect", n(d.AutoConnect)},        {"DialToneDetect", n(d.DialToneDetect)},
        {"StaticWanIp", n(d.StaticWanIp)},        {"StaticLanIp", n(d.StaticLanIp)},
        {"DhcpClientId", d.DhcpClientId},         {"PppoeAccountId", d.PppoeAccountId},
        {"PppoePassword", d.PppoePassword},       {"PppoePasswordConfirm", d.PppoePasswordConfirm},
        {"PppoeHangupSeconds", n(d.PppoeHangupSeconds)}, {"PppoeConnectMode", n(d.PppoeConnectMode)},
        {"PppoeServiceName", d.PppoeServiceName}, {"EthernetDhcpServer", n(d.EthernetDhcpServer)},
        {"DhcpPoolSize", n(d.DhcpPoolSize)},      {"DhcpLeaseSeconds", n(d.DhcpLeaseSeconds)},
        {"NetworkName", d.NetworkName},           {"WepKey", d.WepKey},
        {"Channel", n(d.Channel)},                {"SystemLocation", d.SystemLocation},
        {"SetupPassword", d.SetupPassword},
    };
}

// Every box and control of every tab is given a new value, whatever the mode shows; the
// collect must take exactly the values of the mode (and, in cable modem mode, the client
// ID only from firmware 3.72 on) and leave every other value as it was.
TEST_F(ParameterPageTest, CollectTakesEveryValueOfTheModeAndNoOther) {
    using Taken = std::map<std::string, std::string>;
    // Address row r of the page is Text1(4r)..Text1(4r+3), typed below as 100 + box number;
    // the fifth element (each address's own before) is never the page's.
    enum Fifth { kLocal = 1, kLocalMask, kWan, kWanMask, kRouter, kDns1, kDns2 };
    // row(8, kRouter) gives "108.109.110.111.5.": boxes 8–11 as typed, plus the router's fifth
    // element, which is kept from before. The enum starts at 1 to match the 1 + k set below.
    auto row = [](int first, Fifth fifth) {
        std::string t;
        for (int i = 0; i < 4; ++i) t += std::to_string(100 + first + i) + ".";
        return t + std::to_string(fifth) + ".";
    };
    // The lease box is typed as "3", so 3 minutes become 180 seconds.
    const Taken dhcp = {{"DhcpPoolSize", "7"}, {"DhcpLeaseSeconds", "180"}};
    // map::insert keeps existing keys, so on a duplicate name the first map wins; the cases below
    // have none.
    auto with = [](Taken a, const Taken& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // In cable mode, rows 0–6 hold WAN, WAN mask, router, DNS 1, DNS 2, local and local mask.
    // StaticWanIp is 0 because staticClicked(false) runs for every mode but 2.
    const Taken cable =
        with(dhcp, {{"StaticWanIp", "0"}, {"WanIpAddress", row(0, kWan)}, {"WanSubnetMask", row(4, kWanMask)},
                    {"DefaultRouter", row(8, kRouter)}, {"Dns1", row(12, kDns1)}, {"Dns2", row(16, kDns2)},
                    {"LocalIpAddress", row(20, kLocal)}, {"LocalSubnetMask", row(24, kLocalMask)}});
    struct Case {
        int16_t mode;
        int16_t firmware;
        Taken taken;
    };
    // Mode 0 takes its DNS from boxes 28–35 (rows 7–8) and mode 4 from boxes 36–43 (rows 9–10).
    // "*345" is stored as "A345". The client ID keeps its blanks, while accounts and the service
    // name lose them. Mode 2 takes no DHCP values.
    const Case cases[] = {
        {0, 383, with(dhcp, {{"LocalIpAddress", row(0, kLocal)}, {"LocalSubnetMask", row(4, kLocalMask)},
                             {"Dns1", row(28, kDns1)}, {"Dns2", row(32, kDns2)}, {"DialAccountId", "acct"},
                             {"DialPassword", "pw1"}, {"DialPasswordConfirm", "pw2"}, {"PhoneNumber1", "A345"},
                             {"PhoneNumber2", "678B"}, {"DialHangupSeconds", "1200"}, {"DialingMode", "0"},
                             {"AutoConnect", "0"}, {"DialToneDetect", "1"}})},
        {1, 371, cable},
        {1, 372, with(cable, {{"DhcpClientId", " cid "}})},
        {2, 383, {{"StaticLanIp", "1"}, {"LocalIpAddress", row(0, kLocal)}, {"LocalSubnetMask", row(4, kLocalMask)},
                  {"DefaultRouter", row(8, kRouter)}}},
        {3, 383, with(dhcp, {{"LocalIpAddress", row(0, kLocal)}, {"LocalSubnetMask", row(4, kLocalMask)}})},
        {4, 383, with(dhcp, {{"LocalIpAddress", row(0, kLocal)}, {"LocalSubnetMask", row(4, kLocalMask)},
                             {"Dns1", row(36, kDns1)}, {"Dns2", row(40, kDns2)}, {"PppoeAccountId", "pacct"},
                             {"PppoePassword", "ppw1"}, {"PppoePasswordConfirm", "ppw2"},
                             {"PppoeHangupSeconds", "900"}, {"PppoeConnectMode", "1"}, {"PppoeServiceName", "svc2"},
                             {"EthernetDhcpServer", "1"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.firmware));
        // AP_data{} clears the scramble table as well, so it is rebuilt before the page opens.
        data = AP_data{};
        data.FieldScrambleTable = ulvo::wizard::BuildFieldScrambleTable();
        data.FirmwareVersion = c.firmware;
        // Every value before the page its own, and unlike what the page takes.
        int16_t k = 0;
        // Address k gets {10+k, 20+k, 30+k, 40+k, 1+k}. For example, Dns1 (k = 5) is
        // {15,25,35,45,6} and Dns2 (k = 6) is {16,26,36,46,7}, which the load checks below expect
        // as "15" and "46".
        for (auto* address : {&data.LocalIpAddress, &data.LocalSubnetMask, &data.WanIpAddress, &data.WanSubnetMask,
                              &data.DefaultRouter, &data.Dns1, &data.Dns2}) {
            *address = {static_cast<int16_t>(10 + k), static_cast<int16_t>(20 + k), static_cast<int16_t>(30 + k),
                        static_cast<int16_t>(40 + k), static_cast<int16_t>(1 + k)};
            ++k;
        }
        data.DialAccountId = "old acct";
        data.DialPassword = "old pw";
        data.DialPasswordConfirm = "old pwc";
        data.PhoneNumber1 = "1";
        data.PhoneNumber2 = "2";
        data.DialHangupSeconds = 60;
        data.DialingMode = 1;
        data.DialToneDetect = 0;
        data.PppoeConnectMode = 2;
        data.AutoConnect = true;
        data.StaticWanIp = true;
        data.StaticLanIp = false;
        data.EthernetDhcpServer = false;
        data.DhcpClientId = "old cid";
        data.PppoeAccountId = "old pacct";
        data.PppoePassword = data.PppoePasswordConfirm = "old ppw";
        data.PppoeHangupSeconds = 120;
        data.PppoeServiceName = "old svc";
        data.DhcpPoolSize = 20;
        data.DhcpLeaseSeconds = 600;
        data.NetworkName = "net";
        data.WepKey = "12345";
        data.Channel = 3;
        data.SystemLocation = "here";
        data.SetupPassword = "setup";
        // The snapshot taken before the page opens is the baseline for every value the mode must
        // leave alone.
        const std::map<std::string, std::string> before = valuesOf(data);

        ParameterPage& page = open(c.mode);
        // What the load put in the boxes of the mode's own tabs.
        const std::vector<std::pair<ModelTextBox*, std::string>> shownAtLoad[] = {
            {{&text3(box::kDialAccount), "old acct"}, {&text3(box::kPhone1), "1"}, {&text3(box::kDialHangup), "60"},
             {&text1(box::kDialDnsFirst), "15"}, {&text1(box::kDialDnsFirst + 7), "46"}},
            {}, {}, {},
            {{&text5(box::kPppoeAccount), "old pacct"}, {&text5(box::kServiceName), "old svc"},
             {&text5(box::kPppoeHangup), "120"}, {&text1(box::kPppoeDnsFirst), "15"},
             {&text1(box::kPppoeDnsFirst + 7), "46"}},
        };
        for (const auto& [shownBox, text] : shownAtLoad[c.mode]) EXPECT_EQ(shownBox->text(), text);
        if (c.mode != 2) {
            EXPECT_EQ(text2(box::kPoolSize).text(), "20");
        }
        // Every octet box of every row is typed, including rows the mode hides, so a row that
        // should not be taken would show up in the result.
        for (int i = 0; i < box::kOctetBoxes; ++i) retype(text1(i), std::to_string(100 + i));
        retype(text2(box::kPoolSize), "7");
        retype(text2(box::kLease), "3");
        const std::pair<int, const char*> dial[] = {{box::kDialAccount, " acct "}, {box::kDialPassword, " pw1 "},
                                                    {box::kDialConfirm, "pw2"},    {box::kPhone1, "*345"},
                                                    {box::kPhone2, "678#"},        {box::kDialHangup, "1200"}};
        for (const auto& [i, typed] : dial) retype(text3(i), typed);
        retype(text4(), " cid ");
        const std::pair<int, const char*> pppoe[] = {{box::kPppoeAccount, " pacct "}, {box::kPppoePassword, "ppw1"},
                                                     {box::kPppoeConfirm, "ppw2"},    {box::kPppoeHangup, "900"},
                                                     {box::kServiceName, " svc2 "}};
        for (const auto& [i, typed] : pppoe) retype(text5(i), typed);
        // Checked only in LAN mode. The other modes get false, which cable mode stores as
        // StaticWanIp 0.
        page.staticClicked(c.mode == 2);
        page.dialingModeSelected(0);
        page.toneDetectSelected(1);
        page.autoConnectClicked(false);
        page.connectModeSelected(1);
        page.dhcpServerClicked(true);
        // collect() rather than next(), so no check or store runs and errors must stay empty.
        page.collect();

        std::map<std::string, std::string> expected = before;
        // at() throws on a misspelled name, so each name in the table must exist in valuesOf().
        for (const auto& [name, value] : c.taken) expected.at(name) = value;
        const std::map<std::string, std::string> after = valuesOf(data);
        for (const auto& [name, value] : expected) EXPECT_EQ(after.at(name), value) << name;
        EXPECT_TRUE(errors.empty());
    }
}

// next() checks in a fixed order: the dial-up passwords, then the PPPoE pair (even in dial-up
// mode), then the lease, then the store. A failed check returns false before anything is collected
// or stored and moves the focus to the box at fault.
TEST_F(ParameterPageTest, NextChecksPasswordsRangesAndTheAddressPlan) {
    data.DialAccountId = data.DialPassword = data.DialPasswordConfirm = "a";
    data.PhoneNumber1 = "1";
    ParameterPage& page = open(0);
    retype(text3(box::kDialConfirm), "b");
    text5(box::kPppoeConfirm).setText("mismatch too");
    // Kept to show that a failed check collects nothing.
    const int16_t hangup = data.DialHangupSeconds;
    retype(text3(box::kDialHangup), "2000");
    EXPECT_FALSE(page.next());
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PasswordMismatch}) << "the dial-up pair first";
    EXPECT_TRUE(text3(box::kDialConfirm).hasFocus());
    EXPECT_EQ(data.DialHangupSeconds, hangup) << "nothing collected";
    EXPECT_EQ(stores, 0);

    errors.clear();
    retype(text3(box::kDialConfirm), "a");
    EXPECT_FALSE(page.next());
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PasswordMismatch});
    EXPECT_TRUE(text5(box::kPppoeConfirm).hasFocus());

    errors.clear();
    text5(box::kPppoeConfirm).setText("");
    text2(box::kLease).setText("0");  // set without the focus ever leaving the box
    EXPECT_FALSE(page.next());
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::LeaseTimeError});

    errors.clear();
    text2(box::kLease).setText("1");
    storeResult = -1;
    // A failing store comes after collect, so collected values stay but no page is shown.
    EXPECT_FALSE(page.next());
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::AddressPlanError});
    EXPECT_EQ(data.DialHangupSeconds, 2000) << "the collected values stay";
    EXPECT_TRUE(shown.empty());

    storeResult = 0;
    EXPECT_TRUE(page.next());
    EXPECT_EQ(shown, std::vector<Page>{Page::kConfirm});
}

TEST_F(ParameterPageTest, SaveWritesAFileAndStays) {
    // A folder named after the process ID, so parallel runs do not share files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ostrel-save-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ParameterPage& page = open(3);
    retype(text2(box::kPoolSize), "20");

    saveFile = "";  // the user cancels the dialog
    // The store runs even when the dialog is cancelled; nothing is written.
    page.save();
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    saveFile = (folder / "local.cfg").string();
    page.save();
    AP_data loaded;
    loaded.FieldScrambleTable = data.FieldScrambleTable;
    loaded.FirmwareVersion = 383;
    // Reading the file back shows the edited pool size and the connection mode were both written.
    ASSERT_TRUE(LoadConfigFile(loaded, saveFile));
    EXPECT_EQ(loaded.DhcpPoolSize, 20);
    EXPECT_EQ(loaded.ConnectionMode, 3);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(shown.empty()) << "the page stays";

    // A missing folder makes the write fail, which is reported as ConfigSaveError.
    saveFile = (folder / "no-such" / "x.cfg").string();
    page.save();
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::ConfigSaveError});
    std::filesystem::remove_all(folder);
}

// While BACK is held down, leaving a box with a bad value reports nothing. back() then drops the
// edits, returns to the mode page and sets CurrentOperation to BackToModePage.
TEST_F(ParameterPageTest, BackDropsTheEditsAndClosingAsks) {
    data.DhcpPoolSize = 16;
    ParameterPage& page = open(3);
    retype(text2(box::kPoolSize), "0");
    page.backPressed();
    text2(box::kPoolSize).focus();
    model(text1(0)).focus();  // the focus leaves the bad box while BACK is held
    EXPECT_TRUE(errors.empty());
    page.back();
    EXPECT_EQ(shown, std::vector<Page>{Page::kSelectMode});
    EXPECT_EQ(data.CurrentOperation, OperationKind::BackToModePage);
    EXPECT_EQ(data.DhcpPoolSize, 16);

    // A press released without a click: the checks work again.
    ParameterPage& again = open(3);
    again.backPressed();
    again.backReleased();
    retype(text2(box::kPoolSize), "0");
    text1(0).focus();
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PoolSizeError});

    // The first close question is answered Cancel, so the program goes on. The second ask ends it,
    // and both times message 2029 is shown.
    recorder_.answerNext(ulvo::ui::Answer::kCancel);
    EXPECT_FALSE(again.closeRequested());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(again.closeRequested());
    EXPECT_TRUE(ended);
    EXPECT_EQ(recorder_.textNumbers(), (std::vector<int>{2029, 2029}));
}

}  // namespace
