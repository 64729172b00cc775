// The basic wizard's real Qt pages, offscreen: the key box that keeps a downloaded key but
// takes five characters from the user, the account pages' two states on one form with
// their locked password boxes, NEXT leaving the hang-up box, and the walk of the program's
// own pages through the wizard's router.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/machine_locale.h"
#include "tests/support/qt_typing.h"
#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/basic/account_view.h"
#include "wizard/basic/basic_mode_view.h"
#include "wizard/basic/basic_wizard.h"
#include "wizard/core/helpers.h"

namespace {

using namespace quenby;
using ostrel::Page;
using ostrel::PageContext;
using ulvo::wizard::OperationKind;

// A missing child is reported with its object name, and null is still returned to the caller.
template <typename W>
W* find(QWidget* page, const QString& name) {
    auto* widget = page->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// The wait's result is ignored. The window is made active because the tests below use Tab, focus
// and clipboard keys.
void showActive(QWidget* page) {
    page->show();
    page->activateWindow();
    (void)QTest::qWaitForWindowActive(page);
}

// Both account pages are given stored accounts with the password "secret". The phone number is
// held as EncodeDialString("0311-555"), and the phone page is expected to show it decoded again.
// The hang-up times are 120 for dial-up and 300 for PPPoE.
class BasicViews : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    BasicViews() {
        data.IsCustomWizard = false;
        data.WizardTitle = "Basic Access Point Setup Utility";
        data.Channel = 6;
        data.NetworkName = "office";
        data.SetupPassword = "ravelk";
        data.ConnectionMode = 1;
        data.ApConfigMode = 2;
        data.DialAccountId = "dial-user";
        data.DialPassword = data.DialPasswordConfirm = "secret";
        data.PhoneNumber1 = ulvo::wizard::EncodeDialString("0311-555");
        data.DialHangupSeconds = 120;
        data.PppoeAccountId = "dsl-user";
        data.PppoePassword = data.PppoePasswordConfirm = "secret";
        data.DialingMode = 1;
        data.PppoeConnectMode = 1;
        data.PppoeHangupSeconds = 300;
        // The description is exactly the modem prefix, so the mode page shows the phone option.
        services.getInterfaceDescr = [](const std::string&, int32_t, std::string& description) {
            description = ostrel::kModemDescriptionPrefix;
            return 0;
        };
    }
    // The caption text is looked up the same way the pages do, so the expected text follows the
    // loaded strings. The const_cast is there only because PageContext takes the data by
    // reference.
    QString text(int item) const { return PageContext{strings, const_cast<ulvo::wizard::AP_data&>(data)}.text(item); }
    // The page is shown and activated before its core loads.
    std::unique_ptr<BasicModeView> openMode() {
        auto page = std::make_unique<BasicModeView>(PageContext{strings, data}, services);
        showActive(page.get());
        page->core().load();
        return page;
    }
    std::unique_ptr<AccountView> openAccount(AccountKind kind) {
        auto page = std::make_unique<AccountView>(PageContext{strings, data}, services, kind);
        showActive(page.get());
        return page;
    }
};

// On a Japanese machine every box of both account pages refuses a look-alike by every way
// in. (The mode page's one box that is not locked, the key, is locked while the downloaded
// key stands.)
TEST_F(BasicViews, EveryBoxOfThePagesIsChecked) {
    // A count above zero proves that at least one box was tried.
    const ulvo::test::MachineLocale japanese(1041);
    for (const AccountKind kind : {AccountKind::kPhone, AccountKind::kDsl}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_GT(ulvo::test::expectEveryBoxRefusesLookAlikes(openAccount(kind).get()), 0);
    }
}

// A typed key replaces a downloaded one whole: "k9#Z2!x" over the long key leaves "k9#Z2",
// unmasked. A paste that would pass five characters is refused entirely. Pasting twelve characters
// into an empty box leaves it empty, and "cdef" after "ab" leaves "ab". The box is masked exactly
// while it is read-only.
TEST_F(BasicViews, TheKeyBoxKeepsADownloadedKeyAndTakesFiveCharactersFromTheUser) {
    enum Input { kNone, kTyped, kPasted };
    const struct {
        const char* downloaded;
        bool edited;  // the key was typed on an earlier showing of the page
        Input input;
        const char* text;
        const char* shown;
        bool masked;
        bool next;
    } cases[] = {
        {"0x1a2b3c4d5e", false, kNone, "", "0x1a2b3c4d5e", true, true},
        {"-----", false, kNone, "", "-----", true, true},
        {"ABCDEFGHIJKLMN", false, kNone, "", "ABCDEFGHIJKLMN", true, true},  // the slot's 14 characters
        {"0x1a2b3c4d5e", false, kTyped, "k9#Z2!x", "k9#Z2", false, true},
        {"", true, kTyped, "ab3", "ab3", false, false},
        {"", true, kPasted, "0x1a2b3c4d5e", "", false, true},
        {"ab", true, kPasted, "cde", "abcde", false, true},
        {"ab", true, kPasted, "cdef", "ab", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.downloaded) + " / " + c.text);
        data.WepKey = c.downloaded;
        data.WepKeyEdited = c.edited;
        recorder.clear();
        auto page = openMode();
        auto* key = find<QLineEdit>(page.get(), QStringLiteral("Text1"));
        key->setFocus(Qt::TabFocusReason);
        if (c.input == kTyped) {
            QTest::keyClicks(key, QString::fromLatin1(c.text));
        } else if (c.input == kPasted) {
            // The caret is moved to the end without a selection, so the paste adds to the existing
            // text.
            key->end(false);
            QApplication::clipboard()->setText(QString::fromLatin1(c.text));
            QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(key->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(key->echoMode() == QLineEdit::Password, c.masked);
        EXPECT_EQ(key->isReadOnly(), c.masked);
        EXPECT_EQ(find<QPushButton>(page.get(), QStringLiteral("NextButton"))->isEnabled(), c.next);
        // Routing goes to the confirmation page because ConnectionMode is 1, and the stored key is
        // the shown text.
        if (c.next) {
            pages.clear();
            QTest::mouseClick(find<QPushButton>(page.get(), QStringLiteral("NextButton")), Qt::LeftButton);
            EXPECT_EQ(data.WepKey, c.shown) << "the key goes on as shown";
            EXPECT_EQ(pages, std::vector<Page>{Page::kConfirm});
        }
    }
}

// Firmware 376 disables the DSL option and its label, while the option beside them stays enabled.
// At 383 both are enabled.
TEST_F(BasicViews, TheModePageShowsTheFixedChannelsAndLockedValues) {
    data.FirmwareVersion = 376;  // the DSL option needs 3.77
    {
        auto page = openMode();
        for (const char* name : {"Option1(4)", "Label7(2)"}) EXPECT_FALSE(find<QWidget>(page.get(), QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_TRUE(find<QWidget>(page.get(), QStringLiteral("Option1(3)"))->isEnabled());
    }
    data.FirmwareVersion = 383;
    auto page = openMode();
    for (const char* name : {"Option1(4)", "Label7(2)"}) EXPECT_TRUE(find<QWidget>(page.get(), QString::fromLatin1(name))->isEnabled()) << name;
    const struct {
        const char* name;
        int item;
    } captions[] = {{"Label6", 1012}, {"Label2", 1013}, {"Label3", 1014}, {"Label8(0)", 1032}, {"Label8(1)", 1003}};
    for (const auto& c : captions) EXPECT_EQ(find<QLabel>(page.get(), QString::fromLatin1(c.name))->text(), text(c.item)) << c.name;
    // The list holds the four fixed channels. The stored channel 6 is not among them, so the list
    // shows "1".
    auto* channel = find<QComboBox>(page.get(), QStringLiteral("Combo1"));
    ASSERT_EQ(channel->count(), 4);
    EXPECT_EQ(channel->itemText(3), "10");
    EXPECT_EQ(channel->currentText(), "1") << "channel 6 is not offered";
    // The network name and setup password are shown read-only, and the password is masked.
    for (const char* name : {"Text2(0)", "Text2(1)"}) EXPECT_TRUE(find<QLineEdit>(page.get(), QString::fromLatin1(name))->isReadOnly());
    EXPECT_EQ(find<QLineEdit>(page.get(), QStringLiteral("Text2(1)"))->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(find<QPushButton>(page.get(), QStringLiteral("BackButton"))->isVisible());
    EXPECT_TRUE(find<QWidget>(page.get(), QStringLiteral("Option1(1)"))->property("checked").toBool());
    QTest::mouseClick(find<QWidget>(page.get(), QStringLiteral("Option1(4)")), Qt::LeftButton);
    EXPECT_EQ(data.ConnectionMode, 4) << "the mode is the wizard's at the click";
}

// Where the form puts the common parameters: caption, " : " and value on one line, the
// captions, colons and values of both lines in columns (the form's x 3000, 4680, 4875),
// a box's height free above the network name (the key ends at y 2610, the name starts at
// 3000), and each locked value under its caption, as wide as the panel's columns.
TEST_F(BasicViews, TheModePagePlacesTheCommonParameters) {
    // A missing widget gives an empty rectangle, so the checks fail rather than dereference null.
    auto page = openMode();
    auto at = [&page](const char* name) {
        auto* widget = find<QWidget>(page.get(), QString::fromLatin1(name));
        return widget ? QRect(widget->mapTo(page.get(), QPoint(0, 0)), widget->size()) : QRect();
    };
    // Each row is a caption, a " : " label and a value. The loop checks that they run left to
    // right and that each part's vertical middle lies inside the next part.
    const char* lines[][3] = {{"Label2", "Label4(0)", "Combo1"}, {"Label3", "Label4(1)", "Text1"}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        EXPECT_EQ(find<QLabel>(page.get(), QString::fromLatin1(line[1]))->text(), " : ");
        for (int i = 0; i < 2; ++i) {
            EXPECT_LT(at(line[i]).right(), at(line[i + 1]).left()) << line[i] << " left of " << line[i + 1];
            const int middle = at(line[i]).center().y();
            EXPECT_TRUE(middle > at(line[i + 1]).top() && middle < at(line[i + 1]).bottom()) << line[i] << " beside " << line[i + 1];
        }
    }
    // The caption, colon and value columns line up across the channel and key rows.
    for (int column = 0; column < 3; ++column) EXPECT_EQ(at(lines[0][column]).left(), at(lines[1][column]).left()) << lines[0][column];
    EXPECT_LE(at("Combo1").bottom(), at("Text1").top());
    // The gap between the key box and the network name's caption is at least one key-box height.
    EXPECT_GE(at("Label8(0)").top() - at("Text1").bottom(), at("Text1").height());
    const char* column[] = {"Label8(0)", "Text2(0)", "Label8(1)", "Text2(1)"};
    for (int i = 0; i + 1 < 4; ++i) EXPECT_LE(at(column[i]).bottom(), at(column[i + 1]).top()) << column[i] << " above " << column[i + 1];
    // Each locked value directly under its caption: the panel's room left over lies below them.
    for (int i = 0; i < 4; i += 2) EXPECT_LE(at(column[i + 1]).top() - at(column[i]).bottom(), 12) << column[i];
    // Each caption and box as tall as its text needs: nothing is cut.
    for (const char* name : {"Label2", "Label3", "Combo1", "Text1", "Label8(0)", "Text2(0)", "Label8(1)", "Text2(1)"}) {
        // A widget shorter than its size hint would cut its text.
        EXPECT_GE(at(name).height(), find<QWidget>(page.get(), QString::fromLatin1(name))->sizeHint().height()) << name;
    }
    // The locked boxes end where the key box ends (x 6090).
    for (const char* name : {"Text2(0)", "Text2(1)"}) EXPECT_EQ(at(name).right(), at("Text1").right()) << name;
}

// Each test runs once for the phone page and once for the DSL page. review() is a reference to
// that page's review flag, so a test can set the state before opening or read it after NEXT.
class AccountViews : public BasicViews, public ::testing::WithParamInterface<AccountKind> {
protected:
    bool phone() const { return GetParam() == AccountKind::kPhone; }
    bool& review() { return phone() ? data.PhonePageReview : data.DslPageReview; }
    QString hangupName() const { return QStringLiteral("Text1(%1)").arg(account_box::hangup(GetParam())); }
};

// The same form is opened in both states, with title item 5 or 7 for phone and 6 or 11 for DSL. In
// review, the re-enter row, its colon and the list are hidden. The list's text label takes the
// list's place, and the boxes turn read-only.
TEST_P(AccountViews, EntryAndReviewStatesOnOneForm) {
    for (const bool reviewing : {false, true}) {
        SCOPED_TRACE(reviewing);
        review() = reviewing;
        auto page = openAccount(GetParam());
        const int title = phone() ? (reviewing ? 7 : 5) : (reviewing ? 11 : 6);
        EXPECT_EQ(find<QLabel>(page.get(), QStringLiteral("Label1"))->text(), text(title));
        EXPECT_EQ(find<QLineEdit>(page.get(), QStringLiteral("Text1(2)"))->isVisible(), !reviewing) << "re-enter row";
        for (int label : {2, phone() ? 11 : 9}) {
            EXPECT_EQ(find<QWidget>(page.get(), QStringLiteral("Label2(%1)").arg(label))->isVisible(), !reviewing) << label;
        }
        EXPECT_EQ(find<QComboBox>(page.get(), QStringLiteral("Combo1"))->isVisible(), !reviewing);
        auto* listText = find<QLabel>(page.get(), QStringLiteral("Label5(0)"));
        EXPECT_EQ(listText->isVisible(), reviewing);
        if (reviewing) {
            EXPECT_EQ(listText->text(), text(phone() ? 1024 : 1039));
            // The list's text stands where the list stood: in the column of the boxes.
            const int boxes = find<QWidget>(page.get(), QStringLiteral("Text1(0)"))->mapTo(page.get(), QPoint(0, 0)).x();
            EXPECT_EQ(listText->mapTo(page.get(), QPoint(0, 0)).x(), boxes);
        }
        EXPECT_EQ(find<QLineEdit>(page.get(), QStringLiteral("Text1(0)"))->isReadOnly(), reviewing);
        EXPECT_EQ(find<QLineEdit>(page.get(), QStringLiteral("Text2(7)"))->isReadOnly(), reviewing);
        // Behind a DNS row's dots: the frame's white while the octets are typed, the panel's
        // own fill once they are only shown.
        auto* dns = find<QWidget>(page.get(), QStringLiteral("Label3(0)"));
        const QLabel* dot = dns->findChild<QLabel*>();
        ASSERT_NE(dot, nullptr);
        const QImage shown = page->grab(QRect(dns->mapTo(page.get(), QPoint(0, 0)), dns->size())).toImage();
        // PanelFillColor is read as 0xRRGGBB: bits 16-23 are red, 8-15 green and 0-7 blue.
        const QColor fill((data.PanelFillColor >> 16) & 0xFF, (data.PanelFillColor >> 8) & 0xFF, data.PanelFillColor & 0xFF);
        // The pixel one step inside the dot label's corner shows the background behind the dot.
        EXPECT_EQ(shown.pixelColor(dot->geometry().topLeft() + QPoint(1, 1)), reviewing ? fill : QColor(Qt::white));
        EXPECT_EQ(find<QLineEdit>(page.get(), hangupName())->text(), phone() ? "120" : "300");
        EXPECT_TRUE(find<QPushButton>(page.get(), QStringLiteral("NextButton"))->isEnabled());
        if (phone()) {
            EXPECT_EQ(find<QLineEdit>(page.get(), QStringLiteral("Text1(3)"))->text(), "0311-555");
        }
    }
}

// Tab from the account box onto the locked password selects it, so typing replaces the selection.
// Only the box typed into unlocks, and the re-enter box still holds "secret". NEXT reports
// PasswordMismatch, stays on the page and puts focus on the re-enter box.
TEST_P(AccountViews, StoredPasswordsAreLockedUntilTypedOver) {
    auto page = openAccount(GetParam());
    auto* password = find<QLineEdit>(page.get(), QStringLiteral("Text1(1)"));
    auto* confirm = find<QLineEdit>(page.get(), QStringLiteral("Text1(2)"));
    for (QLineEdit* box : {password, confirm}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    }
    find<QLineEdit>(page.get(), QStringLiteral("Text1(0)"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(password->hasFocus());
    EXPECT_EQ(password->selectedText(), "secret") << "focus selects the stored password";
    QTest::keyClicks(password, "n3w");
    EXPECT_EQ(password->text(), "n3w");
    EXPECT_FALSE(password->isReadOnly());
    EXPECT_TRUE(confirm->isReadOnly()) << "the re-enter box keeps the stored password";
    pages.clear();
    QTest::mouseClick(find<QPushButton>(page.get(), QStringLiteral("NextButton")), Qt::LeftButton);
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PasswordMismatch});
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(confirm->hasFocus());
}

// Each row reads caption, ":" and value from left to right on one line, the rows from top to
// bottom in the form's order, the captions, colons and values each in a column of their own
// (the form's x 930, 3000 and 3360); the unit stands right of the hang-up box.
TEST_P(AccountViews, EachRowReadsCaptionColonValue) {
    // Each row gives the caption label's index, the string item its text must match, the colon
    // label's index and the value widget's name.
    struct Line {
        int caption;  // Label2(caption)
        int item;
        int colon;  // Label2(colon)
        const char* value;
    };
    const std::vector<Line> phoneLines = {
        {0, 1015, 9, "Text1(0)"},   {1, 1016, 10, "Text1(1)"},  {2, 1017, 11, "Text1(2)"}, {3, 1018, 12, "Text1(3)"},
        {4, 1019, 13, "Text1(4)"},  {5, 1020, 14, "Label3(0)"}, {6, 1021, 15, "Label3(1)"}, {7, 1022, 16, "Combo1"},
        {8, 4016, 19, "Text1(5)"},  {18, 4018, 20, "Combo2"},
    };
    const std::vector<Line> dslLines = {
        {0, 1015, 7, "Text1(0)"},   {1, 1016, 8, "Text1(1)"},   {2, 1017, 9, "Text1(2)"}, {3, 1020, 10, "Label3(0)"},
        {4, 1021, 11, "Label3(1)"}, {5, 1038, 12, "Combo1"},    {6, 4016, 13, "Text1(3)"},
    };
    auto page = openAccount(GetParam());
    auto at = [&page](const QString& name) {
        auto* widget = find<QWidget>(page.get(), name);
        return widget ? QRect(widget->mapTo(page.get(), QPoint(0, 0)), widget->size()) : QRect();
    };
    auto label2 = [](int n) { return QStringLiteral("Label2(%1)").arg(n); };
    // above is the previous value's bottom, so each row must start lower than the one before.
    // first is the top row, whose three columns every later row must share.
    int above = -1;
    const Line* first = nullptr;
    for (const Line& line : phone() ? phoneLines : dslLines) {
        SCOPED_TRACE(line.item);
        EXPECT_EQ(find<QLabel>(page.get(), label2(line.caption))->text(), text(line.item));
        EXPECT_EQ(find<QLabel>(page.get(), label2(line.colon))->text(), ":");
        const QRect parts[] = {at(label2(line.caption)), at(label2(line.colon)), at(QString::fromLatin1(line.value))};
        for (int i = 0; i < 2; ++i) EXPECT_LT(parts[i].right(), parts[i + 1].left()) << i;
        // All three parts span the value's vertical middle, so they sit on one line.
        for (const QRect& part : parts) EXPECT_TRUE(part.top() <= parts[2].center().y() && part.bottom() >= parts[2].center().y());
        EXPECT_GT(parts[2].top(), above);
        above = parts[2].bottom();
        if (!first) first = &line;
        for (int i = 0; i < 3; ++i) {
            const QRect head[] = {at(label2(first->caption)), at(label2(first->colon)), at(QString::fromLatin1(first->value))};
            EXPECT_EQ(parts[i].left(), head[i].left()) << "column " << i;
        }
    }
    const QRect hangup = at(hangupName());
    const QString unitName = label2(phone() ? 22 : 14);
    EXPECT_EQ(find<QLabel>(page.get(), unitName)->text(), text(4032));
    EXPECT_LT(hangup.right(), at(unitName).left());
    EXPECT_TRUE(at(unitName).top() <= hangup.center().y() && at(unitName).bottom() >= hangup.center().y());
}

// A hang-up of "5" is out of range. NEXT reports HangupRangeError, leaves the review flag unset,
// routes nowhere and returns focus to the box. BACK with the same bad value routes to the mode
// page with no error.
TEST_P(AccountViews, NextLeavesTheHangupBoxAndChecksItsRange) {
    auto page = openAccount(GetParam());
    auto* hangup = find<QLineEdit>(page.get(), hangupName());
    hangup->setFocus(Qt::TabFocusReason);
    hangup->selectAll();
    QTest::keyClicks(hangup, "5");
    QTest::mouseClick(find<QPushButton>(page.get(), QStringLiteral("NextButton")), Qt::LeftButton);
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::HangupRangeError});
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(review());
    EXPECT_TRUE(hangup->hasFocus());

    errors.clear();
    QTest::mouseClick(find<QPushButton>(page.get(), QStringLiteral("BackButton")), Qt::LeftButton);
    EXPECT_TRUE(errors.empty()) << "BACK always works";
    EXPECT_EQ(pages, std::vector<Page>{Page::kSelectMode});
}

// Each box takes no more than its limit, typed one character past it: the account 39 (the
// custom dial-up tab's is 31), the passwords and phone numbers 31, the hang-up 4.
TEST_P(AccountViews, EachBoxTakesNoMoreThanItsLimit) {
    // Per box, the expected longest text. Typing one more seven than the limit must leave exactly
    // limit sevens.
    const std::vector<std::pair<const char*, int>> limits =
        phone() ? std::vector<std::pair<const char*, int>>{{"Text1(0)", 39}, {"Text1(1)", 31}, {"Text1(2)", 31},
                                                           {"Text1(3)", 31}, {"Text1(4)", 31}, {"Text1(5)", 4}}
                : std::vector<std::pair<const char*, int>>{{"Text1(0)", 39}, {"Text1(1)", 31}, {"Text1(2)", 31},
                                                           {"Text1(3)", 4}};
    auto page = openAccount(GetParam());
    for (const auto& [name, limit] : limits) {
        SCOPED_TRACE(name);
        auto* box = find<QLineEdit>(page.get(), QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString(limit + 1, QLatin1Char('7')));
        EXPECT_EQ(box->text(), QString(limit, QLatin1Char('7')));
    }
}

// The test names end in Phone or Dsl instead of the enum's number.
INSTANTIATE_TEST_SUITE_P(Pages, AccountViews, ::testing::Values(AccountKind::kPhone, AccountKind::kDsl),
                         [](const auto& info) { return info.param == AccountKind::kPhone ? "Phone" : "Dsl"; });

// PPPoE connect mode 0 disables the hang-up box, its caption and its unit. activated is emitted by
// hand because Qt emits it only on user interaction, not on setCurrentIndex.
TEST_F(BasicViews, TheDslListDisablesTheHangupRow) {
    data.PppoeConnectMode = 0;
    auto page = openAccount(AccountKind::kDsl);
    for (const char* name : {"Text1(3)", "Label2(6)", "Label2(14)"}) EXPECT_FALSE(find<QWidget>(page.get(), QString::fromLatin1(name))->isEnabled()) << name;
    auto* list = find<QComboBox>(page.get(), QStringLiteral("Combo1"));
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_TRUE(find<QWidget>(page.get(), QStringLiteral("Text1(3)"))->isEnabled());
}

// The program's router: the basic pages in the places of the custom ones.
TEST_F(BasicViews, TheWizardWalksTheBasicPages) {
    ulvo::wizard::ApLibraries libraries;  // never called: the page services below stand in
    // bindBasicPages puts the basic pages into the custom wizard's router. The services are then
    // replaced with fakes that answer yes and report a modem.
    ostrel::CustomWizard wizard(strings, data, libraries, messages, [] {});
    bindBasicPages(wizard);
    wizard.services().getInterfaceDescr = services.getInterfaceDescr;
    wizard.services().downloadApConfig = [](int16_t) { return true; };
    wizard.services().confirmKeyChange = [](const std::string&) { return true; };
    // A five-character key, so the mode page's NEXT is enabled.
    data.WepKey = "ab3d5";
    auto current = [&wizard] { return wizard.currentPage() ? wizard.currentPage()->objectName() : QString(); };
    auto click = [&wizard](const char* name) {
        // Queued events are run before each click.
        QCoreApplication::processEvents();
        QTest::mouseClick(find<QPushButton>(wizard.currentPage(), QString::fromLatin1(name)), Qt::LeftButton);
    };
    for (const auto& road : {std::pair{0, "PhoneMode"}, std::pair{4, "DSLMode"}}) {
        SCOPED_TRACE(road.second);
        data.ConnectionMode = static_cast<int16_t>(road.first);
        wizard.showSelectMode();
        EXPECT_EQ(current(), "SelectMode");
        // The page the router opens is loaded: the mode held is chosen, the key shown.
        EXPECT_TRUE(find<QWidget>(wizard.currentPage(), QStringLiteral("Option1(%1)").arg(road.first))->property("checked").toBool());
        EXPECT_EQ(find<QLineEdit>(wizard.currentPage(), QStringLiteral("Text1"))->text(), "ab3d5");
        // Along each road, the steps run in order. NEXT goes from the mode page to the account
        // page's entry state, and a second NEXT to its review state under the same name. BACK
        // returns to entry, and a second BACK to SelectMode. Forward again, three NEXTs reach
        // OtherConfirm. BACK from there lands in the review state, since one NEXT then reaches
        // OtherConfirm again.
        const struct {
            const char* button;
            const char* shown;
        } steps[] = {{"NextButton", road.second}, {"NextButton", road.second}, {"BackButton", road.second},
                     {"BackButton", "SelectMode"}, {"NextButton", road.second}, {"NextButton", road.second},
                     {"NextButton", "OtherConfirm"}, {"BackButton", road.second}, {"NextButton", road.second},
                     {"NextButton", "OtherConfirm"}};
        for (const auto& step : steps) {
            click(step.button);
            EXPECT_EQ(current(), step.shown) << step.button;
            EXPECT_TRUE(wizard.currentPage()->isVisible()) << step.shown;
            // The page left is gone from the screen at once, not when its deletion comes.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != wizard.currentPage() && w->isVisible()) ADD_FAILURE() << w->objectName().toStdString() << " still shown";
            }
        }
    }
    // Neither road raised an error at any step.
    EXPECT_TRUE(errors.empty());
}

}  // namespace
