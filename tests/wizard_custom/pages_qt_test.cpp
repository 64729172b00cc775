// The custom wizard's real Qt pages, offscreen: what the parameter pages show per mode, and
// how their buttons meet a box that still holds the focus.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/machine.h"
#include "tests/support/accessible_tree.h"
#include "ui/code_page.h"
#include "tests/support/qt_typing.h"
#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/custom/apconfig_page.h"
#include "wizard/custom/closing_view.h"
#include "wizard/custom/custom_wizard.h"
#include "wizard/custom/mode_view.h"

namespace {

using namespace ostrel;
using ulvo::wizard::OperationKind;

// The WizardBench base supplies the shared data, strings and services, and it records message
// boxes, errors, page moves and the end of the wizard.
class QtPages : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    std::unique_ptr<ApConfigPage> open(int16_t mode) {
        // ConnectionMode is written to the shared data before the page is built from it. The
        // result of the wait for an active window is ignored.
        data.ConnectionMode = mode;
        auto page = std::make_unique<ApConfigPage>(PageContext{strings, data}, services);
        page->show();
        page->activateWindow();
        (void)QTest::qWaitForWindowActive(page.get());
        return page;
    }
    template <typename W>
    static W* find(QWidget* page, const QString& name) {
        // A missing child is reported as a non-fatal failure and returned as null. Callers that
        // use the pointer afterwards assert on it first where a miss would crash.
        auto* widget = page->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    template <typename W>
    static W* find(QWidget* page, const char* name) {
        // This overload takes Latin-1 C-string names and passes them on to the QString overload.
        return find<W>(page, QString::fromLatin1(name));
    }
};

TEST_F(QtPages, TheParameterPagesShowTheTabsOfTheirMode) {
    data.PppoeConnectMode = 0;
    data.PhoneNumber1 = "";
    struct Case {
        int16_t mode;
        std::array<bool, 4> tabs;
        int current;
        bool next;
        int addressRows;
        int heading;      // string number
        int staticCheck;  // the caption of Check1, 0 when it is hidden
    };
    // Mode 0, as a worked case, shows tabs 0 to 2, opens on tab 2, disables NEXT and SAVE, shows 2
    // address rows, is headed by string 5 and hides Check1. NEXT and SAVE are always expected in
    // the same state.
    const Case cases[] = {
        {0, {true, true, true, false}, 2, false, 2, 5, 0},    {1, {true, true, false, false}, 0, true, 7, 4019, 4023},
        {2, {true, false, false, false}, 0, true, 3, 4020, 4030}, {3, {true, true, false, false}, 0, true, 2, 4021, 0},
        {4, {true, true, false, true}, 3, false, 2, 4022, 0},
    };
    const PageContext context{strings, data};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto page = open(c.mode);
        auto* tabs = find<QTabWidget>(page.get(), "SSTab1");
        for (int t = 0; t < 4; ++t) EXPECT_EQ(tabs->isTabVisible(t), c.tabs[static_cast<size_t>(t)]) << t;
        EXPECT_EQ(tabs->currentIndex(), c.current);
        EXPECT_EQ(find<QPushButton>(page.get(), "NextButton")->isEnabled(), c.next);
        EXPECT_EQ(find<QPushButton>(page.get(), "SaveButton")->isEnabled(), c.next);
        // The client ID box, Text4, shows only in mode 1.
        EXPECT_EQ(find<QLineEdit>(page.get(), "Text4")->isVisible(), c.mode == 1);

        // On the page, the heading above the tabs; on the address tab, each row shown reads
        // caption, colon, boxes from left to right on one line, the rows from top to bottom.
        const auto place = [&](QWidget* w) { return QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size()); };
        auto* heading = find<QLabel>(page.get(), "Label1");
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->isVisible());
        EXPECT_EQ(heading->text(), context.text(c.heading));
        EXPECT_LE(place(heading).bottom(), place(tabs).top());
        const struct {
            const char* name;
            int item;
        } buttons[] = {{"HelpButton", 3008}, {"SaveButton", 4006}, {"CancelButton", 3002}, {"NextButton", 3001}};
        for (const auto& b : buttons) EXPECT_EQ(find<QPushButton>(page.get(), b.name)->text(), context.text(b.item)) << b.name;
        // The address tab is made current and events are processed so that visibility and geometry
        // are settled before they are read.
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        // The value -1 lets the first row pass the "below the previous row" test. Each row then
        // raises rowTop to its own bottom.
        int rowTop = -1;
        // The static-address box heads the address rows where the mode has one.
        auto* check = find<QWidget>(page.get(), "Check1");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->isVisible(), c.staticCheck != 0);
        if (c.staticCheck != 0) {
            EXPECT_EQ(check->window(), page.get());
            EXPECT_EQ(check->property("text").toString(), context.text(c.staticCheck));
            // Where the static-address box is shown, the first address row must start below it.
            rowTop = place(check).bottom();
        }
        for (int r = 0; r < c.addressRows; ++r) {
            SCOPED_TRACE(r);
            // Row r is caption Label2(r), colon Label3(r) and the octet frame Label3(r + 7). Row
            // 0, for example, is Label2(0), Label3(0) and Label3(7).
            QWidget* line[] = {find<QLabel>(page.get(), QStringLiteral("Label2(%1)").arg(r)),
                               find<QLabel>(page.get(), QStringLiteral("Label3(%1)").arg(r)),
                               find<QWidget>(page.get(), QStringLiteral("Label3(%1)").arg(r + 7))};
            ASSERT_TRUE(line[0] != nullptr && line[1] != nullptr && line[2] != nullptr);
            for (QWidget* w : line) EXPECT_TRUE(w->isVisible() && w->window() == page.get()) << w->objectName().toStdString();
            // The four octet boxes stand borderless in the row's one frame.
            const QList<QLineEdit*> octets = line[2]->findChildren<QLineEdit*>();
            EXPECT_EQ(octets.size(), 4);
            for (QLineEdit* octet : octets) EXPECT_FALSE(octet->hasFrame()) << octet->objectName().toStdString();
            EXPECT_LT(place(line[0]).right(), place(line[1]).left());
            EXPECT_LT(place(line[1]).right(), place(line[2]).left());
            // A widget counts as on the frame's line when its top-to-bottom span covers the
            // frame's vertical centre.
            for (QWidget* w : line) EXPECT_LE(place(w).top(), place(line[2]).center().y()) << w->objectName().toStdString();
            for (QWidget* w : line) EXPECT_GE(place(w).bottom(), place(line[2]).center().y()) << w->objectName().toStdString();
            EXPECT_GT(place(line[2]).top(), rowTop);
            rowTop = place(line[2]).bottom();
        }
        // The client ID row, below the address rows where the mode shows it, reads the same
        // way, its note under the caption.
        if (c.mode != 1) continue;
        // Label3(27) is this row's colon, and the note Label2(8) must start below the caption.
        QWidget* clientId[] = {find<QLabel>(page.get(), "Label2(7)"), find<QLabel>(page.get(), "Label3(27)"),
                               find<QLineEdit>(page.get(), "Text4")};
        QWidget* note = find<QLabel>(page.get(), "Label2(8)");
        ASSERT_TRUE(clientId[0] != nullptr && clientId[1] != nullptr && clientId[2] != nullptr && note != nullptr);
        EXPECT_EQ(static_cast<QLabel*>(clientId[1])->text(), QStringLiteral(":"));
        EXPECT_LT(place(clientId[0]).right(), place(clientId[1]).left());
        EXPECT_LT(place(clientId[1]).right(), place(clientId[2]).left());
        for (QWidget* w : clientId) {
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
            EXPECT_LE(place(w).top(), place(clientId[2]).center().y()) << w->objectName().toStdString();
            EXPECT_GE(place(w).bottom(), place(clientId[2]).center().y()) << w->objectName().toStdString();
        }
        EXPECT_GT(place(clientId[2]).top(), rowTop);
        EXPECT_GT(place(note).top(), place(clientId[0]).bottom());
    }
    // In mode 4 the hang-up box, Text5(3), is disabled and holds 600.
    auto dsl = open(4);
    EXPECT_FALSE(find<QLineEdit>(dsl.get(), "Text5(3)")->isEnabled()) << "always connected";
    EXPECT_EQ(find<QLineEdit>(dsl.get(), "Text5(3)")->text(), "600");
}

