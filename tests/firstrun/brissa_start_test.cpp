// Brissa's start and its registration: which slot it takes, what it proposes, what OK
// leaves in the registry and on the card.
#include "tests/firstrun/brissa_fixture.h"
#include "tests/support/known_answers.h"

namespace brissa_test {
namespace {

using brissa::Registration;
namespace text = brissa::text;

// Profiles one and two are filled, so the first free slot is the third, zero-based index 2.
TEST_F(BrissaTest, SlotsOneAndTwoUsedRegisterTheFactoryAccessPointAsProfileThree) {
    startMachine();
    storeProfile(1, "first");
    storeProfile(2, "second");
    // Slot three has no network name, so it is free, but it holds an old peer-to-peer entry:
    // OK registers an access point, not a network of its own.
    AccessPointProfile old = makeProfile("OldPeers", "k0k1k", "");
    old.createIbss = 1;
    old.ownChannel = 9;
    ASSERT_EQ(AddAccessPointList(&old, 3), 0);
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_EQ(shown(), std::vector<int>{text::kAlreadyRegistered});
    EXPECT_EQ(dialog_->registration().targetSlot(), 2);

    // The card hears the factory-fresh access point: its ID and the ID's last five.
    EXPECT_EQ(nickname()->text(), "AccessPoint");
    // The proposed key is the last five characters of the six-character name: "3a0b07" gives
    // "a0b07".
    EXPECT_EQ(networkName()->currentText(), "3a0b07");
    EXPECT_EQ(key()->text(), "a0b07");
    EXPECT_TRUE(ok()->isEnabled());
    EXPECT_EQ(dialog_->windowTitle().toStdString(), text(text::kDialogTitle));

    QTest::mouseClick(ok(), Qt::LeftButton);
    // The only new box after OK is the success message; like the earlier one it uses the message
    // title and the information icon.
    EXPECT_EQ(shown(), (std::vector<int>{text::kAlreadyRegistered, text::kRegistered}));
    for (const ulvo::ui::MessageRequest& box : recorder_->shown) {
        EXPECT_EQ(box.titleNumber, text::kMessageTitle);
        EXPECT_EQ(box.icon, ulvo::ui::Icon::kInformation);
    }
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);

