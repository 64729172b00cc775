// The connection-mode page's boxes (key, system texts, setup password, network name) as the
// user types into them, and the page's NEXT, modem, channel and firmware rules.
#include <gtest/gtest.h>

#include "tests/wizard_custom/field_bench.h"
#include "wizard/custom/mode_rules.h"

namespace {

using namespace ostrel;
using ostrel_test::ModelBench;
using ostrel_test::QtBench;

// The fixture is typed over the two benches in Benches, so every ModeBoxes test runs once per
// bench and the key, system, password and network-name rules must hold the same way on both.
template <typename Bench>
class ModeBoxes : public ::testing::Test {
protected:
    Bench bench;
    TextBox& keyBox() { return bench.mode.key.box(0); }
    // A downloaded key, as the page's load shows it.
    void downloaded(const std::string& key) {
        // keyEdited is cleared before the key is shown, so each test, and each pass of a loop,
        // starts from an unedited downloaded key whatever an earlier pass typed.
        bench.keyEdited = false;
        KeyBoxRule::show(keyBox(), false, key);
    }
};

using Benches = ::testing::Types<ModelBench, QtBench>;
TYPED_TEST_SUITE(ModeBoxes, Benches);

TYPED_TEST(ModeBoxes, ADownloadedKeyIsMaskedLockedAndOnlyReplaced) {
    auto& b = this->bench;
    this->downloaded("ab3d5");
    EXPECT_TRUE(b.masked(this->keyBox()));
    EXPECT_TRUE(b.locked(this->keyBox()));

    b.focus(this->keyBox());
    // With only part of the key selected, typing changes nothing. The "x" is dropped without a
    // sound, and only the refused blank beeps, so beeps ends at 1 and keyEdited stays false.
    this->keyBox().select(2, 0);
    b.type("x");
    b.type(" ");
    EXPECT_EQ(this->keyBox().text(), "ab3d5");
    EXPECT_EQ(b.beeps, 1) << "only the blank beeps";
    EXPECT_FALSE(b.keyEdited);

    // Only with the whole key selected does typing replace it. The key then counts as edited, and
    // the box drops both the mask and the lock.
    this->keyBox().selectAll();
    b.type("Q");
    EXPECT_EQ(this->keyBox().text(), "Q");
    EXPECT_TRUE(b.keyEdited);
    EXPECT_FALSE(b.masked(this->keyBox()));
    EXPECT_FALSE(b.locked(this->keyBox()));
}

TYPED_TEST(ModeBoxes, DeleteOrBackspaceEmptiesADownloadedKey) {
    auto& b = this->bench;
    // Both passes run the same steps, one pressing Delete and one Backspace. Each pass shows the
    // key again and ends by leaving the box, so the second pass never starts from the first one's
    // typed text.
    for (bool useDelete : {true, false}) {
        this->downloaded("0x1234567890");
        b.focus(this->keyBox());
        this->keyBox().select(4, 0);
        if (useDelete) {
            b.key(key::kDelete);
        } else {
            b.backspace();
        }
        EXPECT_EQ(this->keyBox().text(), "");
        EXPECT_TRUE(b.keyEdited);
        // Worked through, "k-*y 1~\x7f" keeps k, drops - and *, keeps y, drops the blank, keeps 1
        // and ~, and drops 127, which leaves "ky1~".
        b.type("k-*y 1~\x7f");
        EXPECT_EQ(this->keyBox().text(), "ky1~") << "a typed key takes no blank, * or -, and codes up to 126";
        b.leave();
    }
}

TYPED_TEST(ModeBoxes, TheSystemPasswordAndNameBoxesFilterTheirCharacters) {
    auto& b = this->bench;
    b.focus(b.mode.system.box(0));
    // Codes 1 to 126 pass ("~" is the last); 127 and the bytes above are refused.
    b.type("Ann Lee~\x7f\xe9");
    EXPECT_EQ(b.mode.system.box(0).text(), "Ann Lee~");
    b.focus(b.mode.password.box(0));
    b.type("pa ss~");
    EXPECT_EQ(b.mode.password.box(0).text(), "pass~");
    b.focus(b.mode.networkName.box(0));
    b.type("my net");
    EXPECT_EQ(b.mode.networkName.box(0).text(), "my net");
    EXPECT_EQ(b.beeps, 3);
    b.type(std::string(40, 'n'));
    EXPECT_EQ(b.mode.networkName.box(0).text().size(), 32u);
    b.focus(b.mode.system.box(1));
    b.type("\x01");
    EXPECT_EQ(b.beeps, 3) << "code 1 (Control and A) is one the filter passes";
}

TYPED_TEST(ModeBoxes, TheNetworkNameIsCheckedOnLeavingItsBox) {
    auto& b = this->bench;
    TextBox& name = b.mode.networkName.box(0);
    const std::pair<const char*, int> cases[] = {{"aNy", mode_text::kNameAny}, {"", mode_text::kNameLength},
                                                 {"any1", 0}, {"x", 0}};
    for (const auto& [text, refusal] : cases) {
        SCOPED_TRACE(text);
        b.informed.clear();
        // The text is set while page.loading is true, so the only check under test is the one run
        // on leaving the box.
        b.page.loading = true;
        name.setText(text);
        b.page.loading = false;
        b.focus(name);
        b.leave();
        // "aNy" is refused while "any1" passes, so the comparison with "any" ignores case. A
        // refusal informs once, with the name title, and keeps the focus in the name box.
        if (refusal == 0) {
            EXPECT_TRUE(b.informed.empty());
        } else {
            EXPECT_EQ(b.informed, (std::vector<std::pair<int, int>>{{refusal, mode_text::kNameTitle}}));
            EXPECT_TRUE(b.hasFocus(name));
        }
    }
}

TYPED_TEST(ModeBoxes, TheAdministratorAndLocationAreSelectedTogether) {
    auto& b = this->bench;
    b.mode.system.box(0).setText("admin");
    b.mode.system.box(1).setText("room 2");
    // Focusing the location selects the whole of both boxes, 6 characters in "room 2" and 5 in
    // "admin".
    b.focus(b.mode.system.box(1));
    EXPECT_EQ(b.mode.system.box(1).selLength(), 6);
    EXPECT_EQ(b.mode.system.box(0).selLength(), 5);
}

TEST(ModeNext, KeyNameAndPasswordDecide) {
    struct Case {
        size_t key, name, password;
        bool enabled;
    };
    // Among the key lengths tried, only 0, 5 and 12 enable NEXT. The name must be 1 to 32
    // characters long, and an empty password disables NEXT.
    const Case cases[] = {
        {0, 1, 1, true},  {5, 32, 1, true},  {12, 8, 3, true}, {4, 8, 3, false}, {6, 8, 3, false},
        {11, 8, 3, false}, {5, 0, 3, false}, {5, 33, 3, false}, {5, 8, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modeNextEnabled(std::string(c.key, 'k'), std::string(c.name, 'n'), std::string(c.password, 'p')),
                  c.enabled)
            << c.key << " " << c.name << " " << c.password;
    }
}

TEST(ModeLoad, ModemProbeChannelsAndFirmware) {
    // Only with the flag false and the exact upper-case "MERLO HAVEN" does the result come out 1.
    // Mixed case, a cut name, or the flag set all give 2.
    EXPECT_EQ(modemPresence(false, "V.90 Modem: MERLO HAVEN rev 2"), 1);
    EXPECT_EQ(modemPresence(false, "V.90 Modem: Merlo Haven"), 2);
    EXPECT_EQ(modemPresence(false, "V.90 Modem: MERLO HAVE"), 2);
    EXPECT_EQ(modemPresence(true, "V.90 Modem: MERLO HAVEN"), 2);

    // Unset entries are 0. The list stops at the first 0, so the 3 after it is dropped and
    // channels is {1, 6, 11, 6}. A channel that is not in the list selects index 0.
    const int16_t list[15] = {1, 6, 11, 6, 0, 3};
    ChannelChoice choice = channelChoice(list, 15, 6);
    EXPECT_EQ(choice.channels, (std::vector<int>{1, 6, 11, 6}));
    EXPECT_EQ(choice.selected, 3) << "the last entry equal to the channel";
    EXPECT_EQ(channelChoice(list, 15, 13).selected, 0);
    const int16_t full[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Sixteen entries are passed, but at most 15 channels are taken.
    EXPECT_EQ(channelChoice(full, 16, 1).channels.size(), 15u);

    struct Case {
        int firmware;
        bool back, dsl, locked, notice;
        const char* version;
    };
    // With back false, DSL is on from 382 up. With back set, it is already on at 377. The notice
    // shows for 371, 372, 376 and 382 without back, and never with back or from 383 up. Only 371
    // locks the name and password.
    const Case cases[] = {
        {376, false, false, false, true, "3.76"}, {371, false, false, true, true, "3.71"},
        {383, false, true, false, false, "3.83"}, {384, false, true, false, false, "3.84"},
        {377, true, true, false, false, "3.77"},  {372, false, false, false, true, "3.72"},
        {382, false, true, false, true, "3.82"},  {382, true, true, false, false, "3.82"},
        // The text is the first digit, a point and the next two, however many follow.
        {1005, false, true, false, false, "1.00"},
    };
    for (const Case& c : cases) {
        const FirmwareView view = firmwareView(c.firmware, c.back);
        EXPECT_EQ(view.dslEnabled, c.dsl) << c.firmware;
        EXPECT_EQ(view.nameAndPasswordLocked, c.locked) << c.firmware;
        EXPECT_EQ(view.notice, c.notice) << c.firmware;
        EXPECT_EQ(view.versionText, c.version);
    }
}

}  // namespace
