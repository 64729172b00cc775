/*
 * Keeps the ISP list in memory and runs the rules of its owner-drawn window. loadIspList reads the
 * list file into list, keptPasswordFields and entryState, and writeList encodes entries and writes
 * them back. The mouse calls turn a point into a region through regions(): a press records
 * pressedRegion, and a release on that same region acts by selecting a row, opening the ISP
 * dialog, deleting, opening help or closing. pictures() and texts() turn hotRegion, selectedRegion
 * and entryState into what the window paints. After a Delete is written, and after a dialog that
 * returns other than kResultEnded, the list is reloaded from the file.
 */
#include "panel/isp/isp_list_frame.h"

#include "panel/isp/isp_dialog.h"

namespace wlumora::isp {
namespace {

// Only regions 5 (help) through 14 react to the pointer, and regionAt searches only this range, so
// background, region 1, title, rule and region 4 never light or take a click.
constexpr int kFirstHotRegion = kRegionHelp;
constexpr int kLastHotRegion = 14;
// A release acts only up to Delete (13); region 14's rectangle is empty and never matches anyway.
constexpr int kLastActiveRegion = kRegionDelete;
constexpr int kTitleTextX = 21, kTitleTextY = 5;
// Names start 2 pixels below each row's top: row i is drawn at y = 28 + 16·i, so 28, 44, 60 and 76
// against row tops 26, 42, 58 and 74.
constexpr int kNameX = 33, kFirstNameY = 28, kNameStep = 16;

bool hotRange(int region) { return region >= kFirstHotRegion && region <= kLastHotRegion; }
bool isRow(int region) { return region >= kRegionFirstRow && region <= kRegionLastRow; }

}  // namespace

// Right and bottom are exclusive in Rect::contains, so the first row {14, 26, 109, 41} covers y
// 26..40 and the next starts at 42; a point at y = 41 lies in no row.
const std::array<Rect, kRegionCount>& regions() {
    static const std::array<Rect, kRegionCount> table = {{
        {0, 0, 180, 95},    // 0 background
        {3, 2, 19, 18},     // 1
        {3, 3, 148, 16},    // 2 title, where the window is dragged
        {5, 19, 174, 20},   // 3 rule
        {6, 24, 13, 31},    // 4
        {152, 6, 159, 13},  // 5 help
        {162, 6, 169, 13},  // 6 close
        {14, 26, 109, 41},  // 7..10 rows
        {14, 42, 109, 57},
        {14, 58, 109, 73},
        {14, 74, 109, 89},
        {123, 26, 168, 41},  // 11 Select
        {123, 58, 168, 73},  // 12 Add
        {123, 74, 168, 89},  // 13 Delete
        {0, 0, 0, 0},        // 14
    }};
    return table;
}

CISPListFrm::CISPListFrm(PanelState& panel, ulvo::ui::Messages& messages, IspListView& view, bool window,
                         std::filesystem::path folder)
    : panel_(panel), messages_(messages), view_(view), window_(window), folder_(std::move(folder)) {
    // Only a window registers itself; a holder leaves panel.ispList alone.
    if (window_) panel_.ispList = this;
    loadIspList();
}

CISPListFrm::~CISPListFrm() {
    // A window closed with its close button may go only after the panel has opened the next.
    if (!window_ || panel_.ispList != this) return;
    panel_.ispListOpen = false;
    panel_.ispList = nullptr;
}

void CISPListFrm::loadIspList() {
    const std::optional<std::string> bytes = readListFile(folder_ / kListFileName);
    // A read that returns nothing leaves an empty list, and listFileExists records whether any
    // bytes came back.
    listFileExists = bytes.has_value();
    // Cleared before parsing so no kept field of an earlier load survives when the file is gone or
    // parses to fewer entries.
    keptPasswordFields = {};
    list = bytes ? parseIspFile(*bytes, &keptPasswordFields) : IspList{};
    // A position the file did not fill whole shows empty, whatever it showed before.
    for (int i = 0; i < kIspCount; ++i) {
        // With count 2 and currentIsp 0 the states become in use, stored, empty, empty; with
        // currentIsp -1 no position shows as in use.
        entryState[i] = i >= list.count ? IspEmpty : i == panel_.currentIsp ? IspInUse : IspStored;
    }
    // Without a modem, or with no current ISP, inUseIndex keeps whatever value it had.
    if (panel_.currentIsp != -1 && panel_.modemPresent) inUseIndex = panel_.currentIsp;
}

std::optional<bool> CISPListFrm::writeList(const IspEntry* entries, int count, const KeptPasswordFields& kept) {
    const std::optional<std::string> bytes = encodeIspFile(entries, count, &kept);
    // An encoding that gives nothing is treated as a failed write, so it also shows the error box.
    const ulvo::plat::WholeWrite result = bytes ? writeIspFile(folder_, *bytes) : ulvo::plat::WholeWrite::kFailed;
    // No temporary file gives nullopt and shows no box; only kFailed tells the user.
    if (result == ulvo::plat::WholeWrite::kNoTemporary) return std::nullopt;
    if (result == ulvo::plat::WholeWrite::kFailed) {
        messages_.show(text::kListNotSaved, text::kCaption, ulvo::ui::Icon::kError, ulvo::ui::Buttons::kOk,
                       " " + (folder_ / kListFileName).string());
        return false;
    }
    return true;
}

void CISPListFrm::rewriteIspListAfterDelete() {
    // Delete has already moved the later entries up, so one fewer is written: 3 entries less the
    // deleted one writes 2. std::max keeps the count from going to -1 on an empty list.
    writeList(list.entries, std::max(list.count - 1, 0), keptPasswordFields);
}

std::string CISPListFrm::entryName(int index) const {
    // An index outside the positions gives an empty name rather than reading past the array.
    if (index < 0 || index >= kIspCount) return {};
    return textsOf(list.entries[index]).name;
}

void CISPListFrm::setEntryStored(int index) {
    if (index >= 0 && index < kIspCount) entryState[index] = IspStored;
}

int CISPListFrm::runIspDialog(bool isNew, int position, const IspTexts& texts) {
    IspDialog dialog(*this, isNew, position, texts);
    // dialog_ points at a dialog on this stack frame, so it is set only for the time runDialog
    // runs.
    dialog_ = &dialog;
    const int result = view_.runDialog(dialog);
    dialog_ = nullptr;
    return result;
}

int CISPListFrm::runDialog(bool isNew, int index) {
    // A bad index gives -1, the same code the view gives for a dialog that could not run.
    if (index < 0 || index >= kIspCount) return -1;
    return runIspDialog(isNew, index, isNew ? IspTexts{} : textsOf(list.entries[index]));
}

void CISPListFrm::openIspDialog(bool isNew) {
    IspTexts texts;
    // For a new entry the position is newIndex, which Add has set to the first empty position.
    int position = newIndex;
    if (!isNew) {
        position = selectedPosition();
        // The order of the test matters: with selectedRegion 0 the position is -7, and the short
        // circuit keeps entryState from being indexed with it.
        if (selectedRegion == 0 || entryState[position] == IspEmpty) return;
        texts = textsOf(list.entries[position]);
    }
    // dialogOpen_ stops a second dialog: leftButtonUp and leftDoubleClick both check it.
    dialogOpen_ = 1;
    hotRegion = kNoRegion;
    // The hot button is unlit, the mouse let go and the window repainted before the modal dialog
    // opens.
    releaseCapture();
    view_.repaint();
    // The window's destructor ends a running dialog with kResultEnded, so on that result nothing
    // more is touched, neither the view nor the list.
    if (runIspDialog(isNew, position, texts) == kResultEnded) return;
    view_.takeFocus();
    dialogOpen_ = 0;
    // Reloading picks up whatever the dialog wrote to the file.
    loadIspList();
    view_.repaint();
}

int CISPListFrm::regionAt(int x, int y) const {
    // Regions are tried in ascending order and the first that contains the point wins.
    for (int region = kFirstHotRegion; region <= kLastHotRegion; ++region) {
        if (regions()[region].contains(x, y)) return region;
    }
    return kNoRegion;
}

void CISPListFrm::mouseMove(int x, int y) {
    const int region = regionAt(x, y);
    // Repaints only when the hot region changes and the old or new one can light; moving from row
    // 7 to row 8 repaints, moving over the background does not.
    if (region != hotRegion && (hotRange(region) || hotRange(hotRegion))) view_.repaint();
    hotRegion = region;
    // The mouse is held while the pointer is over a hot region, and setCapture is called only when
    // that changes.
    const bool hold = hotRange(hotRegion);
    if (hold != capture_) {
        capture_ = hold;
        view_.setCapture(hold);
    }
}

void CISPListFrm::pointerGone() {
    if (hotRange(hotRegion)) view_.repaint();
    hotRegion = kNoRegion;
    releaseCapture();
}

void CISPListFrm::releaseCapture() {
    // Calling it again with nothing held does nothing.
    if (!capture_) return;
    capture_ = false;
    view_.setCapture(false);
}

void CISPListFrm::leftButtonDown(int x, int y) {
    // A press on no hot region leaves pressedRegion as it was.
    if (const int region = regionAt(x, y); region != kNoRegion) pressedRegion = region;
}

void CISPListFrm::select(int region) {
    if (region == selectedRegion) return;
    selectedRegion = region;
    view_.repaint();
}

void CISPListFrm::leftButtonUp(int x, int y) {
    const int region = regionAt(x, y);
    // A button acts only when pressed and released on the same region; a press on Add dragged off
    // to Delete does nothing.
    const bool acts = region != kNoRegion && region == pressedRegion && region <= kLastActiveRegion;
    pressedRegion = kNoRegion;
    if (!acts) return;
    // A dialog opens only when neither the panel's own ISP dialog nor this list's is open.
    const bool dialogAllowed = !panel_.ispDialogOpen && dialogOpen_ == 0;
    switch (region) {
        case kRegionHelp:
            releaseCapture();
            view_.openHelp(kHelpTopic);
            break;
        case kRegionClose:
            releaseCapture();
            panel_.ispListOpen = false;
            view_.focusPanel();
            view_.close();
            // The poll's current ISP becomes the in-use index as it stood at the moment of
            // closing, captured by value.
            if (panel_.modemPresent) panel_.changePoll([at = inUseIndex](PollState& poll) { poll.currentIsp = at; });
            break;
        case kRegionSelect:
            if (dialogAllowed) openIspDialog(false);
            break;
        case kRegionAdd:
            // The first empty position receives the new entry; with all positions occupied Add
            // does nothing. newIndex is set even when no dialog may open.
            for (int i = 0; i < kIspCount; ++i) {
                if (entryState[i] != IspEmpty) continue;
                newIndex = i;
                if (dialogAllowed) openIspDialog(true);
                break;
            }
            break;
        case kRegionDelete:
            deleteSelected();
            break;
        default:
            // Of the acting regions only the rows fall through to here, so a row release selects
            // it.
            if (isRow(region)) select(region);
            break;
    }
}

bool CISPListFrm::leftDoubleClick(int x, int y) {
    // While the panel's dialog is open the double click is swallowed, so no default handling
    // follows.
    if (panel_.ispDialogOpen) return true;
    const int region = regionAt(x, y);
    if (!isRow(region)) return false;
    pressedRegion = region;
    select(region);
    if (dialogOpen_ == 0) openIspDialog(false);
    return true;
}

void CISPListFrm::deleteSelected() {
    const int i = selectedPosition();
    // No selection, or the entry being edited from the panel's menu, cannot be deleted.
    if (selectedRegion == 0 || i == menuEditIndex) return;
    releaseCapture();
    // The entry in use cannot be deleted; the user is told why.
    if (i == inUseIndex) {
        messages_.show(text::kEntryInUse, text::kCaption, ulvo::ui::Icon::kError);
        return;
    }
    if (entryState[i] == IspEmpty) return;
    if (messages_.show(text::kDeleteQuestion, text::kCaption, ulvo::ui::Icon::kInformation,
                       ulvo::ui::Buttons::kYesNo) != ulvo::ui::Answer::kYes) {
        return;
    }
    // When a later position is occupied, every position after i moves up one, kept password fields
    // and states with it, so the stored entries stay packed from position 0. With three entries
    // and i = 0, positions 1 and 2 become 0 and 1 and position 2 is left empty.
    if (i < kIspCount - 1 && entryState[i + 1] != IspEmpty) {
        for (int to = i; to < kIspCount - 1; ++to) {
            list.entries[to] = list.entries[to + 1];
            keptPasswordFields[to] = std::move(keptPasswordFields[to + 1]);
            keptPasswordFields[to + 1].clear();
            entryState[to] = entryState[to + 1];
            list.entries[to + 1] = IspEntry{};
            entryState[to + 1] = IspEmpty;
            if (to + 1 == inUseIndex) {
                // The in-use index follows its entry up one position.
                --inUseIndex;
                // The entry in use moves up, also in what a refresh under way makes of it.
                panel_.changePoll([from = to + 1, to](PollState& poll) {
                    if (poll.currentIsp == from) poll.currentIsp = to;
                });
            }
        }
    } else {
        // The last occupied position, or the last position of all, is simply cleared.
        list.entries[i] = IspEntry{};
        keptPasswordFields[i].clear();
        entryState[i] = IspEmpty;
    }
    // Writing and then reloading rebuilds entryState from the file and the panel's current ISP.
    rewriteIspListAfterDelete();
    loadIspList();
    view_.repaint();
}

int CISPListFrm::rowPicture(int position) const {
    const int region = kRegionFirstRow + position;
    const bool hot = hotRegion == region;
    const bool selected = selectedRegion == region;
    switch (entryState[position]) {
        case IspInUse:
            // An entry in use has four pictures, one for each combination of hot and selected.
            return hot && selected ? picture::kRowInUseHotSelected
                   : hot           ? picture::kRowInUseHot
                   : selected      ? picture::kRowInUseSelected
                                   : picture::kRowInUse;
        case IspStored:
            // For a stored entry, selected wins over hot; an empty row looks the same in every
            // state.
            return selected ? picture::kRowStoredSelected : hot ? picture::kRowStoredHot : picture::kRowStored;
        default:
            return picture::kRowEmpty;
    }
}

std::vector<PicturePaint> CISPListFrm::pictures() {
    const auto& r = regions();
    // titleDragRect is placed only here, so until the first paint dragsWindow finds no title to
    // drag.
    titleDragRect = r[kRegionTitle];
    const auto hot = [this](int region, int hotPicture, int picture) {
        return hotRegion == region ? hotPicture : picture;
    };
    std::vector<PicturePaint> out = {
        {picture::kBackground, r[kRegionBackground]},
        {picture::kTitle, r[kRegionTitle]},
        {picture::kRule, r[kRegionRule]},
        {hot(kRegionHelp, picture::kHelpHot, picture::kHelp), r[kRegionHelp]},
        {hot(kRegionClose, picture::kCloseHot, picture::kClose), r[kRegionClose]},
    };
    // Rows follow the top buttons and come before Select, Add and Delete, in the order of the
    // regions.
    for (int i = 0; i < kIspCount; ++i) out.push_back({rowPicture(i), r[kRegionFirstRow + i]});
    out.push_back({hot(kRegionSelect, picture::kSelectHot, picture::kSelect), r[kRegionSelect]});
    out.push_back({hot(kRegionAdd, picture::kAddHot, picture::kAdd), r[kRegionAdd]});
    out.push_back({hot(kRegionDelete, picture::kDeleteHot, picture::kDelete), r[kRegionDelete]});
    return out;
}

std::vector<TextPaint> CISPListFrm::texts() const {
    // The title comes first, with a string number and no name; each row then gives text number 0
    // and the entry's name, an empty one for an empty position.
    std::vector<TextPaint> out = {{kTitleTextX, kTitleTextY, text::kTitleSpace, {}}};
    for (int i = 0; i < kIspCount; ++i) out.push_back({kNameX, kFirstNameY + i * kNameStep, 0, entryName(i)});
    return out;
}

}  // namespace wlumora::isp
