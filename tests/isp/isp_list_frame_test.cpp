// The list window's rules: loading, the press and release of each region, Delete, painting.
#include <tuple>

#include "tests/isp/isp_fixture.h"

namespace {

using namespace isptest;
using namespace std::string_literals;
using ulvo::ui::Answer;

// A point inside each region.
struct Point {
    int x, y;
};
// Gives a point one pixel right of and below the region's top-left corner, so it lies on that
// region as long as the region is wider and taller than one pixel.
Point in(int region) {
    const Rect& r = regions()[region];
    return {r.left + 1, r.top + 1};
}
constexpr Point kNowhere{120, 50};  // between the rows and the buttons
constexpr Point kGone{-100, -100};  // the pointer off the window

class IspListFrameTest : public IspTest {
protected:
    // Presses at down and releases at up. The tests below show that a region acts only when both
    // points fall on that same region.
    void click(CISPListFrm& window, Point down, Point up) {
        window.leftButtonDown(down.x, down.y);
        window.leftButtonUp(up.x, up.y);
    }
    void click(CISPListFrm& window, int region) { click(window, in(region), in(region)); }

    // Reads the list back from disk rather than from the window, so a test sees what the window
    // actually wrote.
    std::vector<std::string> fileNames() {
        std::vector<std::string> names;
        const IspList list = parseIspFile(readBytes(listFile()));
        for (int i = 0; i < list.count; ++i) names.push_back(textsOf(list.entries[i]).name);
        return names;
    }
};

TEST_F(IspListFrameTest, LoadingMarksStoredEntriesAndTheOneInUse) {
    {
        // The window lives only in this block, so the checks after the block see what its
        // destruction did to the panel.
        auto window = openWindow();
        EXPECT_FALSE(window->listFileExists);
        // With no list file, every position holds 0.
        EXPECT_EQ(window->entryState, (std::array<int32_t, 4>{0, 0, 0, 0}));
        EXPECT_EQ(panel.ispList, window.get());
    }
    EXPECT_EQ(panel.ispList, nullptr) << "a closed window is no longer the panel's list";
    EXPECT_FALSE(panel.ispListOpen);

    writeEntries(4);
    // With four stored entries and the panel using entry 1, position 1 is marked in use and the
    // rest are marked stored.
    panel.currentIsp = 1;
    auto window = openWindow();
    EXPECT_TRUE(window->listFileExists);
    EXPECT_EQ(window->entryState, (std::array<int32_t, 4>{IspStored, IspInUse, IspStored, IspStored}));
    EXPECT_EQ(window->inUseIndex, 1);

    // A file damaged behind its second entry: the positions it no longer fills show empty.
    const std::string whole = readBytes(listFile());
    // Cuts the file just before the third entry and adds a field holding 0x0A, which the parser
    // rejects. So only two entries load, and positions 2 and 3 fall back to empty.
    writeBytes(listFile(), whole.substr(0, whole.find("isp2")) + "isp\n");
    window->loadIspList();
    EXPECT_EQ(window->list.count, 2);
    EXPECT_EQ(window->entryState, (std::array<int32_t, 4>{IspStored, IspInUse, IspEmpty, IspEmpty}));

    // Without the modem the entry is marked but the window keeps its own idea of the one in use.
    panel.modemPresent = false;
    panel.currentIsp = 0;
    // Set to -1 so the next check can show that loading leaves inUseIndex alone when there is no
    // modem.
    window->inUseIndex = -1;
    window->loadIspList();
    EXPECT_EQ(window->entryState[0], IspInUse);
    EXPECT_EQ(window->inUseIndex, -1);
}

TEST_F(IspListFrameTest, ARegionActsOnlyWhenPressedAndReleasedOnIt) {
    using Opened = RecordingView::Opened;
    const struct Case {
        const char* name;
        Point down, up;
        int selectedBefore;
        bool dialogFromMenu;
        std::vector<Opened> dialogs;
        int selectedAfter;
        int helps, closes;
    } cases[] = {
        {"help", in(kRegionHelp), in(kRegionHelp), 0, false, {}, 0, 1, 0},
        {"close", in(kRegionClose), in(kRegionClose), 0, false, {}, 0, 0, 1},
        {"a row", in(8), in(8), 0, false, {}, 8, 0, 0},
        {"down on one row, up on another", in(8), in(9), 0, false, {}, 0, 0, 0},
        {"down on Add, up on Delete", in(kRegionAdd), in(kRegionDelete), 7, false, {}, 7, 0, 0},
        {"down nowhere, up on Add", kNowhere, in(kRegionAdd), 0, false, {}, 0, 0, 0},
        {"Add", in(kRegionAdd), in(kRegionAdd), 0, false, {{true, 2}}, 0, 0, 0},
        {"Select without a row", in(kRegionSelect), in(kRegionSelect), 0, false, {}, 0, 0, 0},
        {"Select an empty row", in(kRegionSelect), in(kRegionSelect), 10, false, {}, 10, 0, 0},
        {"Select", in(kRegionSelect), in(kRegionSelect), 8, false, {{false, 1}}, 8, 0, 0},
        {"Select while the menu's dialog runs", in(kRegionSelect), in(kRegionSelect), 8, true, {}, 8, 0, 0},
        {"Add while the menu's dialog runs", in(kRegionAdd), in(kRegionAdd), 0, true, {}, 0, 0, 0},
        {"the title is no button", in(kRegionTitle), in(kRegionTitle), 0, false, {}, 0, 0, 0},
    };
    // Two stored entries put entries on rows 7 and 8, so row 10 is empty and Add opens a new entry
    // at position 2.
    writeEntries(2);
    for (const Case& c : cases) {
        // Each case starts with a fresh recorder and a fresh window, so each count covers only
        // that case's click.
        view = RecordingView{};
        // Marks the menu's dialog as running, which the table shows blocks both Select and Add.
        panel.ispDialogOpen = c.dialogFromMenu;
        auto window = openWindow();
        window->selectedRegion = c.selectedBefore;
        click(*window, c.down, c.up);
        // After every release the pressed region is cleared, whether or not the click acted.
        EXPECT_EQ(window->pressedRegion, kNoRegion) << c.name;
        EXPECT_EQ(view.dialogs, c.dialogs) << c.name;
        EXPECT_EQ(window->selectedRegion, c.selectedAfter) << c.name;
        EXPECT_EQ(view.helpPages.size(), static_cast<size_t>(c.helps)) << c.name;
        EXPECT_EQ(view.closes, c.closes) << c.name;
        EXPECT_EQ(panel.ispListOpen, c.closes == 0) << c.name;
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
    }
    // The recorder was reset for each case, so this checks only the last case, the title.
    EXPECT_EQ(view.helpPages, std::vector<std::string>{}) << "the last case opens no help";
}

TEST_F(IspListFrameTest, HelpAndCloseTellThePanel) {
    writeEntries(2);
    panel.currentIsp = 1;
    auto window = openWindow();
    click(*window, kRegionHelp);
    EXPECT_EQ(view.helpPages, std::vector<std::string>{"T081ADD.html"});
    // Set directly so the panel's entry 1 differs from the window's. After Close the panel holds
    // 0, so it took the window's value.
    window->inUseIndex = 0;
    click(*window, kRegionClose);
    EXPECT_EQ(view.panelFocused, 1);
    EXPECT_EQ(view.closes, 1);
    EXPECT_FALSE(panel.ispListOpen);
    EXPECT_EQ(panel.currentIsp, 0) << "the panel takes the window's entry in use";

    // Without the modem the panel keeps its own.
    panel.modemPresent = false;
    auto again = openWindow();
    again->inUseIndex = 1;
    click(*again, kRegionClose);
    EXPECT_FALSE(panel.ispListOpen);
    EXPECT_EQ(panel.currentIsp, 0);
}

TEST_F(IspListFrameTest, TheDialogsResultDecidesWhetherTheListIsReadAgain) {
    writeEntries(1);
    auto window = openWindow();
    window->selectedRegion = kRegionFirstRow;
    int repaintsDuring = 0;
    // Runs inside runDialog, so the window's state is checked while the dialog is up. It also
    // rewrites the file with three entries, so a later reread can be told apart from the one entry
    // loaded before.
    view.dialogBody = [&](IspDialog&) {
        EXPECT_TRUE(window->dialogOpen());
        EXPECT_EQ(window->hotRegion, kNoRegion);
        writeEntries(3);  // as SAVE in another dialog would
        repaintsDuring = view.repaints;
        // An ended dialog leaves the list unread, unrepainted and unfocused, and dialogOpen stays
        // set.
        return kResultEnded;
    };
    click(*window, kRegionSelect);
    EXPECT_TRUE(window->dialogOpen()) << "ended from outside: the window goes next";
    EXPECT_EQ(window->list.count, 1);
    EXPECT_EQ(view.repaints, repaintsDuring);
    EXPECT_EQ(view.focused, 0);

    // Clears the flag the ended dialog left set, so the next Select starts with no dialog open.
    window->clearDialogOpen();
    view.dialogBody = [&](IspDialog&) {
        repaintsDuring = view.repaints;
        // A cancelled dialog rereads the file, which now holds three entries, then repaints and
        // takes the focus back.
        return kResultCancel;
    };
    click(*window, kRegionSelect);
    EXPECT_FALSE(window->dialogOpen());
    EXPECT_EQ(window->list.count, 3);
    EXPECT_GT(view.repaints, repaintsDuring) << "the list read again is shown";
    EXPECT_EQ(view.focused, 1) << "the window takes the focus back from its dialog";

    // A double click opens the row's dialog; elsewhere it is the window's default.
    view.dialogs.clear();
    // Row 9 is position 2, filled by the rewrite, so a double click selects it and opens its
    // existing entry.
    EXPECT_TRUE(window->leftDoubleClick(in(9).x, in(9).y));
    EXPECT_EQ(window->selectedRegion, 9);
    EXPECT_EQ(view.dialogs, (std::vector<RecordingView::Opened>{{false, 2}}));
    EXPECT_FALSE(window->leftDoubleClick(kNowhere.x, kNowhere.y));
    panel.ispDialogOpen = true;
    // While the menu's dialog runs, a double click on a row is still consumed (true), but it
    // neither selects the row nor opens a dialog.
    EXPECT_TRUE(window->leftDoubleClick(in(7).x, in(7).y));
    EXPECT_EQ(window->selectedRegion, 9);
    EXPECT_EQ(view.dialogs.size(), 1u);
}

TEST_F(IspListFrameTest, DeleteAsksAndRewritesTheRemainingEntries) {
    struct Case {
        const char* name;
        int entries;
        int selected;  // region
        int currentIsp;
        int menuEditIndex;
        Answer answer;
        std::vector<int> boxes;
        std::vector<std::string> left;
        int inUseAfter;
    };
    const std::vector<std::string> all = {"isp0", "isp1", "isp2", "isp3"};
    const Case cases[] = {
        {"nothing selected", 4, 0, -1, -1, Answer::kYes, {}, all, -1},
        {"the first of four", 4, 7, -1, -1, Answer::kYes, {61281}, {"isp1", "isp2", "isp3"}, -1},
        {"the last of three", 3, 9, -1, -1, Answer::kYes, {61281}, {"isp0", "isp1"}, -1},
        {"the only entry", 1, 7, -1, -1, Answer::kYes, {61281}, {}, -1},
        {"the user says No", 4, 7, -1, -1, Answer::kNo, {61281}, all, -1},
        {"an empty row", 2, 10, -1, -1, Answer::kYes, {}, {"isp0", "isp1"}, -1},
        {"the entry in use", 4, 7, 0, -1, Answer::kYes, {61282}, all, 0},
        {"the entry of the menu's dialog", 4, 8, -1, 1, Answer::kYes, {}, all, -1},
        {"before the entry in use", 4, 9, 3, -1, Answer::kYes, {61281}, {"isp0", "isp1", "isp3"}, 2},
        {"after the entry in use", 4, 8, 0, -1, Answer::kYes, {61281}, {"isp0", "isp2", "isp3"}, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(listFile());
        writeEntries(c.entries, "pw");
        boxes.clear();
        // An answer is queued only where the first expected box is 61281. The other cases expect
        // no box, or 61282, which gets no answer here.
        if (!c.boxes.empty() && c.boxes[0] == 61281) boxes.answerNext(c.answer);
        panel.currentIsp = c.currentIsp;
        auto window = openWindow();
        window->menuEditIndex = c.menuEditIndex;
        window->selectedRegion = c.selected;
        click(*window, kRegionDelete);
        EXPECT_EQ(boxes.textNumbers(), c.boxes) << c.name;
        EXPECT_EQ(fileNames(), c.left) << c.name;
        EXPECT_EQ(window->inUseIndex, c.inUseAfter) << c.name;
        EXPECT_EQ(panel.currentIsp, c.inUseAfter) << c.name << ": the panel follows the entry in use";
        EXPECT_EQ(window->selectedRegion, c.selected) << c.name;
        // The expected marks are empty past the remaining count, in use at inUseAfter, and stored
        // otherwise. For example, "before the entry in use" leaves three entries with 2 in use,
        // giving Stored, Stored, InUse, Empty.
        for (int i = 0; i < kIspCount; ++i) {
            const int expected = i >= static_cast<int>(c.left.size()) ? IspEmpty
                                 : i == c.inUseAfter                  ? IspInUse
                                                                      : IspStored;
            EXPECT_EQ(window->entryState[i], expected) << c.name << ", position " << i;
        }
    }
}

TEST_F(IspListFrameTest, DeleteWritesTheFileByteForByte) {
    writeEntries(4, "pw");
    boxes.answerNext(Answer::kYes);
    auto window = openWindow();
    window->selectedRegion = 7;
    click(*window, kRegionDelete);
    // Deleting position 0 shifts the other three entries down and writes a count of '3'.
    // openedFile makes the sealed passwords comparable even though each seal differs.
    EXPECT_EQ(openedFile(readBytes(listFile())),
              fileOf({"isp1", "user1", "<sealed:pw>", "5551", "7771", "isp2", "user2", "<sealed:pw>", "5552", "7772",
                      "isp3", "user3", "<sealed:pw>", "5553", "7773"},
                     '3'));
    ASSERT_TRUE(boxes.shown.size() == 1u);
    // The confirmation uses title 61204 and asks Yes or No.
    EXPECT_EQ(boxes.shown[0].titleNumber, 61204);
    EXPECT_EQ(boxes.shown[0].buttons, ulvo::ui::Buttons::kYesNo);
}

TEST_F(IspListFrameTest, TheHotRegionRepaintsAndHoldsTheMouse) {
    auto window = openWindow();
    const struct Step {
        Point at;
        int hot;
        bool repaints;
        bool capture;
    } steps[] = {
        {kNowhere, kNoRegion, false, false},
        {in(kRegionHelp), kRegionHelp, true, true},
        {kNowhere, kNoRegion, true, false},
        {in(kRegionAdd), kRegionAdd, true, true},
        {{in(kRegionAdd).x + 2, in(kRegionAdd).y}, kRegionAdd, false, true},
        {in(kRegionDelete), kRegionDelete, true, true},
        {in(kRegionTitle), kNoRegion, true, false},
        {kNowhere, kNoRegion, false, false},
        {in(kRegionSelect), kRegionSelect, true, true},
        {kGone, kNoRegion, true, false},  // the pointer left the window, or its focus went
        {kGone, kNoRegion, false, false},
    };
    for (const Step& s : steps) {
        const int before = view.repaints;
        // kGone is a marker: it calls pointerGone instead of moving to that point.
        if (s.at.x == kGone.x && s.at.y == kGone.y) {
            window->pointerGone();
        } else {
            window->mouseMove(s.at.x, s.at.y);
        }
        EXPECT_EQ(window->hotRegion, s.hot) << s.at.x << "," << s.at.y;
        // Moving within the region already lit does not repaint, nor does moving where nothing is
        // lit. The title never becomes hot.
        EXPECT_EQ(view.repaints - before, s.repaints ? 1 : 0) << s.at.x << "," << s.at.y;
        EXPECT_EQ(window->holdsCapture(), s.capture) << s.at.x << "," << s.at.y;
    }
    // Capture is taken on Help and let go in the gap. It is taken on Add and kept through the move
    // to Delete, then let go on the title. It is taken again on Select and let go when the pointer
    // is gone: six changes in all.
    EXPECT_EQ(view.captures, (std::vector<bool>{true, false, true, false, true, false}))
        << "taken and released with each entry";
}

// A lit button holds the mouse. Whatever a button opens (a dialog, a box, a page of help)
// opens with the mouse let go: held, it would take the dialog's clicks.
TEST_F(IspListFrameTest, WhatAButtonOpensOpensWithTheMouseLetGo) {
    const struct Case {
        const char* name;
        int region;  // the pointer rests on it; pressed and released there
        bool doubleClick;
        int selected;
        int inUse;  // the panel's entry in use
        size_t dialogs, helps;
        std::vector<int> boxes;
    } cases[] = {
        {"Add", kRegionAdd, false, 0, -1, 1, 0, {}},
        {"Select", kRegionSelect, false, 8, -1, 1, 0, {}},
        {"a double click on a row", 8, true, 0, -1, 1, 0, {}},
        {"Delete", kRegionDelete, false, 8, -1, 0, 0, {61281}},
        {"Delete of the entry in use", kRegionDelete, false, 7, 0, 0, 0, {61282}},
        {"help", kRegionHelp, false, 0, -1, 0, 1, {}},
    };
    writeEntries(2);
    std::vector<int> boxTexts;
    std::vector<bool> holdingAtBox;
    // Records each box's text and whether the mouse was held when it showed. Answering No means a
    // Delete removes nothing, so every case sees the same two entries.
    messages.setResponder([&](const ulvo::ui::MessageRequest& request) {
        boxTexts.push_back(request.textNumber);
        holdingAtBox.push_back(view.holding);
        return Answer::kNo;
    });
    for (const Case& c : cases) {
        view = RecordingView{};
        boxTexts.clear();
        holdingAtBox.clear();
        panel.currentIsp = c.inUse;
        auto window = openWindow();
        window->selectedRegion = c.selected;
        // The pointer rests on the button first, so the mouse is held before the click. This is
        // the state the test expects to be let go.
        window->mouseMove(in(c.region).x, in(c.region).y);
        ASSERT_TRUE(view.holding) << c.name;
        if (c.doubleClick) {
            EXPECT_TRUE(window->leftDoubleClick(in(c.region).x, in(c.region).y)) << c.name;
        } else {
            click(*window, c.region);
        }
        EXPECT_EQ(view.dialogs.size(), c.dialogs) << c.name;
        EXPECT_EQ(view.helpPages.size(), c.helps) << c.name;
        EXPECT_EQ(boxTexts, c.boxes) << c.name;
        // One record is expected per dialog and per help page opened, and each must have been
        // opened with the mouse let go.
        EXPECT_EQ(view.holdingWhenOpened, std::vector<bool>(c.dialogs + c.helps, false)) << c.name;
        EXPECT_EQ(holdingAtBox, std::vector<bool>(c.boxes.size(), false)) << c.name;
        EXPECT_FALSE(window->holdsCapture()) << c.name;
        // The pointer moving on over the button afterwards takes the mouse again.
        window->mouseMove(in(c.region).x + 1, in(c.region).y);
        EXPECT_TRUE(view.holding) << c.name;
    }
}

TEST_F(IspListFrameTest, EachRegionShowsThePictureOfItsState) {
    writeEntries(2);
    panel.currentIsp = 0;
    auto window = openWindow();
    const struct Case {
        int position, hot, selected, picture;
    } rows[] = {
        {0, -1, 0, 178}, {0, 7, 0, 179}, {0, -1, 7, 180}, {0, 7, 7, 181},
        {1, -1, 0, 182}, {1, 8, 0, 183}, {1, -1, 8, 184}, {1, 8, 8, 184},
        {2, 9, 9, 185},  {3, -1, 0, 185},
    };
    // Position 0 (in use) gives 178 to 181 as it becomes hot, selected, or both. Position 1 gives
    // 182 to 184, where hot and selected together still give 184. Empty positions give 185
    // whatever their state.
    for (const Case& c : rows) {
        window->hotRegion = c.hot;
        window->selectedRegion = c.selected;
        EXPECT_EQ(window->rowPicture(c.position), c.picture) << c.position << " " << c.hot << " " << c.selected;
    }
    window->hotRegion = kRegionClose;
    window->selectedRegion = 0;
    std::vector<int> drawn;
    for (const PicturePaint& p : window->pictures()) drawn.push_back(p.picture);
    // The whole window's pictures in drawing order, with Close hot and no row selected. The rows
    // appear as 178, 182, 185, 185.
    EXPECT_EQ(drawn, (std::vector<int>{229, 227, 223, 212, 211, 178, 182, 185, 185, 188, 176, 186}));
    std::vector<std::tuple<int, int, int, std::string>> written;
    for (const TextPaint& t : window->texts()) written.emplace_back(t.x, t.y, t.textNumber, t.ansi);
    // The title string comes first, then one text per position at x 33 with y stepping by 16 from
    // 28. Empty positions are written with an empty name.
    EXPECT_EQ(written, (std::vector<std::tuple<int, int, int, std::string>>{
                           {21, 5, 61239, ""}, {33, 28, 0, "isp0"}, {33, 44, 0, "isp1"}, {33, 60, 0, ""}, {33, 76, 0, ""}}));
    // Only the title drags the window; a button under the pointer does not.
    EXPECT_TRUE(window->dragsWindow(in(kRegionTitle).x, in(kRegionTitle).y));
    EXPECT_FALSE(window->dragsWindow(in(kRegionHelp).x, in(kRegionHelp).y));
}

}  // namespace
