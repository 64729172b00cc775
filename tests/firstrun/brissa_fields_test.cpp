// Brissa's fields as a user meets them: what they accept, when OK is enabled, what OK
// says about the key, the network-name list and the help text.
#include <QAbstractItemView>
#include <QAction>
#include <QDialogButtonBox>
#include <QTimer>

#include "tests/firstrun/brissa_fixture.h"
#include "tests/support/form_rows.h"

namespace brissa_test {
namespace {

using brissa::Registration;
namespace text = brissa::text;

struct KeyCase {
    const char* key;
    bool okEnabled;
    bool registers;  // what OK then does: register, or refuse the key
};

TEST_F(BrissaTest, TheKeyDecidesWhetherOkIsEnabledAndWhatItDoes) {
    const KeyCase cases[] = {
        {"", true, true},
        {"abcd", false, false},
        {"abcdef", false, false},
        {"abcdefghijk", false, false},
        {"a b!~", true, true},
        {"0X0123456789", true, true},
        {"0xabcDEF0123", true, true},
        {"1x0123456789", true, false},
        {"0x012345678g", true, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        startMachine();
        ASSERT_EQ(openDialog(), Registration::Start::kShow);
        retype(key(), QString::fromLatin1(c.key));
        ASSERT_EQ(key()->text(), QString::fromLatin1(c.key));
        EXPECT_EQ(ok()->isEnabled(), c.okEnabled);
        if (!c.okEnabled) continue;
        ok()->click();
        if (c.registers) {
            EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
            EXPECT_EQ(field(profiles()[0].configName, 17), "AccessPoint");
            continue;
        }
        ASSERT_EQ(shown(), std::vector<int>{text::kIllegalEncryption});
        EXPECT_EQ(recorder_->shown[0].icon, ulvo::ui::Icon::kError);
        EXPECT_EQ(recorder_->shown[0].title, text(text::kMessageTitle));
        EXPECT_EQ(recorder_->beeps, 1);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(profiles()[0].desiredSsid[0], '\0');
    }
}

TEST_F(BrissaTest, APastedTabBringsBackThatFieldsOwnLastText) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    retype(key(), "zyxwv");

    nickname()->setFocus();
    nickname()->setCursorPosition(6);
    paste(nickname(), "\t");
    EXPECT_EQ(nickname()->text(), "AccessPoint") << "not the key's text";
    EXPECT_EQ(nickname()->cursorPosition(), 6);
    EXPECT_EQ(recorder_->beeps, 1);

    key()->setFocus();
    key()->end(false);
    paste(key(), "a\tb");
    EXPECT_EQ(key()->text(), "zyxwv");
    EXPECT_EQ(recorder_->beeps, 2);

    QLineEdit* networkEdit = networkName()->lineEdit();
    networkEdit->setFocus();
    networkEdit->setCursorPosition(1);
    paste(networkEdit, "n\tm");
    EXPECT_EQ(networkName()->currentText(), "3a0b07");
    EXPECT_EQ(networkEdit->cursorPosition(), 4) << "the network name keeps its caret";
    EXPECT_EQ(recorder_->beeps, 3);

    retype(nickname(), "Caf");
    nickname()->end(false);
    paste(nickname(), QStringLiteral("\u00e9"));
    EXPECT_EQ(nickname()->text(), "Caf") << "a character outside 0x20..0x7E is refused";
    EXPECT_EQ(recorder_->beeps, 4);
    EXPECT_TRUE(ok()->isEnabled());

    ok()->click();
    const AccessPointProfile registered = profiles()[0];
    EXPECT_EQ(field(registered.configName, 17), "Caf");
    EXPECT_EQ(field(registered.keyText, 15), "zyxwv");
    EXPECT_EQ(field(registered.desiredSsid, 36), "3a0b07");
}

TEST_F(BrissaTest, OkNeedsANicknameAndANetworkName) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    ASSERT_TRUE(ok()->isEnabled());
    retype(nickname(), "");
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_FALSE(dialog_->registration().ok()) << "an OK that gets through only beeps";
    EXPECT_EQ(recorder_->beeps, 1);
    EXPECT_TRUE(shown().empty());
    retype(nickname(), "Home");
    EXPECT_TRUE(ok()->isEnabled());
    retype(networkName()->lineEdit(), "");
    EXPECT_FALSE(ok()->isEnabled());
    retype(networkName()->lineEdit(), "typed-net");
    EXPECT_TRUE(ok()->isEnabled());
    QTest::keyClick(networkName()->lineEdit(), Qt::Key_Return);  // the default button
    EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
    EXPECT_EQ(field(profiles()[0].desiredSsid, 36), "typed-net");
}

TEST_F(BrissaTest, TheFieldsTakeNoMoreThanTheirLimits) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    retype(nickname(), QString(20, 'n'));
    retype(key(), QString(14, 'k'));
    retype(networkName()->lineEdit(), QString(40, 's'));
    EXPECT_EQ(nickname()->text(), QString(16, 'n'));
    EXPECT_EQ(key()->text(), QString(12, 'k'));
    EXPECT_EQ(networkName()->currentText(), QString(32, 's'));