// The dial-up and PPPoE tabs read caption, then value, from left to right on each row, the
// rows from top to bottom; a DNS row's four boxes stand in a white frame with a border, in
// order, the dots between them on the frame's white.
TEST_F(QtPages, TheDialupAndPppoeTabsReadCaptionThenValueOnEachRow) {
    struct Row {
        const char* caption;
        int item;
        const char* value;  // a box or list, or the first of a DNS row's four boxes
    };
    const struct {
        int16_t mode;
        int tab;
        std::vector<Row> rows;
    } tabs[] = {
        {0, 2, {{"Label6(0)", 1015, "Text3(0)"}, {"Label6(1)", 1016, "Text3(1)"}, {"Label6(2)", 1017, "Text3(2)"},
                {"Label6(3)", 1018, "Text3(3)"}, {"Label6(4)", 1019, "Text3(4)"}, {"Label6(5)", 1020, "Text1(28)"},
                {"Label6(6)", 1021, "Text1(32)"}, {"Label6(7)", 1022, "Combo1"}, {"Label6(8)", 4016, "Text3(5)"},
                {"Label6(10)", 4018, "Combo2"}}},
        {4, 3, {{"Label7(0)", 1015, "Text5(0)"}, {"Label7(1)", 1016, "Text5(1)"}, {"Label7(2)", 1017, "Text5(2)"},
                {"Label7(3)", 1020, "Text1(36)"}, {"Label7(4)", 1021, "Text1(40)"}, {"Label7(5)", 1038, "Combo3"},
                {"Label7(6)", 4016, "Text5(3)"}, {"Label7(7)", 1041, "Text5(4)"}}},
    };
    const PageContext context{strings, data};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.mode);
        auto page = open(t.mode);
        find<QTabWidget>(page.get(), "SSTab1")->setCurrentIndex(t.tab);
        QApplication::processEvents();
        const auto place = [&](QWidget* w) { return QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size()); };
        int rowTop = -1;
        for (const Row& r : t.rows) {
            SCOPED_TRACE(r.caption);
            auto* caption = find<QLabel>(page.get(), r.caption);
            QWidget* value = find<QWidget>(page.get(), r.value);
            ASSERT_TRUE(caption != nullptr && value != nullptr);
            EXPECT_EQ(caption->text(), context.text(r.item));
            // A value named "Text1(n)" marks a DNS row. The number is read by dropping "Text1("
            // and ")", so "Text1(28)" gives 28. Any other name gives -1.
            const int first = QString::fromLatin1(r.value).startsWith(QLatin1String("Text1(")) ? QString::fromLatin1(r.value).mid(6).chopped(1).toInt() : -1;
            if (first >= 0) {
                QWidget* frame = value->parentWidget();
                // The starting rectangle ends one pixel left of the frame, so the first octet only
                // has to start inside the frame, and each later octet must start right of the one
                // before.
                QRect left = place(frame);
                left.setRight(left.left() - 1);
                for (int i = 0; i < 4; ++i) {
                    auto* octet = find<QLineEdit>(page.get(), QStringLiteral("Text1(%1)").arg(first + i));
                    ASSERT_NE(octet, nullptr);
                    EXPECT_EQ(octet->parentWidget(), frame) << i;
                    EXPECT_FALSE(octet->hasFrame()) << i;
                    EXPECT_TRUE(place(frame).contains(place(octet))) << i;
                    EXPECT_GT(place(octet).left(), left.right()) << i;
                    left = place(octet);
                }
                // The grab covers exactly the frame, so the dot's geometry, which is relative to
                // the frame, indexes the image directly. The pixel inside the dot must be white,
                // and the left edge at mid-height must not be.
                const QImage shown = page->grab(place(frame)).toImage();  // as the page shows it
                const QLabel* dot = frame->findChild<QLabel*>();
                ASSERT_NE(dot, nullptr);
                EXPECT_EQ(dot->text(), QStringLiteral("."));
                EXPECT_EQ(shown.pixelColor(dot->geometry().topLeft() + QPoint(1, 1)), QColor(Qt::white)) << "the fill";
                EXPECT_NE(shown.pixelColor(0, shown.height() / 2), QColor(Qt::white)) << "the border";
                // From here on the whole frame is the row's value for the caption and row-order
                // checks.
                value = frame;
            }
            EXPECT_TRUE(caption->isVisible() && value->isVisible());
            EXPECT_LT(place(caption).right(), place(value).left());
            EXPECT_LE(place(value).top(), place(caption).center().y());
            EXPECT_GE(place(value).bottom(), place(caption).center().y());
            EXPECT_GT(place(value).top(), rowTop);
            rowTop = place(value).bottom();
        }
        // The hang-up box's unit "Sec." after it on its line.
        auto* unit = find<QLabel>(page.get(), t.mode == 0 ? "Label5(3)" : "Label7(8)");
        QWidget* hangup = find<QWidget>(page.get(), t.mode == 0 ? "Text3(5)" : "Text5(3)");
        ASSERT_TRUE(unit != nullptr && hangup != nullptr);
        EXPECT_EQ(unit->text(), context.text(4032));
        EXPECT_LT(place(hangup).right(), place(unit).left());
        EXPECT_LE(place(hangup).top(), place(unit).center().y());
        EXPECT_GE(place(hangup).bottom(), place(unit).center().y());
    }
}