    // After OK the first two profiles are untouched and the third holds the proposal with
    // createIbss cleared; the current access point reads 3, a one-based number.
    const std::vector<AccessPointProfile> list = profiles();
    EXPECT_EQ(field(list[0].desiredSsid, 36), "first");
    EXPECT_EQ(field(list[1].desiredSsid, 36), "second");
    EXPECT_EQ(field(list[2].configName, 17), "AccessPoint");
    EXPECT_EQ(field(list[2].desiredSsid, 36), "3a0b07");
    EXPECT_EQ(field(list[2].keyText, 15), "a0b07");
    EXPECT_EQ(list[2].createIbss, 0);
    int32_t current = 0;
    EXPECT_EQ(GetCurrentAP(&current), 0);
    EXPECT_EQ(current, 3);
    EXPECT_EQ(cardFact("associatedAp"), "1");
    EXPECT_EQ(cardFact("desiredSsid"), "3a0b07");
}

// A lab as a first run meets it: a card no one has set up, out of range of the one access
// point there, which is as it left the factory. Brissa's proposal alone registers the
// access point and links the card, whatever the access point's label.
TEST_F(BrissaTest, OnAFreshLabTheProposalLinksTheCard) {
    // Runs once for each known factory label; the previous label's dialog is destroyed before a
    // new lab is started.
    for (const ulvo::test::known::FactoryLabel& label : ulvo::test::known::kFactoryLabels) {
        SCOPED_TRACE(label.id);
        dialog_.reset();
        startLab({.windows = "2000", .set = {std::string("ap.1.mac=") + label.mac}, .freshCard = true});
        // Before registration the fresh card has no key and reports associatedAp as -1.
        EXPECT_EQ(cardFact("key"), "");
        EXPECT_EQ(cardFact("associatedAp"), "-1") << "no network takes a card without a key";
        ASSERT_EQ(openDialog(), Registration::Start::kShow);
        EXPECT_EQ(networkName()->currentText().toStdString(), label.id);
        EXPECT_EQ(key()->text().toStdString(), label.key);
        ASSERT_TRUE(ok()->isEnabled());
        QTest::mouseClick(ok(), Qt::LeftButton);
        EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
        // After OK the key reaches both the first profile and the card, and the card reports the
        // label's ID as its current network.
        EXPECT_EQ(field(profiles()[0].keyText, 15), label.key);
        EXPECT_EQ(cardFact("key"), label.key);
        EXPECT_EQ(cardFact("associatedAp"), "1");
        EXPECT_EQ(cardFact("portStatus"), "4");
        EXPECT_EQ(cardFact("currentSsid"), label.id);
    }
}

// A free first slot is used without the "already registered" message, and the filled second slot
// keeps its network.
TEST_F(BrissaTest, AnEmptyFirstSlotIsTakenWithoutAMessage) {
    startMachine();
    storeProfile(2, "second");
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_TRUE(shown().empty());
    QTest::mouseClick(ok(), Qt::LeftButton);
    EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
    const std::vector<AccessPointProfile> list = profiles();
    EXPECT_EQ(field(list[0].desiredSsid, 36), "3a0b07");
    EXPECT_EQ(field(list[1].desiredSsid, 36), "second");
}

// When every slot up to KAVREL_PROFILE_COUNT is filled, opening returns kEndProgram after a single
// box.
TEST_F(BrissaTest, AllEightSlotsFilledEndsTheProgramAtOnce) {
    startMachine();
    for (int n = 1; n <= KAVREL_PROFILE_COUNT; ++n) storeProfile(n, "net" + std::to_string(n));
    EXPECT_EQ(openDialog(), Registration::Start::kEndProgram);
    EXPECT_EQ(shown(), std::vector<int>{text::kAllEntriesFilled});
}

// With no card present the no-card box comes first, yet the profile check still runs and reports
// slot one as filled before the dialog ends; slot two stays empty.
TEST_F(BrissaTest, WithoutACardTheProfileChecksStillRunBeforeTheDialogEnds) {
    startMachine();
    lab_->ctl("world set card.present 0");
    storeProfile(1, "first");
    EXPECT_EQ(openDialog(), Registration::Start::kEndDialog);
    EXPECT_EQ(shown(), (std::vector<int>{text::kNoCard, text::kAlreadyRegistered}));
    EXPECT_EQ(profiles()[1].desiredSsid[0], '\0');
}

TEST_F(BrissaTest, AnUnreadableProfileListRegistersNothing) {
    startMachine();
    storeProfile(1, "first");
    // Another program left profile 1 without its network name.
    namespace reg = ulvo::plat::reg;
    // Removes DesiredSSID from the first profile's registry key so the list can no longer be read.
    const std::string profilePath = classKeyPath() + "\\Config01";
    reg::Key profile = nullptr;
    ASSERT_EQ(reg::openKey(reg::kLocalMachine, profilePath, reg::kAllAccess, &profile), 0);
    ASSERT_EQ(reg::deleteValue(profile, "DesiredSSID"), 0);
    reg::closeKey(profile);
    lab_->clearCardLog();

    // The unreadable list ends the dialog after one box under the message title, selects no access
    // point (GetCurrentAP gives -1) and leaves the damaged profile as it was.
    EXPECT_EQ(openDialog(), Registration::Start::kEndDialog);
    EXPECT_EQ(shown(), std::vector<int>{text::kEntriesUnreadable});
    EXPECT_EQ(recorder_->shown[0].title, text(text::kMessageTitle));
    int32_t current = 0;
    EXPECT_EQ(GetCurrentAP(&current), -1) << "nothing was selected";
    ASSERT_EQ(reg::openKey(reg::kLocalMachine, profilePath, reg::kQueryValue, &profile), 0);
    std::string name;
    EXPECT_EQ(reg::readText(profile, "ConfigName", &name), 0);
    EXPECT_EQ(name, "Stored1");
    reg::closeKey(profile);
}

// Names not six characters long are skipped; the first six-character name, abc123, is proposed
// with the key "bc123", and repeats and the empty name are not listed again.
TEST_F(BrissaTest, TheFirstSixCharacterNameHeardIsProposedOnce) {
    startMachine();
    lab_->ctl({"card", "scan", "add", "long-network"});
    lab_->ctl({"card", "scan", "add", "abc123"});
    lab_->ctl({"card", "scan", "add", "def456"});
    lab_->ctl({"card", "scan", "add", "abc123"});
    lab_->ctl({"card", "scan", "add", ""});
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_EQ(networkName()->currentText(), "abc123");
    EXPECT_EQ(key()->text(), "bc123");
    // A name already listed is not listed again, nor is the empty name once an entry
    // was skipped.
    EXPECT_EQ(dialog_->registration().scannedNames(),
              (std::vector<std::string>{"long-network", "abc123", "def456"}));
}

// With no six-character name heard, both fields stay empty, OK is disabled and the focus starts on
// the nickname.
TEST_F(BrissaTest, NoSixCharacterNameLeavesTheFieldsEmptyAndOkDisabled) {
    startMachine();
    lab_->ctl({"card", "scan", "add", "long-network"});
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_EQ(networkName()->currentText(), "");
    EXPECT_EQ(key()->text(), "");
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(nickname()->hasFocus());
}

// The card is told to fail one call; after OK the failure box is shown, the dialog closes and the
// profile stays in slot one although the card took no desired network name.
TEST_F(BrissaTest, ASelectionTheCardRefusesShowsTheFailureAndKeepsTheProfile) {
    startMachine();
    lab_->ctl("card fail put:0x0900 1");
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    QTest::mouseClick(ok(), Qt::LeftButton);
    EXPECT_EQ(shown(), std::vector<int>{text::kRegistrationFailed});
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(field(profiles()[0].desiredSsid, 36), "3a0b07");
    EXPECT_EQ(cardFact("desiredSsid"), "") << "the card did not take the profile";
    EXPECT_EQ(cardFact("associatedAp"), "2");
}

// Skip, the close box and Escape all ask the same yes/no question; No keeps the dialog open, and
// only Yes rejects it, after three questions and with nothing stored.
TEST_F(BrissaTest, SkipAsksAndEndsOnlyOnYes) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    recorder_->answerNext(ulvo::ui::Answer::kNo);
    QTest::mouseClick(skip(), Qt::LeftButton);
    EXPECT_TRUE(dialog_->isVisible());
    ASSERT_EQ(shown(), std::vector<int>{text::kSkipQuestion});
    EXPECT_EQ(recorder_->shown[0].titleNumber, text::kDialogTitle);
    EXPECT_EQ(recorder_->shown[0].buttons, ulvo::ui::Buttons::kYesNo);
    EXPECT_EQ(recorder_->shown[0].icon, ulvo::ui::Icon::kInformation);

    recorder_->answerNext(ulvo::ui::Answer::kNo);
    dialog_->close();  // the close box asks the same
    EXPECT_TRUE(dialog_->isVisible());
    recorder_->answerNext(ulvo::ui::Answer::kYes);
    QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(profiles()[0].desiredSsid[0], '\0');
}

}  // namespace
}  // namespace brissa_test
