// The profile dialog on a lab machine: what its fields take, when CONNECT and SAVE are
// offered, the network-name list, and what SAVE stores.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "panel/window/profile_dialog.h"
#include "panel/window/texts.h"
#include "tests/panel_window/window_fixture.h"
#include "tests/support/machine_locale.h"
#include "tests/support/qt_typing.h"
#include "ui/dialog_support.h"
#include "ui/drop_down_combo.h"
#include "ui/profile_fields.h"

namespace wlumora_test {
namespace {

using namespace wlumora;

// Each row pairs a key with whether the key rule should accept it. The accepted keys are an empty
// key, exactly five characters (a space among them is fine), or "0x" or "0X" followed by exactly
// ten hex digits. The refused keys are four or six characters, nine or eleven hex digits, non-hex
// digits, a wrong prefix, a 0x7F byte, and ten asterisks.
TEST(KeyRule, LengthsAndCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"abcde", true},
        {"ab de", true},
        {"0x0123456789", true},
        {"0XABCDEF0123", true},
        {"0xabcdef0123", true},
        {"abcd", false},
        {"abcdef", false},
        {"0x012345678", false},
        {"0x0123456789a", false},
        {"0x01234567zz", false},
        {"1x0123456789", false},
        {"00x123456789", false},
        {"ab\x7f" "de", false},
        {"**********", false},
    };
    // Streaming the key into the failure message names the failing row, so one loop can cover the
    // whole table.
    for (const auto& [key, valid] : cases) EXPECT_EQ(ulvo::ui::keyTextValid(key), valid) << "'" << key << "'";
}

// The fixture opens a ProfileDialog on one slot of the owner's profile list and finds its controls
// by their control names. Every accessor reads the dialog held in dialog_, so open must run first.
class ProfileDialogTest : public WindowTest {
protected:
    void SetUp() override { startMachine(); }

