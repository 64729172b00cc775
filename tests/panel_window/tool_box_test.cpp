// The Tool Box: its slots and what it draws for them, and what a click does for a user with
// administrator rights and for one without.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "panel/core/panel_state.h"
#include "panel/window/bitmap_numbers.h"
#include "panel/window/images.h"
#include "panel/window/profile_dialog.h"
#include "panel/window/qt_geometry.h"
#include "panel/window/texts.h"
#include "panel/window/tool_frame.h"
#include "tests/panel_window/paint_checks.h"
#include "tests/panel_window/window_fixture.h"
#include "ui/dialog_support.h"

namespace wlumora_test {
namespace {

using namespace wlumora;
using Action = ToolBox::Action;

// The middle of a hot spot's rectangle, halving left + right and top + bottom with integer
// division, so a rectangle from 10 to 31 across gives 20; clicks and hovers aim here so they fall
// inside the rectangle whatever its size.
Point centre(int code) {
    const Rect& r = kToolBoxRects[code];
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// Slots count from 0 in the box and their hot-spot codes follow on from toolhot::kFirstSlot, so
// slot 2 is kFirstSlot + 2.
int slotCode(int slot) { return toolhot::kFirstSlot + slot; }

class ToolBoxTest : public WindowTest {
protected:
    // Profiles are stored under numbers one above their slot: Office (1) lands in slot 0, Cafe (3)
    // in slot 2, Home (6) in slot 5. Access point 1 is given office-net with key ofc01, list 1 is
    // selected, and the owner rereads so every box built later sees these profiles.
    void SetUp() override {
        startMachine();
        lab().ctl("world set ap.1.ssid office-net ap.1.key ofc01");
        store(1, makeProfile("Office", "office-net", "ofc01"));
        store(3, makeProfile("Cafe", "cafe-net"));
        store(6, makeProfile("Home", "home-net"));
        ASSERT_EQ(SelAccessPointList(1), 0);
        owner().reread();
    }
    // A press and a release at the same centre; the box reports its action on the release, and a
    // release over a different hot spot gives kNone.
    Action click(ToolBox& box, int code) {
        box.mouseDown(centre(code));
        return box.mouseUp(centre(code));
    }
    // The bitmap of the layer numbered with the given hot-spot code, or 0 when the box has no such
    // layer; the tests read 0 as the button not being drawn.
    int bitmapOf(const ToolBox& box, int layer) const {
        for (const Layer& l : box.layers()) {
            if (l.number == layer) return l.bitmap;
        }
        return 0;
    }
};

TEST_F(ToolBoxTest, SlotsShowTheirStateHoverAndSelection) {
    // Stored number 8 is slot 7.
    store(8, makeProfile("Short", "x"));  // a network name of one character is stored all the same
    owner().reread();
    ToolBox box(owner(), *messages_, true);
    EXPECT_EQ(box.slotState(0), SlotState::kInUse);
    EXPECT_EQ(box.slotState(1), SlotState::kEmpty);
    EXPECT_EQ(box.slotState(2), SlotState::kStored);
    EXPECT_EQ(box.slotState(7), SlotState::kStored);
    // The pointer coming onto a slot and leaving it repaints; moving within it does not.
    EXPECT_TRUE(box.mouseMove(centre(slotCode(2))));
    EXPECT_FALSE(box.mouseMove(centre(slotCode(2))));
    EXPECT_TRUE(box.mouseMove({0, 0}));
    // What each slot shows for every mix of hover and selection.
    struct Case {
        int slot;
        bool hovered, selected;
        int bitmap;
    };
    // A stored slot that is both hovered and selected shows the plain selected bitmap, and the
    // empty slot 1 shows kSlotEmpty even when clicked and hovered.
    const Case cases[] = {
        {0, false, false, bmp::kSlotInUse},      {0, true, false, bmp::kSlotInUseHovered},
        {0, false, true, bmp::kSlotInUseSelected}, {0, true, true, bmp::kSlotInUseHoveredSelected},
        {2, false, false, bmp::kSlotStored},     {2, true, false, bmp::kSlotStoredHovered},
        {2, false, true, bmp::kSlotStoredSelected}, {2, true, true, bmp::kSlotStoredSelected},
        {1, true, true, bmp::kSlotEmpty},
    };
    for (const Case& c : cases) {
        // A new box for each case, so no earlier selection or hover carries over; the click comes
        // before the move, so the hover is what the move leaves.
        ToolBox fresh(owner(), *messages_, true);
        if (c.selected) click(fresh, slotCode(c.slot));
        fresh.mouseMove(c.hovered ? centre(slotCode(c.slot)) : Point{0, 0});
        EXPECT_EQ(bitmapOf(fresh, slotCode(c.slot)), c.bitmap) << c.slot << c.hovered << c.selected;
    }
    std::vector<std::string> names;
    // Only stored slots give a nickname, in slot order; the empty slots 1, 3, 4 and 6 add nothing.
    for (const ToolBox::SlotText& t : box.textsToDraw()) names.push_back(t.nickname);
    EXPECT_EQ(names, (std::vector<std::string>{"Office", "Cafe", "Home", "Short"}));
}

// The frame's paint: the background bitmap stretched over the whole window, the title in
// the panel's font and text colour at (15, 23), and each stored slot's nickname in its
// text rectangle, with an end ellipsis when it is wider than 60 pixels.
TEST_F(ToolBoxTest, TheFramePaintsItsBackgroundTitleAndNicknames) {
    ToolFrame frame(owner(), *messages_, true, {});
    const QImage paint = frame.render();
    // The background is scaled to the paint's size before the four sample points are compared.
    const QImage background = bitmap(bmp::kToolBoxBackground).scaled(paint.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(179, 180), QPoint(3, 178), QPoint(176, 100)}) {
        EXPECT_EQ(paint.pixel(p), background.pixel(p)) << p.x() << "," << p.y();
    }
    // Every later layer's bitmap in its rectangle, where no later layer and no text lies
    // over it.
    const std::vector<Layer> layers = frame.box().layers();
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].number == 0) continue;
        // Rect here is left, top, right, bottom: the title strip runs from 15 to 180 across and 20
        // to 40 down. The title, every slot's text rectangle and each layer drawn after this one
        // may cover it, so showsBitmap does not compare the pixels under them.
        std::vector<Rect> later{{15, 20, 180, 40}};  // the title
        for (int slot = 0; slot < kProfileCount; ++slot) later.push_back(toolBoxSlotTextRect(slot));
        for (size_t j = i + 1; j < layers.size(); ++j) later.push_back(kToolBoxRects[layers[j].number]);
        EXPECT_TRUE(showsBitmap(paint, kToolBoxRects[layers[i].number], layers[i].bitmap, later))
            << "layer " << layers[i].number;
    }
    // The font follows the owner's language, and its metrics give the widths the paint itself
    // measures.
    const QFont font = panelFont(owner().japaneseUi());
    const QFontMetrics metrics(font);
    EXPECT_TRUE(inkStandsAt(paint, font, QStringLiteral("Access Point List"),
                            QRect(15, 23, 180 - 15, metrics.height()), kTextColour));
    // Names 60 and 61 pixels wide: the first is drawn whole, the second cut to 60.
    const auto ofWidth = [&](int width) {
        // Starts with as many 'm's as fit in the width and pads with one narrow character while
        // the whole still fits, trying each narrow character and then one 'm' fewer until the
        // width comes out exact. If 'm' were 9 wide, 60 would start from six 'm's (54). The result
        // is empty when no mix reaches the width.
        for (int wide = width / metrics.horizontalAdvance(QLatin1Char('m')); wide >= 0; --wide) {
            for (const QChar narrow : QStringLiteral("nail.")) {
                QString name(wide, QLatin1Char('m'));
                while (metrics.horizontalAdvance(name + narrow) <= width) name += narrow;
                if (metrics.horizontalAdvance(name) == width) return name;
            }
        }
        return QString();
    };
    const QString whole = ofWidth(60), cut = ofWidth(61);
    // Both asserts stop the test when the font cannot make a name of exactly that width.
    ASSERT_EQ(metrics.horizontalAdvance(whole), 60);
    ASSERT_EQ(metrics.horizontalAdvance(cut), 61);
    // Stored numbers 2 and 4 are slots 1 and 3.
    store(2, makeProfile(whole.toStdString(), "sixty-net"));
    store(4, makeProfile(cut.toStdString(), "sixty-one-net"));
    owner().reread();
    ToolFrame frameWithNames(owner(), *messages_, true, {});
    const QImage withNames = frameWithNames.render();
    // The flags the slot texts are drawn with: left, vertically centred, one line.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The 60-pixel name is expected whole, and the 61-pixel one as Qt elides it to 60 with an end
    // ellipsis.
    const struct {
        int slot;
        QString shown;
    } rows[] = {
        {0, QStringLiteral("Office")},
        {1, whole},
        {3, metrics.elidedText(cut, Qt::ElideRight, 60)},
        {5, QStringLiteral("Home")},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(inkStandsAt(withNames, font, row.shown, qrect(toolBoxSlotTextRect(row.slot)), kTextColour, flags))
            << "slot " << row.slot;
    }
}