    // The profile takes each field whole.
    retype(key(), "0x0123456789");
    ok()->click();
    EXPECT_EQ(shown().size(), 1u);
    const AccessPointProfile registered = profiles()[0];
    EXPECT_EQ(field(registered.configName, 17), std::string(16, 'n'));
    EXPECT_EQ(field(registered.keyText, 15), "0x0123456789");
    EXPECT_EQ(field(registered.desiredSsid, 36), std::string(32, 's'));
}

TEST_F(BrissaTest, TheListDropsDownWithAFreshScanAndAPickEnablesOk) {
    startMachine();
    lab_->ctl({"card", "scan", "add", "Zeta"});
    lab_->ctl({"card", "scan", "add", "alpha"});
    lab_->ctl({"card", "scan", "add", "Mid"});
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    ASSERT_EQ(networkName()->currentText(), "");
    ASSERT_FALSE(ok()->isEnabled());

    lab_->ctl({"card", "scan", "add", "later"});
    networkName()->showPopup();
    QStringList items;
    for (int i = 0; i < networkName()->count(); ++i) items << networkName()->itemText(i);
    EXPECT_EQ(items, (QStringList{"alpha", "later", "Mid", "Zeta"}));

    clickListItem(1);
    EXPECT_EQ(networkName()->currentText(), "later");
    EXPECT_TRUE(ok()->isEnabled());

    // Closing the list without a pick while the name is empty disables OK again.
    retype(networkName()->lineEdit(), "");
    retype(networkName()->lineEdit(), "x");
    ASSERT_TRUE(ok()->isEnabled());
    networkName()->lineEdit()->clear();
    networkName()->showPopup();
    QTest::keyClick(networkName()->view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(ok()->isEnabled());
}

// On a Japanese machine an access point named S≒ⅰⅠ by the bytes 53 87 90 EE EF FA 4A (codes
// that Windows-31J writes 53 81 E0 FA 40 87 54) is registered under those very bytes when
// picked from the list, and the card joins it.
TEST_F(BrissaTest, ANamePickedFromTheListIsRegisteredByteForByte) {
    const std::string name = "S\x87\x90\xEE\xEF\xFA\x4A";
    ulvo::test::LabMachine& machine = startMachine(1041);
    machine.ctl({"world", "set", "ap.3.ssid", name, "ap.3.key", ""});  // an open network
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    retype(key(), "");

    networkName()->showPopup();
    const int item = networkName()->findData(QByteArray::fromStdString(name));
    ASSERT_GE(item, 0);
    QAbstractItemView* list = networkName()->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(item, 0)).center());
    QApplication::processEvents();
    ASSERT_EQ(networkName()->currentText(), QString::fromUtf8("S\xE2\x89\x92\xE2\x85\xB0\xE2\x85\xA0"));
    ok()->click();
    EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
    EXPECT_EQ(field(profiles()[0].desiredSsid, 36), name);
    EXPECT_EQ(cardFact("associatedAp"), "3");
}