    // Assigning to dialog_ destroys any dialog opened earlier, so one test can open several slots
    // in turn. The events are processed so the dialog's initial state settles before the test
    // reads any control.
    ProfileDialog& open(int slot) {
        dialog_ = std::make_unique<ProfileDialog>(owner(), *messages_, requestForSlot(owner().profiles(), slot));
        dialog_->show();
        QApplication::processEvents();
        return *dialog_;
    }
    // The dialog is reset before the base fixture's teardown, so it is gone before the shared
    // machine and owner are taken down.
    void TearDown() override {
        dialog_.reset();
        WindowTest::TearDown();
    }
    template <typename Widget>
    Widget* control(int id) const {
        // A missing control is recorded as a failure naming its id rather than ending the test;
        // the null pointer is still returned to the caller.
        auto* widget = dialog_->findChild<Widget*>(ulvo::ui::controlName(id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }
    QLineEdit* nickname() const { return control<QLineEdit>(profilectl::kNickname); }
    ulvo::ui::DropDownComboBox* networkName() const { return control<ulvo::ui::DropDownComboBox>(profilectl::kNetworkName); }
    QLineEdit* key() const { return control<QLineEdit>(profilectl::kKey); }
    QCheckBox* peer() const { return control<QCheckBox>(profilectl::kPeerToPeer); }
    QComboBox* channel() const { return control<QComboBox>(profilectl::kChannel); }
    QPushButton* connectButton() const { return control<QPushButton>(profilectl::kConnect); }
    QPushButton* saveButton() const { return control<QPushButton>(profilectl::kSave); }

    // retype replaces a field's whole text, while typeText adds characters to it; both forward to
    // the shared typing helpers.
    static void retype(QWidget* field, const QString& text) { ulvo::test::retype(field, text); }
    static void typeText(QWidget* field, const QString& text) { ulvo::test::typeText(field, text); }

    std::unique_ptr<ProfileDialog> dialog_;
};

TEST_F(ProfileDialogTest, ButtonsFollowTheFields) {
    // Slot 4 starts empty. The channel list is disabled with no current item, yet it already holds
    // its 11 entries.
    ProfileDialog& dialog = open(4);  // an empty slot: a new profile
    EXPECT_FALSE(connectButton()->isEnabled());
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_FALSE(channel()->isEnabled());
    EXPECT_EQ(channel()->currentIndex(), -1);
    EXPECT_EQ(channel()->count(), 11);

    struct Step {
        QWidget* field;
        const char* text;
        bool enabled;
    };
    // Traced in order, the steps show both buttons need a nickname, a network name and a key that
    // passes the rule. "abc" and the nine-digit hex key turn both buttons off, the empty key turns
    // them back on, and clearing either name turns them off again.
    const Step steps[] = {
        {nickname(), "Office", false},          {networkName()->lineEdit(), "office-net", true},
        {key(), "abc", false},                  {key(), "abcde", true},
        {key(), "0x0123456789", true},          {key(), "0x012345678", false},
        {key(), "", true},                      {nickname(), "", false},
        {nickname(), "Office", true},           {networkName()->lineEdit(), "", false},
    };
    for (const Step& step : steps) {
        retype(step.field, QString::fromLatin1(step.text));
        // CONNECT and SAVE are checked at every step, so they must always switch together.
        EXPECT_EQ(connectButton()->isEnabled(), step.enabled) << step.text;
        EXPECT_EQ(saveButton()->isEnabled(), step.enabled) << step.text;
    }
    // Retyping the key at any point marks it edited for the rest of the dialog's life.
    EXPECT_TRUE(dialog.editor().keyEdited());
}

// The fields read from the top: nickname, network name and key, each under its label and
// starting where it does, and ending where the channel list ends; below them on one line
// the peer-to-peer box and its label, then the channel's label and list; no control
// covers another and every label shows its whole text.
TEST_F(ProfileDialogTest, EachFieldStandsUnderItsLabel) {
    ProfileDialog& dialog = open(0);
    // The minimum width is 147 dialog units, converted with this dialog's own metrics.
    EXPECT_EQ(dialog.minimumWidth(), ulvo::ui::dialogUnits(&dialog, 147, 0).width()) << "147 dialog units wide";
    // Each control's origin is mapped into dialog coordinates, so rectangles of controls with
    // different parents can be compared.
    const auto box = [&](int id) {
        const QWidget* w = control<QWidget>(id);
        return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    };
    using namespace profilectl;
    // below starts at the row just under the previous field, so each label must sit beneath the
    // field above it.
    int below = 0;
    for (const auto& [label, field] : {std::pair{kNicknameLabel, kNickname}, {kNetworkNameLabel, kNetworkName},
                                       {kKeyLabel, kKey}}) {
        EXPECT_GE(box(label).top(), below) << label;
        EXPECT_LT(box(label).bottom(), box(field).top()) << label;
        EXPECT_EQ(box(label).left(), box(field).left()) << label;
        EXPECT_EQ(box(field).right(), box(kChannel).right()) << field << " ends where the channel list ends";
        below = box(field).bottom() + 1;
    }
    const int row[] = {kPeerToPeer, kPeerToPeerLabel, kChannelLabel, kChannel};
    for (size_t i = 0; i < std::size(row); ++i) {
        EXPECT_GE(box(row[i]).top(), below) << row[i];
        // The two-way middle test counts a control as on the peer-to-peer line when each one's
        // vertical centre lies inside the other, even if their heights differ.
        const int middle = box(row[i]).center().y(), peerMiddle = box(kPeerToPeer).center().y();
        EXPECT_TRUE(box(kPeerToPeer).top() <= middle && middle <= box(kPeerToPeer).bottom() &&
                    box(row[i]).top() <= peerMiddle && peerMiddle <= box(row[i]).bottom())
            << row[i] << " shares the peer-to-peer line";
        // Each control in the row starts to the right of the previous one's right edge.
        if (i > 0) {
            EXPECT_GT(box(row[i]).left(), box(row[i - 1]).right()) << row[i];
        }
    }
    const int all[] = {kNicknameLabel, kNickname,        kNetworkNameLabel, kNetworkName, kKeyLabel,
                       kKey,           kPeerToPeerLabel, kPeerToPeer,       kChannelLabel, kChannel};
    // All ten controls are checked in pairs, 45 pairs in all.
    for (size_t i = 0; i < std::size(all); ++i) {
        for (size_t j = i + 1; j < std::size(all); ++j) {
            EXPECT_FALSE(box(all[i]).intersects(box(all[j]))) << all[i] << " and " << all[j];
        }
    }
    for (const int label : {kNicknameLabel, kNetworkNameLabel, kKeyLabel, kPeerToPeerLabel, kChannelLabel}) {
        // A label at least as wide as its size hint shows its whole text.
        EXPECT_GE(box(label).width(), control<QLabel>(label)->sizeHint().width()) << label;
    }
}

TEST_F(ProfileDialogTest, RefusedCharactersPutTheLastGoodTextBack) {
    open(0);
    // Each refusal below restores the text as it stood before the refused input and beeps once.
    // That is why three refusals end with three beeps.
    retype(nickname(), QStringLiteral("Caf"));
    typeText(nickname(), QStringLiteral("\u00e9"));  // beyond 0x7E
    EXPECT_EQ(nickname()->text(), QStringLiteral("Caf"));
    retype(key(), QStringLiteral("ab d"));
    typeText(key(), QStringLiteral("\u00ff"));
    EXPECT_EQ(key()->text(), QStringLiteral("ab d"));
    // A plain character typed after a refusal is still accepted, so a refusal does not block later
    // typing.
    QTest::keyClicks(key(), QStringLiteral("e"));
    EXPECT_EQ(key()->text(), QStringLiteral("ab de"));
    // The network-name edit gets focus first so the key clicks reach it.
    networkName()->lineEdit()->setFocus();
    QTest::keyClicks(networkName()->lineEdit(), QStringLiteral("net"));
    typeText(networkName()->lineEdit(), QStringLiteral("\u00e0"));
    EXPECT_EQ(networkName()->currentText(), QStringLiteral("net"));
    EXPECT_EQ(recorder_->beeps, 3);
}

TEST_F(ProfileDialogTest, AStoredKeyIsMaskedAndKeptWhenSavedUntouched) {
    // Stored number 2 is panel slot 1, since stored numbers run one above the slot index. Making
    // it current ties the network label to its nickname.
    store(2, makeProfile("Home", "home-net", "0x0a1b2c3d4e"));
    owner().reread();
    owner().setCurrent(2);
    ProfileDialog& dialog = open(1);
    EXPECT_EQ(key()->text(), QStringLiteral("**********"));
    EXPECT_TRUE(connectButton()->isEnabled());
    // An untouched stored profile can connect, but SAVE waits for a change.
    EXPECT_FALSE(saveButton()->isEnabled());
    retype(nickname(), QStringLiteral("Home 2"));
    ASSERT_TRUE(saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const AccessPointProfile after = stored(2);
    EXPECT_STREQ(after.configName, "Home 2");
    EXPECT_STREQ(after.keyText, "0x0a1b2c3d4e");
    EXPECT_STREQ(owner().profiles()[1].configName, "Home 2");
    EXPECT_EQ(owner().networkLabel, "Home 2") << "the profile in use names the network";
}

TEST_F(ProfileDialogTest, TypingIntoTheMaskMakesTheKeyEditedAndInvalid) {
    store(3, makeProfile("Shop", "shop-net", "abcde"));
    owner().reread();
    open(2);
    key()->setFocus();
    // The cursor moves to the end without selecting, so "x" is appended to the mask. Eleven
    // characters fail the key rule.
    key()->end(false);
    QTest::keyClicks(key(), QStringLiteral("x"));
    EXPECT_FALSE(saveButton()->isEnabled());
    bool closes = true;
    // The store is called directly. Its callback receives false, which means the dialog would stay
    // open, and the key help text is shown.
    dialog_->editor().store([&](bool stored) { closes = stored; });
    EXPECT_FALSE(closes);
    EXPECT_EQ(shown(), (std::vector<int>{text::kKeyHelp}));
    EXPECT_STREQ(stored(3).keyText, "abcde");
}

TEST_F(ProfileDialogTest, PeerToPeerNeedsANameOfItsOwn) {
    store(1, makeProfile("Desk", "desk-net"));
    owner().reread();
    open(0);
    EXPECT_EQ(channel()->currentIndex(), -1);
    // Ticking peer-to-peer enables the channel list and preselects channel 3.
    QTest::mouseClick(peer(), Qt::LeftButton);
    EXPECT_TRUE(channel()->isEnabled());
    EXPECT_EQ(channel()->currentText(), QStringLiteral("3"));

    // "Any" is refused in any letter case, but " ANY" with a leading space is stored. So the
    // comparison ignores case and does not trim spaces.
    const std::pair<const char*, bool> names[] = {{"Any", false}, {"aNY", false}, {" ANY", true}};
    for (const auto& [name, stores] : names) {
        recorder_->clear();
        retype(networkName()->lineEdit(), QString::fromLatin1(name));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // A refused name keeps the dialog open and leaves both the stored and the panel copy as
        // "desk-net". A stored name closes the dialog.
        EXPECT_EQ(dialog_->isVisible(), !stores) << name;
        EXPECT_EQ(shown(), stores ? std::vector<int>{} : std::vector<int>{text::kAnyInPeerToPeer}) << name;
        EXPECT_STREQ(stored(1).desiredSsid, stores ? name : "desk-net") << name;
        EXPECT_STREQ(owner().profiles()[0].desiredSsid, stores ? name : "desk-net") << name;
    }
    EXPECT_EQ(stored(1).createIbss, 1);
    EXPECT_EQ(stored(1).ownChannel, 3);

    // A stored peer-to-peer profile opens ticked, on its own channel.
    store(2, makeProfile("Party", "party-net", "", true, 6));
    owner().reread();
    open(1);
    EXPECT_TRUE(peer()->isChecked());
    EXPECT_TRUE(channel()->isEnabled());
    EXPECT_EQ(channel()->currentText(), QStringLiteral("6"));
    // Unticking both disables the list and clears its selection.
    QTest::mouseClick(peer(), Qt::LeftButton);
    EXPECT_FALSE(channel()->isEnabled());
    EXPECT_EQ(channel()->currentIndex(), -1) << "unticked: no channel";
}

TEST_F(ProfileDialogTest, AFailedStoreKeepsTheStoredProfile) {
    // The store fails for the whole registry, or for this profile alone while the slot
    // itself could still be emptied: a key the library refuses, kept in the panel's copy
    // and saved untouched behind the mask.
    const struct Case {
        const char* name;
        bool writable;
        const char* panelKey;
    } cases[] = {
        {"registry not writable", false, nullptr},
        {"key refused by the library", true, "0xnothexnoth"},
    };
    for (const Case& c : cases) {
        recorder_->clear();
        // Each case starts from a freshly stored profile, so the previous case's panel key does
        // not carry over.
        store(5, makeProfile("Lab", "lab-net", "abcde"));
        owner().reread();
        // Only the panel's copy of the key changes. The stored key stays "abcde", and the dialog
        // is opened from this copy.
        if (c.panelKey != nullptr) ulvo::ui::copyField(owner().profiles()[4].keyText, c.panelKey);
        open(4);
        retype(networkName()->lineEdit(), QStringLiteral("other-net"));
        // The registry is made unwritable only around the click, so setup and the checks that
        // follow read normally.
        setLocalMachineWritable(c.writable);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        setLocalMachineWritable(true);
        EXPECT_TRUE(dialog_->isVisible()) << c.name;
        EXPECT_EQ(shown(), (std::vector<int>{text::kSaveFailed})) << c.name;
        const AccessPointProfile after = stored(5);
        EXPECT_STREQ(after.configName, "Lab") << c.name;
        EXPECT_STREQ(after.desiredSsid, "lab-net") << c.name;
        EXPECT_STREQ(after.keyText, "abcde") << c.name;
        EXPECT_STREQ(owner().profiles()[4].desiredSsid, "lab-net") << c.name;
    }
}

TEST_F(ProfileDialogTest, TheListHoldsEachNetworkHeardOnce) {
    // "alpha" is heard twice, but the list must show it once, in the order the names were first
    // heard.
    lab().ctl("card scan add", "alpha");
    lab().ctl("card scan add", "beta");
    lab().ctl("card scan add", "alpha");
    store(1, makeProfile("Lab", ""));
    owner().reread();
    open(0);
    std::vector<std::string> names;
    // droppingDown is called directly, and its callback receives the names the scan produced.
    dialog_->editor().droppingDown([&](const std::vector<std::string>& scanned) { names = scanned; });
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"}));
    // Closing the list without a pick while the name is empty takes the buttons away: the
    // stored profile without a network name offered CONNECT.
    ASSERT_TRUE(connectButton()->isEnabled());
    dialog_->editor().selectionChanged();  // a pick from an earlier drop-down offers SAVE too
    ASSERT_TRUE(dialog_->editor().saveEnabled());
    // Opening and closing the list without a pick. The events are processed so the close is
    // handled before the buttons are checked.
    networkName()->showPopup();
    networkName()->hidePopup();
    QApplication::processEvents();
    EXPECT_FALSE(dialog_->editor().saveEnabled());
    EXPECT_FALSE(connectButton()->isEnabled());
    bool scannedAgain = false;
    dialog_->editor().droppingDown([&](const std::vector<std::string>&) { scannedAgain = true; });
    EXPECT_TRUE(scannedAgain) << "each drop-down scans afresh";
    // Showing a heard name and then reporting a selection turns SAVE back on.
    dialog_->editor().networkNameShown("beta");
    dialog_->editor().selectionChanged();
    EXPECT_TRUE(dialog_->editor().saveEnabled());
}

// On a Japanese machine each box refuses a look-alike by every way in, and a stored
// profile saved untouched keeps the bytes of its nickname and network name.
TEST_F(ProfileDialogTest, EveryBoxIsCheckedAndAStoredProfileKeepsItsBytes) {
    const ulvo::test::MachineLocale japanese(1041);
    // The names are kept as raw bytes in std::string, so the comparisons below are byte for byte
    // rather than through QString.
    const std::string nickname = "\xFA\x4A" "home";
    const std::string ssid = "S\x87\x90\xEE\xEF\xFA\x4A";
    store(5, makeProfile(nickname, ssid));
    owner().reread();
    open(4);
    // The helper is expected to report three boxes checked.
    EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(dialog_.get()), 3);
    // SAVE is clicked with nothing edited, so each stored field must come back as exactly the
    // bytes it was stored with.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    EXPECT_EQ(ulvo::ui::fieldText(stored(5).configName), nickname);
    EXPECT_EQ(ulvo::ui::fieldText(stored(5).desiredSsid), ssid);
}

// A name picked from the list is saved as the bytes the scan heard: on a Japanese machine
// S≒ⅰⅠ as 53 87 90 EE EF FA 4A, not as 53 81 E0 FA 40 87 54, which Windows-31J writes for it.
TEST_F(ProfileDialogTest, ANamePickedFromTheListIsSavedByteForByte) {
    const ulvo::test::MachineLocale japanese(1041);
    const std::string name = "S\x87\x90\xEE\xEF\xFA\x4A";
    lab().ctl("card scan add", name);
    store(5, makeProfile("Lab", "lab-net"));
    owner().reread();
    open(4);
    networkName()->showPopup();
    const QByteArray bytes = QByteArray::fromStdString(name);
    // The list may fill only after the popup opens, so the test waits until some item carries the
    // scanned bytes as its data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return networkName()->findData(bytes) >= 0; }));
    QAbstractItemView* list = networkName()->view();
    const QModelIndex item = list->model()->index(networkName()->findData(bytes), 0);
    // Clicking the item's centre in the viewport picks it the way a user would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QApplication::processEvents();
    // The shown text is the decoded form, while the item's data keeps the bytes that were heard.
    ASSERT_EQ(networkName()->currentText(), QString::fromUtf8("S\xE2\x89\x92\xE2\x85\xB0\xE2\x85\xA0"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Both the stored profile and the panel's copy must hold the scanned bytes unchanged.
    EXPECT_EQ(ulvo::ui::fieldText(stored(5).desiredSsid), name);
    EXPECT_EQ(ulvo::ui::fieldText(owner().profiles()[4].desiredSsid), name);
}

}  // namespace
}  // namespace wlumora_test