TEST_F(ToolBoxTest, WithoutRightsOnlySelectionHelpAndCloseWork) {
    // A box built without rights: Edit, New and Delete have no bitmap and every click on them, as
    // well as a double click, gives kNone. Selecting still repaints once, and Help and Close still
    // act. Cafe stays stored and no message is shown.
    ToolBox box(owner(), *messages_, false);
    EXPECT_EQ(bitmapOf(box, toolhot::kEdit), 0);
    EXPECT_EQ(bitmapOf(box, toolhot::kNew), 0);
    EXPECT_EQ(bitmapOf(box, toolhot::kDelete), 0);
    EXPECT_EQ(click(box, slotCode(2)), Action::kRepaint);
    EXPECT_EQ(click(box, slotCode(2)), Action::kNone) << "already selected";
    EXPECT_EQ(click(box, toolhot::kEdit), Action::kNone);
    EXPECT_EQ(click(box, toolhot::kNew), Action::kNone);
    EXPECT_EQ(click(box, toolhot::kDelete), Action::kNone);
    EXPECT_EQ(box.doubleClick(centre(slotCode(2))), Action::kNone);
    EXPECT_EQ(click(box, toolhot::kHelp), Action::kHelp);
    EXPECT_EQ(click(box, toolhot::kClose), Action::kClose);
    EXPECT_STREQ(stored(3).configName, "Cafe");
    EXPECT_TRUE(shown().empty());
}