// The two closing pages under their form names, with their texts and buttons; the caution
// follows the mode's title at once and takes the height down to the buttons.
TEST_F(QtPages, TheClosingPagesShowTheirTextsAndButtons) {
    data.ConnectionMode = 1;
    const PageContext context{strings, data};
    ConfirmView confirm(context, services);
    confirm.show();
    (void)QTest::qWaitForWindowExposed(&confirm);
    // The confirm page made with ConnectionMode 1 is expected to carry this form name.
    EXPECT_EQ(confirm.objectName(), "OtherConfirm");
    auto* title = find<QLabel>(&confirm, "Label1");
    auto* caution = find<QLabel>(&confirm, "Label2");
    ASSERT_TRUE(title != nullptr && caution != nullptr);
    EXPECT_EQ(title->text(), context.text(8));
    EXPECT_EQ(caution->text(), context.text(2009));
    // The title's height must equal what it needs for its width. The caution must be taller, since
    // it takes the remaining height.
    EXPECT_EQ(title->height(), title->heightForWidth(title->width())) << "the title keeps to its text";
    EXPECT_GT(caution->height(), title->height());
    EXPECT_EQ(find<QPushButton>(&confirm, "BackButton")->text(), context.text(3002));
    EXPECT_EQ(find<QPushButton>(&confirm, "NextButton")->text(), context.text(4007));

    FinishView finish(context, services);
    EXPECT_EQ(finish.objectName(), "FinishDialog");
    EXPECT_EQ(find<QLabel>(&finish, "Label1")->text(), context.text(12));
    // The finish text joins string 2015 and string 2062 with CR LF.
    EXPECT_EQ(find<QLabel>(&finish, "Label2")->text(), context.text(2015) + QStringLiteral("\r\n") + context.text(2062));
    EXPECT_EQ(find<QPushButton>(&finish, "EndButton")->text(), context.text(3005));
}