// On a Japanese machine each of Brissa's boxes refuses a look-alike by every way in.
TEST_F(BrissaTest, EveryWayIntoEveryBoxIsChecked) {
    startMachine(1041);
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(dialog_.get()), 3);
}

// The name Brissa proposes from the scan (six bytes, ≒ of the NEC row and ⅰ of the
// NEC-selected IBM row in them) is registered as those bytes when only the key is edited.
TEST_F(BrissaTest, AProposedNameIsRegisteredByteForByte) {
    const std::string name = "\x87\x90\xEE\xEF" "07";
    ulvo::test::LabMachine& machine = startMachine(1041);
    machine.ctl({"card", "scan", "add", name});
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    ASSERT_EQ(networkName()->currentText(), QString::fromUtf8("\xE2\x89\x92\xE2\x85\xB0" "07"));
    retype(key(), "");
    ok()->click();
    EXPECT_EQ(shown(), std::vector<int>{text::kRegistered});
    EXPECT_EQ(field(profiles()[0].desiredSsid, 36), name);
}

// A pick from the list enables OK only with a nickname and a valid key, and not when it
// is the first change after the list closed without a pick.
TEST_F(BrissaTest, APickFromTheListEnablesOkOnlyWhenTheOtherFieldsAllowIt) {
    using brissa::Field;
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    Registration& core = dialog_->registration();
    core.edited(Field::kNetworkName, "");
    ASSERT_FALSE(core.okEnabled());

    core.edited(Field::kNickname, "");
    core.selectionChanged();
    EXPECT_FALSE(core.okEnabled()) << "no nickname";
    core.edited(Field::kNickname, "Home");
    core.edited(Field::kKey, "abc");
    core.selectionChanged();
    EXPECT_FALSE(core.okEnabled()) << "a key of three characters";
    core.edited(Field::kKey, "abcde");
    core.edited(Field::kNetworkName, "");
    core.droppingDown();
    core.selectionCancelled();
    core.selectionChanged();
    EXPECT_FALSE(core.okEnabled()) << "the change that follows a cancelled list";
    core.selectionChanged();
    EXPECT_TRUE(core.okEnabled());
}

// A refused character puts the caret back where it was typed, however many UTF-16 units
// the character takes.
TEST_F(BrissaTest, ARefusedCharacterLeavesTheCaretWhereItWasTyped) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    struct Case {
        const char* story;
        bool inKey;  // else the nickname
        const char* text;
        int caret;
        QString typed;
    } const cases[] = {
        {"a Latin-1 letter inside the nickname", false, "Kelmora", 3, QStringLiteral("\u00e9")},
        {"a character outside the basic plane inside the nickname", false, "Kelmora", 3,
         QString::fromUcs4(U"\U0001F600")},
        {"a character outside the basic plane at the nickname's start", false, "Kelmora", 0,
         QString::fromUcs4(U"\U0001F600")},
        {"a character outside the basic plane at the key's end", true, "q1w2e", 5, QString::fromUcs4(U"\U00020B9F")},
        {"a Japanese letter inside the key", true, "q1w2e", 1, QStringLiteral("\u3042")},
        {"a character outside the basic plane after one of two units", false, "Kelmora", 2,
         QString::fromUcs4(U"\U00010400")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        QLineEdit* field = c.inKey ? key() : nickname();
        retype(field, QString::fromLatin1(c.text));
        field->setCursorPosition(c.caret);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.typed);
        QApplication::sendEvent(field, &press);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(field->cursorPosition(), c.caret);
    }
}