TEST_F(ToolBoxTest, WithRightsEditNewAndDelete) {
    ToolBox box(owner(), *messages_, true);
    EXPECT_EQ(bitmapOf(box, toolhot::kEdit), bmp::kEdit);
    // A press released over another hot spot does nothing.
    box.mouseDown(centre(toolhot::kEdit));
    // The press on Edit released over New.
    EXPECT_EQ(box.mouseUp(centre(toolhot::kNew)), Action::kNone);

    // Edit with no slot selected or with the empty slot 1 selected gives no dialog request, even
    // though the click still answers kOpenDialog.
    EXPECT_FALSE(box.dialogRequest()) << "edit with nothing selected";
    click(box, slotCode(1));
    EXPECT_EQ(click(box, toolhot::kEdit), Action::kOpenDialog);
    EXPECT_FALSE(box.dialogRequest()) << "edit of an empty slot";
    click(box, slotCode(2));
    ASSERT_EQ(click(box, toolhot::kEdit), Action::kOpenDialog);
    ASSERT_TRUE(box.dialogRequest());
    EXPECT_EQ(box.dialogRequest()->slot, 2);
    EXPECT_EQ(box.dialogRequest()->nickname, "Cafe");
    EXPECT_FALSE(box.dialogRequest()->isNew);

    // New asks for the first empty slot, 1, whatever is selected.
    ASSERT_EQ(click(box, toolhot::kNew), Action::kOpenDialog);
    EXPECT_EQ(box.dialogRequest()->slot, 1) << "the first empty slot";
    EXPECT_TRUE(box.dialogRequest()->isNew);
    // While a dialog is marked open, Edit and a double click give kNone until dialogClosed is
    // called; a Rejected close changes no slot.
    box.dialogOpened();
    EXPECT_EQ(click(box, toolhot::kEdit), Action::kNone) << "one dialog at a time";
    EXPECT_EQ(box.doubleClick(centre(slotCode(2))), Action::kNone);
    box.dialogClosed(QDialog::Rejected);

    // Delete: the profile in use is refused with a message, the one open from the menu
    // silently, an empty slot and a No leave everything.
    struct Case {
        int slot;
        ulvo::ui::Answer answer;
        std::vector<int> messages;
        bool deleted;
    };
    // Slot 5, Home, is marked as open from the menu, so its delete is refused without a message.
    box.setMenuSlot(5);
    const Case cases[] = {
        {0, ulvo::ui::Answer::kYes, {text::kCannotDeleteCurrent}, false},
        {5, ulvo::ui::Answer::kYes, {}, false},
        {1, ulvo::ui::Answer::kYes, {}, false},
        {2, ulvo::ui::Answer::kNo, {text::kDeleteQuestion}, false},
        {2, ulvo::ui::Answer::kYes, {text::kDeleteQuestion}, true},
    };
    for (const Case& c : cases) {
        recorder_->clear();
        // An answer is queued only for the cases that expect the delete question; the others never
        // ask.
        if (c.messages == std::vector<int>{text::kDeleteQuestion}) recorder_->answerNext(c.answer);
        click(box, slotCode(c.slot));
        click(box, toolhot::kDelete);
        EXPECT_EQ(shown(), c.messages) << "slot " << c.slot;
        // Only the Yes on slot 2 empties it, and only the refusal on the profile in use, slot 0,
        // beeps.
        EXPECT_EQ(box.slotState(2) == SlotState::kEmpty, c.deleted && c.slot == 2) << "slot " << c.slot;
        EXPECT_EQ(recorder_->beeps, c.slot == 0 ? 1 : 0) << "slot " << c.slot;
    }
    // After the run, Cafe's stored network name is gone and Home under number 6 is untouched.
    EXPECT_EQ(stored(3).desiredSsid[0], '\0');
    EXPECT_EQ(owner().profiles()[2].ownChannel, 3);
    EXPECT_STREQ(stored(6).configName, "Home");
}