TEST_F(QtPages, ButtonsTakeNoFocusAndNextChecksTheBoxStillFocused) {
    auto page = open(3);
    auto* pool = find<QLineEdit>(page.get(), "Text2(0)");
    find<QTabWidget>(page.get(), "SSTab1")->setCurrentIndex(1);
    // The pool box gets the focus and its whole text is replaced by "0". Because NEXT takes no
    // focus when clicked, the pool box still holds it when NEXT checks.
    pool->setFocus(Qt::TabFocusReason);
    pool->selectAll();
    QTest::keyClicks(pool, "0");
    QTest::mouseClick(find<QPushButton>(page.get(), "NextButton"), Qt::LeftButton);
    // NEXT refuses the pool size with one error and one message box (2025), leaves the focus in
    // the pool box and moves to no page.
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PoolSizeError});
    EXPECT_EQ(boxes(), std::vector<int>{2025});
    EXPECT_TRUE(pool->hasFocus());
    EXPECT_TRUE(pages.empty());

    errors.clear();
    QTest::mouseClick(find<QPushButton>(page.get(), "CancelButton"), Qt::LeftButton);
    EXPECT_TRUE(errors.empty()) << "BACK checks nothing";
    EXPECT_EQ(pages, std::vector<Page>{Page::kSelectMode});
    // BACK returns to the mode page and leaves DhcpPoolSize at its value before the edit, so the
    // typed "0" is never written.
    EXPECT_EQ(data.DhcpPoolSize, 16) << "BACK drops the edits";
}

// The mode page, the parameter pages and the closing pages draw no default button: Enter
// in any of their boxes opens nothing, asks nothing and leaves the page where it is.
TEST_F(QtPages, EnterOnAPageThatDrawsNoDefaultButtonDoesNothing) {
    data.ConnectionMode = 4;
    data.NetworkName = "office";
    data.SetupPassword = "ravelk";
    const PageContext context{strings, data};
    auto mode = std::make_unique<SelectModePage>(context, services);
    mode->show();
    mode->core().load();
    // The boxes shown by the mode page's load are counted here, so the final check shows that
    // Enter added none.
    const size_t loadBoxes = boxes().size();
    std::vector<std::unique_ptr<QWidget>> shown;
    shown.push_back(std::move(mode));
    for (int16_t parameters : {0, 1, 4}) shown.push_back(open(parameters));
    shown.push_back(std::make_unique<ConfirmView>(context, services));
    shown.push_back(std::make_unique<FinishView>(context, services));
    // Every page is hidden first, so while one page is tested it is the only visible top-level
    // window.
    for (const auto& page : shown) page->hide();
    for (const auto& page : shown) {
        SCOPED_TRACE(page->objectName().toStdString());
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        }
        QList<QWidget*> targets{page.get()};
        // Enter is tried on the page itself and on each visible, enabled box. Both Return and
        // keypad Enter are sent.
        for (QLineEdit* box : page->findChildren<QLineEdit*>()) {
            if (box->isVisible() && box->isEnabled()) targets.push_back(box);
        }
        for (QWidget* target : targets) {
            SCOPED_TRACE(target->objectName().toStdString());
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            QApplication::processEvents();
            // After each key, any visible top-level window must be the page under test, so no
            // dialog or other page has opened.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                EXPECT_TRUE(!window->isVisible() || window == page.get()) << window->objectName().toStdString();
            }
            EXPECT_TRUE(page->isVisible() && page->isEnabled());
        }
        page->hide();
    }
    EXPECT_EQ(boxes().size(), loadBoxes);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(ended);
}