// A pick from the list is no cancel: the next change of selection, made with the arrow
// keys on the closed list, still enables OK.
TEST_F(BrissaTest, APickFromTheListIsNotTakenForACancel) {
    startMachine();
    lab_->ctl({"card", "scan", "add", "Brook"});
    lab_->ctl({"card", "scan", "add", "cedar"});
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    networkName()->showPopup();
    clickListItem(0);
    ASSERT_EQ(networkName()->currentText(), "Brook");
    ASSERT_TRUE(ok()->isEnabled());

    retype(networkName()->lineEdit(), "");
    ASSERT_FALSE(ok()->isEnabled());
    QTest::keyClick(networkName()->lineEdit(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_FALSE(networkName()->currentText().isEmpty());
    EXPECT_TRUE(ok()->isEnabled());
}

TEST_F(BrissaTest, TheHelpTextFollowsTheFocus) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    const std::pair<QWidget*, int> fields[] = {{key(), text::kKeyHelp},
                                               {networkName()->lineEdit(), text::kNetworkNameHelp},
                                               {nickname(), text::kNicknameHelp}};
    for (const auto& [widget, number] : fields) {
        widget->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(help()->text().toStdString(), text(number));
    }
}

// Dialog 102 from the top: the introduction, the three fields in their order, each after
// its own label on its row, the help text, then the version, OK and SKIP from left to
// right; in either language.
TEST_F(BrissaTest, EachFieldStandsAfterItsLabelOnARowOfItsOwn) {
    namespace id = brissa::control;
    for (const int locale : {1033, 1041}) {
        SCOPED_TRACE(locale);
        dialog_.reset();
        startMachine(locale);
        ASSERT_EQ(openDialog(), Registration::Start::kShow);
        const auto at = [this](int number) { return control<QWidget>(number)->geometry(); };
        const auto widget = [this](int number) -> const QWidget* { return control<QWidget>(number); };
        const int above = ulvo::test::expectFormRows({{widget(id::kNicknameLabel), widget(id::kNickname)},
                                                      {widget(id::kNetworkNameLabel), widget(id::kNetworkName)},
                                                      {widget(id::kKeyLabel), widget(id::kKey)}},
                                                     at(id::kIntroduction).bottom());
        const QRect help = at(id::kHelp), ok = at(id::kOk), skip = at(id::kSkip);
        const QRect version = at(id::kVersion);
        EXPECT_GT(help.top(), above);
        for (const QRect& bottom : std::initializer_list<QRect>{version, ok, skip}) {
            EXPECT_GT(bottom.top(), help.bottom());
        }
        EXPECT_LT(version.right(), ok.left());
        EXPECT_LT(ok.right(), skip.left());
    }
}

// The help frame has room for the longest help at the dialog's width: whichever field has
// the focus, its help shows whole and the dialog keeps its size; in either language.
TEST_F(BrissaTest, EveryHelpFitsItsFrameAndTheDialogKeepsItsSize) {
    for (const int locale : {1033, 1041}) {
        SCOPED_TRACE(locale);
        dialog_.reset();
        startMachine(locale);
        ASSERT_EQ(openDialog(), Registration::Start::kShow);
        const QSize size = dialog_->size();
        for (QWidget* field : {static_cast<QWidget*>(networkName()->lineEdit()), static_cast<QWidget*>(key()),
                               static_cast<QWidget*>(nickname())}) {
            field->setFocus();
            QApplication::processEvents();
            SCOPED_TRACE(help()->text().toStdString());
            EXPECT_EQ(dialog_->size(), size);
            EXPECT_GE(help()->height(), help()->heightForWidth(help()->width()));
            EXPECT_LE(help()->minimumSizeHint().width(), help()->width()) << "no line wider than the frame";
        }
    }
}

TEST_F(BrissaTest, TheSystemMenusAboutItemShowsTheProgramAndItsVersion) {
    startMachine();
    ASSERT_EQ(openDialog(), Registration::Start::kShow);
    EXPECT_EQ(control<QLabel>(brissa::control::kVersion)->text(), "Version 1.0.0.03300");
    auto* item = dialog_->findChild<QAction*>(ulvo::ui::controlName(brissa::control::kAboutCommand));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), text(text::kAboutItem));

    QStringList aboutTexts;
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->objectName(), ulvo::ui::controlName(brissa::control::kAboutBox));
        for (const QLabel* label : about->findChildren<QLabel*>()) aboutTexts << label->text();
        auto* buttons = about->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    item->trigger();
    EXPECT_TRUE(aboutTexts.contains("Brissa Version 1.0.0.03300")) << aboutTexts.join('|').toStdString();
    EXPECT_TRUE(dialog_->isVisible()) << "the about box leaves the dialog open";
}

}  // namespace
}  // namespace brissa_test