TEST_F(ToolBoxTest, AFailedDeleteKeepsTheSlot) {
    ToolBox box(owner(), *messages_, true);
    click(box, slotCode(5));
    // The store is made unwritable only around the delete and made writable again before the
    // checks, so the tests that follow run normally.
    setLocalMachineWritable(false);
    // The failed delete still answers kRepaint; the question is shown, then the failure message,
    // and Home stays in the box, in the owner and in the store.
    EXPECT_EQ(click(box, toolhot::kDelete), Action::kRepaint);
    setLocalMachineWritable(true);
    EXPECT_EQ(shown(), (std::vector<int>{text::kDeleteQuestion, text::kDeleteFailed}));
    EXPECT_EQ(box.slotState(5), SlotState::kStored);
    EXPECT_STREQ(owner().profiles()[5].configName, "Home");
    EXPECT_STREQ(stored(6).configName, "Home");
}

TEST_F(ToolBoxTest, AllEightUsedRefusesANewOne) {
    // With the three profiles from SetUp, all eight stored numbers are now used.
    for (int n : {2, 4, 5, 7, 8}) store(n, makeProfile("P" + std::to_string(n), "net" + std::to_string(n)));
    owner().reread();
    ToolBox box(owner(), *messages_, true);
    EXPECT_EQ(click(box, toolhot::kNew), Action::kNone);
    EXPECT_EQ(shown(), (std::vector<int>{text::kAllSlotsUsed}));
}

TEST_F(ToolBoxTest, ANewProfileSavedInTheDialogShowsStored) {
    // A real mouse click on the shown frame goes through Qt to the box and opens a modal
    // ProfileDialog. processEvents lets the show and then the closing Save be delivered before the
    // checks.
    ToolFrame frame(owner(), *messages_, true, {});
    frame.show();
    QApplication::processEvents();
    const Point at = centre(toolhot::kNew);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(at.x, at.y));
    ProfileDialog* dialog = frame.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog shows";
    EXPECT_TRUE(dialog->isModal()) << "and holds the other windows while it is up";
    EXPECT_TRUE(frame.box().dialogOpen());
    auto* nickname = dialog->findChild<QLineEdit*>(ulvo::ui::controlName(profilectl::kNickname));
    auto* network = dialog->findChild<QLineEdit*>(ulvo::ui::controlName(profilectl::kNetworkNameEdit));
    QTest::keyClicks(nickname, QStringLiteral("Garden"));
    network->setFocus();
    QTest::keyClicks(network, QStringLiteral("garden-net"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ulvo::ui::controlName(profilectl::kSave)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(frame.box().dialogOpen());
    EXPECT_EQ(frame.dialog(), nullptr) << "the ended dialog is let go";
    // The saved Garden profile sits in slot 1, stored under number 2.
    EXPECT_EQ(frame.box().slotState(1), SlotState::kStored);
    EXPECT_STREQ(stored(2).configName, "Garden");
    // A repaint after the dialog ends still paints the whole Tool Box.
    frame.repaint();
    EXPECT_EQ(frame.lastPaint().size(), QSize(kToolBoxWidth, kToolBoxHeight));
}

// Whether editing is offered comes from the library's rights check, answered once per
// process: the test runs in a process that has not asked it yet, and each answer is asked
// for in a child of its own.
TEST_F(ToolBoxTest, EditingIsOfferedToAnAdministratorOnly) {
    // The parent run starts the test again in a process of its own and only reports its result.
    if (!ulvo::test::inOwnProcess()) {
        EXPECT_TRUE(ulvo::test::runInOwnProcess());
        return;
    }
    for (const bool administrator : {true, false}) {
        // Each answer is checked in a child process, because a process that has asked for rights
        // once keeps that answer.
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            setLocalMachineWritable(administrator);
            ToolFrame frame(owner(), *messages_, CheckRegistryAccess() == 0, {});
            EXPECT_EQ(frame.box().editingOffered(), administrator);
            for (int button : {toolhot::kEdit, toolhot::kNew, toolhot::kDelete}) {
                EXPECT_EQ(bitmapOf(frame.box(), button) != 0, administrator) << button;
            }
            // Layer 3, the caption's line, is drawn with rights and without.
            EXPECT_EQ(bitmapOf(frame.box(), 3), bmp::kToolBoxLine) << "the line under the caption";
        })) << (administrator ? "administrator" : "user");
    }
    // The store is left writable for the tests that follow.
    setLocalMachineWritable(true);
}

}  // namespace
}  // namespace wlumora_test