TEST_F(QtPages, TheModePageOffersWhatTheFirmwareRuns) {
    data.FirmwareVersion = 376;
    data.ChannelList = {1, 6, 11};
    data.Channel = 11;
    data.ConnectionMode = 1;
    data.NetworkName = "office";
    data.SetupPassword = "ravelk";
    // The interface description "Ethernet" carries no modem name, which is why Option1(0) is
    // expected hidden.
    services.getInterfaceDescr = [](const std::string&, int32_t, std::string& description) {
        description = "Ethernet";
        return 0;
    };
    SelectModePage page(PageContext{strings, data}, services);
    page.show();
    page.core().load();
    EXPECT_EQ(page.objectName(), QStringLiteral("SelectMode"));
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Custom Access Point Setup Utility"));
    for (QWidget* w : page.findChildren<QWidget*>()) {
        EXPECT_FALSE(w->font().bold() || w->font().italic()) << w->objectName().toStdString() << ": the shared font is plain";
    }
    // Loading shows exactly one message box, 2063.
    EXPECT_EQ(boxes(), std::vector<int>{2063});
    const PageContext context{strings, data};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(find<QWidget>(&page, QStringLiteral("Option1(%1)").arg(i))->property("text").toString(), context.text(1004 + i)) << i;
    }
    EXPECT_FALSE(find<QWidget>(&page, "Option1(0)")->isVisible()) << "no V.90 modem";
    // Firmware 376 leaves DSL off in the ModeLoad table, and the last option is expected disabled
    // here.
    EXPECT_FALSE(find<QWidget>(&page, "Option1(4)")->isEnabled());
    EXPECT_EQ(find<QComboBox>(&page, "Combo1")->currentText(), "11");
    EXPECT_TRUE(find<QPushButton>(&page, "NextButton")->isEnabled());
    // Emptying the network name gives it length 0, which disables NEXT as in the ModeNext cases.
    find<QLineEdit>(&page, "Text4")->setText("");
    EXPECT_FALSE(find<QPushButton>(&page, "NextButton")->isEnabled());
}

// Escape on the mode page is its CANCEL, with CANCEL's question; Tab into the mode options
// lands on the chosen one, the other options are no stops of their own.
TEST_F(QtPages, EscapeIsTheModePagesCancelAndTabLandsOnTheChosenMode) {
    data.ChannelList = {1, 6, 11};
    data.Channel = 6;
    data.ConnectionMode = 2;
    data.NetworkName = "office";
    data.SetupPassword = "ravelk";
    SelectModePage page(PageContext{strings, data}, services);
    page.show();
    page.activateWindow();
    (void)QTest::qWaitForWindowActive(&page);
    page.core().load();
    const PageContext context{strings, data};

    // Once round the page by Tab: the options it stops at.
    auto optionsReached = [&] {
        QWidget* start = find<QWidget>(&page, "Text4");
        start->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == start) break;
            if (now->objectName().startsWith(QStringLiteral("Option1("))) reached << now->objectName();
        }
        return reached;
    };
    const QString chosen = QStringLiteral("Option1(%1)").arg(page.core().controls().chosenMode);
    EXPECT_TRUE(find<QAbstractButton>(&page, chosen)->isChecked());
    EXPECT_EQ(optionsReached(), QStringList{chosen});
    // Once another option is clicked, Tab reaches only that option.
    find<QAbstractButton>(&page, "Option1(3)")->click();
    EXPECT_EQ(optionsReached(), QStringList{QStringLiteral("Option1(3)")});

    // With Cancel as the answer to CANCEL's question (2029), the first Escape leaves the page
    // shown and the wizard running. The second Escape has no answer queued, and the wizard ends.
    recorder.answerNext(ulvo::ui::Answer::kCancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(boxes(), std::vector<int>{2029});
    EXPECT_TRUE(page.isVisible());
    EXPECT_FALSE(ended);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(boxes(), (std::vector<int>{2029, 2029}));
    EXPECT_TRUE(ended);
}

// A screen reader hears each box of the mode page by its label, the channel box too (not by
// the channel it shows).
TEST_F(QtPages, TheModePagesBoxesAreNamedByTheirLabels) {
    data.FirmwareVersion = 376;
    data.ChannelList = {1, 6, 11};
    data.Channel = 11;
    data.ConnectionMode = 1;
    SelectModePage page(PageContext{strings, data}, services);
    page.show();
    page.core().load();
    // No control of the mode page may be left without an accessible name.
    EXPECT_EQ(ulvo::test::unnamedControls(&page), std::vector<std::string>{});
    const PageContext context{strings, data};
    const struct Box {
        const char* name;
        int label;
    } boxes[] = {{"Combo1", 1013}, {"Text1", 1014}, {"Text4", 1032}, {"Text2(0)", 4011}, {"Text2(1)", 4012},
                 {"Text3", 1003}};
    for (const Box& b : boxes) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(find<QWidget>(&page, b.name));
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(QAccessible::Name), context.text(b.label)) << b.name;
    }
    // The channel box is named by its label, while its accessible value is the channel it shows.
    QAccessibleInterface* channel = QAccessible::queryAccessibleInterface(find<QWidget>(&page, "Combo1"));
    EXPECT_EQ(channel->text(QAccessible::Value), QStringLiteral("11"));
}

TEST_F(QtPages, HelpOnEitherPageAnswers) {
    // No viewer for the help file here: each press beeps.
    auto parameters = open(3);
    QTest::mouseClick(find<QPushButton>(parameters.get(), "HelpButton"), Qt::LeftButton);
    EXPECT_EQ(recorder.beeps, 1);
    SelectModePage mode(PageContext{strings, data}, services);
    mode.show();
    QTest::mouseClick(find<QPushButton>(&mode, "HelpButton"), Qt::LeftButton);
    EXPECT_EQ(recorder.beeps, 2);
}

// A machine of its own whose system default locale the test sets.
class OwnMachine {
public:
    // The folder name carries the process id, and ULVO_MACHINE points at it. The destructor clears
    // the variable and deletes the folder.
    OwnMachine() : folder_(std::filesystem::temp_directory_path() / ("ostrel-machine-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        setenv("ULVO_MACHINE", folder_.c_str(), 1);
    }
    ~OwnMachine() {
        unsetenv("ULVO_MACHINE");
        std::filesystem::remove_all(folder_);
    }
    void locale(uint32_t id) {
        // The current facts are read first, so only the default locale changes when they are
        // written back. The cached code page is then dropped so the next use reads the new locale.
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.defaultLocale = id;
        ulvo::plat::writeMachineFacts(facts);
        ulvo::ui::forgetMachineCodePage();
    }

private:
    std::filesystem::path folder_;
};

TEST_F(QtPages, APastedLocationTakesTheMachinesCodePageOrIsRefused) {
    OwnMachine machine;
    const QString tokyo = QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC");
    const QString yen = QString(QChar(0x00A5));
    const QString waveDash = QString(QChar(0x301C));
    const struct {
        uint32_t locale;
        QString pasted;
        QString shown;
        std::string value;
        int beeps;
    } cases[] = {
        {1041, tokyo, QStringLiteral("Kobe ") + tokyo, "Kobe \x93\x8c\x8b\x9e", 0},  // Windows-31J
        {1033, tokyo, QStringLiteral("Kobe "), "Kobe ", 1},  // Windows-1252 has no kanji: refused
        // Codes that would read back as a backslash and a full-width tilde: refused.
        {1041, tokyo + yen, QStringLiteral("Kobe "), "Kobe ", 1},
        {1041, waveDash, QStringLiteral("Kobe "), "Kobe ", 1},
        {1033, yen, QStringLiteral("Kobe ") + yen, "Kobe \xa5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Each pass resets the recorder and the location and builds a new page, so one case's
        // paste never carries into the next.
        machine.locale(c.locale);
        recorder.clear();
        data.SystemLocation = "Kobe ";
        SelectModePage page(PageContext{strings, data}, services);
        page.show();
        page.core().load();
        auto* location = find<QLineEdit>(&page, "Text2(1)");
        location->setFocus(Qt::TabFocusReason);
        // The cursor moves to the end without selecting, so the paste is appended to "Kobe ".
        location->end(false);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(location, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(location->text(), c.shown);
        EXPECT_EQ(page.core().fields().system.box(1).text(), c.value);
        EXPECT_EQ(recorder.beeps, c.beeps);
    }
}

// Windows-31J reads some characters from two codes and writes them with one: ≒ from 87 90
// (the NEC row) is written 81 E0, ⅰ from EE EF (the NEC-selected IBM row) FA 40, Ⅰ from
// FA 4A (the IBM row) 87 54. A text nobody edited goes on with the bytes it came with.
TEST_F(QtPages, TextsNobodyEditedKeepTheirBytes) {
    OwnMachine machine;
    machine.locale(1041);
    data.NetworkName = "\x87\x90net\xee\xef";
    data.SystemAdministrator = "\xfa\x4a admin";
    data.SystemLocation = "\xee\xef\x87\x90 floor";
    data.SetupPassword = "setup7";
    data.PppoeAccountId = "\xee\xef\x87\x90@isp";
    data.PppoePassword = data.PppoePasswordConfirm = "pppoe8";
    data.PppoeServiceName = "\x87\x90svc";
    data.DialAccountId = "\xfa\x4adial";
    data.DialPassword = data.DialPasswordConfirm = "dial9";
    data.DhcpClientId = "\xee\xefid";
    data.ChannelList = {3, 9};
    data.Channel = 9;
    // The 5-character key is one of the lengths that enable NEXT in ModeNext. downloaded is a copy
    // of the data taken before any page touches it.
    data.WepKey = "k3y!5";
    const ulvo::wizard::AP_data downloaded = data;
    {
        SelectModePage page(PageContext{strings, data}, services);
        page.show();
        page.core().load();
        // Loading and going on without edits must write the mode page's three texts back byte for
        // byte.
        ASSERT_TRUE(page.core().next());
        EXPECT_EQ(data.NetworkName, downloaded.NetworkName);
        EXPECT_EQ(data.SystemAdministrator, downloaded.SystemAdministrator);
        EXPECT_EQ(data.SystemLocation, downloaded.SystemLocation);
    }
    for (int16_t mode : {0, 1, 4}) {
        SCOPED_TRACE(mode);
        auto page = open(mode);
        // Each parameter page's next() must also leave its account, service and client ID texts as
        // they came.
        ASSERT_TRUE(page->core().next());
        EXPECT_EQ(data.PppoeAccountId, downloaded.PppoeAccountId);
        EXPECT_EQ(data.PppoeServiceName, downloaded.PppoeServiceName);
        EXPECT_EQ(data.DialAccountId, downloaded.DialAccountId);
        EXPECT_EQ(data.DhcpClientId, downloaded.DhcpClientId);
    }

    // A text the user changed is written anew, each character with its one code.
    SelectModePage page(PageContext{strings, data}, services);
    page.show();
    page.core().load();
    auto* name = find<QLineEdit>(&page, "Text4");
    name->setFocus(Qt::TabFocusReason);
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("2"));
    // Appending "2" rewrites the whole name: 87 90 becomes 81 E0, and EE EF becomes FA 40. The
    // untouched administrator keeps its FA 4A.
    EXPECT_EQ(page.core().fields().networkName.box(0).text(), "\x81\xe0net\xfa\x40" "2");
    EXPECT_EQ(page.core().fields().system.box(0).text(), downloaded.SystemAdministrator);
}

// On a Japanese machine every box of the mode page and of each tab of the parameter pages
// refuses a look-alike by every way in.
TEST_F(QtPages, EveryBoxOfThePagesIsChecked) {
    OwnMachine machine;
    machine.locale(1041);
    data.ChannelList = {1, 6};
    data.Channel = 6;
    data.NetworkName = "office";
    data.SetupPassword = "ravelk";
    {
        SelectModePage page(PageContext{strings, data}, services);
        page.show();
        page.core().load();
        // The administrator, location, setup password and network name; the key box stays
        // locked while the downloaded key stands.
        EXPECT_EQ(ulvo::test::expectEveryBoxRefusesLookAlikes(&page), 4);
    }
    for (int16_t mode : {0, 1, 4}) {
        SCOPED_TRACE(mode);
        auto page = open(mode);
        auto* tabs = find<QTabWidget>(page.get(), "SSTab1");
        int judged = 0;
        // Only enabled tabs are made current and judged. Each mode must judge at least one box.
        for (int t = 0; t < tabs->count(); ++t) {
            if (!tabs->isTabEnabled(t)) continue;
            tabs->setCurrentIndex(t);
            judged += ulvo::test::expectEveryBoxRefusesLookAlikes(page.get());
        }
        EXPECT_GT(judged, 0);
    }
}

TEST_F(QtPages, TheKeyBoxHoldsALongDownloadedKeyAndTakesTwelveFromTheUser) {
    data.WepKey = "0x123456789ab";  // 13 characters
    data.WepKeyEdited = false;
    data.NetworkName = "office";
    data.SetupPassword = "ravelk";
    data.ChannelList = {2, 8};
    data.Channel = 8;
    SelectModePage page(PageContext{strings, data}, services);
    page.show();
    page.core().load();
    auto* next = find<QPushButton>(&page, "NextButton");
    auto* key = find<QLineEdit>(&page, "Text1");
    EXPECT_EQ(page.core().fields().key.box(0).text(), "0x123456789ab");
    // A 13-character key is not among the lengths that enable NEXT, so NEXT starts disabled.
    EXPECT_FALSE(next->isEnabled());

    key->setFocus(Qt::TabFocusReason);
    // Delete empties the downloaded key even though it is locked, as in the model tests.
    QTest::keyClick(key, Qt::Key_Delete);
    EXPECT_EQ(key->text(), "");
    QApplication::clipboard()->setText(QStringLiteral("0x0123456789"));
    QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(key->text(), "0x0123456789");
    key->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("0x0123456789a"));
    QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
    // A pasted key longer than 12 characters is refused whole, and the box keeps its earlier text.
    EXPECT_EQ(key->text(), "0x0123456789") << "a pasted key of 13 characters is refused";
    key->clear();
    // Typing 13 characters keeps the first 12, and 12 is a length that enables NEXT.
    QTest::keyClicks(key, QStringLiteral("0x98765432101"));
    EXPECT_EQ(key->text(), "0x9876543210");
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(QtPages, ThePanelsArePaintedInTheWizardsColours) {
    data.PanelFillColor = ulvo::wizard::kPanelFillColor;
    data.PanelBorderColor = ulvo::wizard::kPanelBorderColor;
    data.PanelShadeColor = ulvo::wizard::kPanelShadeColor;
    SelectModePage mode(PageContext{strings, data}, services);
    mode.show();
    mode.core().load();
    auto parameters = open(1);
    const struct {
        QWidget* page;
        const char* frame;
        const char* edge;
        const char* inside;
    } cases[] = {
        {&mode, "panel", "#006a8a", "#abb7ba"},  // border 0,106,138; fill 171,183,186
        {&mode, "common", "#86a0a8", "#86a0a8"},  // shade 134,160,168
        {parameters.get(), "panel", "#006a8a", "#abb7ba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page->objectName().toStdString() + " " + c.frame);
        auto* frame = find<QFrame>(c.page, c.frame);
        ASSERT_NE(frame, nullptr);
        // Pixel (0, 0) gives the frame's edge colour and pixel (3, 3) its inside colour. The
        // "common" frame has the shade on both.
        const QImage image = frame->grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0).name().toStdString(), c.edge);
        EXPECT_EQ(image.pixelColor(3, 3).name().toStdString(), c.inside);
    }
}

TEST_F(QtPages, TheVersionBoxReadsEachRowCaptionColonValue) {
    data.FirmwareVersionText = "3.83";
    services.getMacAddress = [](const std::string&, std::string& mac) {
        mac = "00-5A-3C-01-02-03";
        return 0;
    };
    VersionBox box(PageContext{strings, data}, services, nullptr);
    box.show();
    QApplication::processEvents();
    const auto place = [&](QWidget* w) { return QRect(w->mapTo(&box, QPoint(0, 0)), w->size()); };
    const struct {
        const char* caption;
        const char* colon;
        const char* value;
        const char* text;
    } rows[] = {{"lblVersion", "Label1(0)", "Text1(0)", "3.83"}, {"lblMACaddr", "Label1(1)", "Text1(1)", "00-5A-3C-01-02-03"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.caption);
        QWidget* line[] = {find<QLabel>(&box, r.caption), find<QLabel>(&box, r.colon), find<QLineEdit>(&box, r.value)};
        ASSERT_TRUE(line[0] != nullptr && line[1] != nullptr && line[2] != nullptr);
        EXPECT_EQ(static_cast<QLineEdit*>(line[2])->text().toStdString(), r.text);
        EXPECT_LT(place(line[0]).right(), place(line[1]).left());
        EXPECT_LT(place(line[1]).right(), place(line[2]).left());
        // A caption and its value count as on one row when their vertical centres are equal.
        EXPECT_EQ(place(line[0]).center().y(), place(line[2]).center().y());
    }
}

TEST_F(QtPages, TheFileDialogsOpenInTheProgramFolderWithTheirTitlesAndChecks) {
    OwnMachine machine;
    const std::filesystem::path folder = ulvo::plat::programFolder();
    // An existing office.cfg in the program folder lets the load case select a file that exists.
    std::ofstream(folder / "office.cfg") << "x";
    ulvo::wizard::ApLibraries libraries;
    int waits = 0;
    CustomWizard wizard(strings, data, libraries, messages, [&waits] { ++waits; });
    // The services the wizard hands its pages run the wizard's own wait dialog and error boxes.
    // showOperationError records the operation and shows box 2025.
    wizard.services().runWaitDialog();
    EXPECT_EQ(waits, 1) << "the pages' wait dialog is the wizard's";
    // The pages' error boxes are the wizard core's, for the operation named.
    wizard.services().showOperationError(OperationKind::PoolSizeError);
    EXPECT_EQ(data.CurrentOperation, OperationKind::PoolSizeError);
    EXPECT_EQ(boxes(), std::vector<int>{2025});
    // The boxes shown so far are cleared, so the dialog cases start with none recorded.
    recorder.shown.clear();
    struct Case {
        bool save;
        QString title;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode files;
        QString typed;  // empty: the user cancels
        std::string chosen;
    };
    const Case cases[] = {
        {true, QStringLiteral("Save Configuration File"), QFileDialog::AcceptSave, QFileDialog::AnyFile,
         QStringLiteral("new"), "new.cfg"},
        {false, QStringLiteral("Load Configuration File"), QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
         QStringLiteral("office.cfg"), "office.cfg"},
        {false, QStringLiteral("Load Configuration File"), QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
         QString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.chosen);
        // The timer is set before the service call that opens the modal dialog, so it fires inside
        // that dialog's event loop and finds the visible file dialog there.
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
            }
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), c.title);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.string());
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Configuration File (*.cfg)")});
            EXPECT_EQ(dialog->acceptMode(), c.accept);
            EXPECT_EQ(dialog->fileMode(), c.files);
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // A dialog of the wrong kind is left at once: its own checks might ask and wait.
            if (c.typed.isEmpty() || dialog->acceptMode() != c.accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(c.typed);
            // accept() is virtual, so the call through QDialog still runs the file dialog's own
            // accept and its checks.
            static_cast<QDialog*>(dialog)->accept();  // as OK does, with its checks
        });
        // Through the wizard's own services, as SAVE CONFIG and LOAD ask for a file.
        const std::string chosen = c.save ? wizard.services().chooseSaveFile() : wizard.services().chooseLoadFile();
        // A chosen file comes back as a full path in the program folder. The save case adds .cfg
        // to "new", and a cancelled dialog returns an empty string.
        EXPECT_EQ(chosen, c.chosen.empty() ? std::string() : (folder / c.chosen).string());
    }
}

}  // namespace
