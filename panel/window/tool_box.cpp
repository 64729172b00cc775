/*
 * Keeps the Tool Box's slot states, selection, hover and press as toolhot codes, and turns mouse
 * events into Actions for the frame to carry out. reloadSlots derives the slot states from the
 * owner's copy of the profiles; it runs at construction, after a dialog closes and after a delete.
 * Edit, new, delete and double-click do nothing unless editingOffered_ is set, and the dialog
 * openers also refuse while the menu's switch dialog is up. A delete asks the user first, then
 * runs DelAccessPointLIst through the owner's library lane, and it clears the slot only when the
 * library gives 0.
 */
#include "panel/window/tool_box.h"

#include "panel/window/bitmap_numbers.h"
#include "panel/window/texts.h"
#include "ui/profile_fields.h"

namespace wlumora {
namespace {

using ulvo::ui::Answer;
using ulvo::ui::Buttons;
using ulvo::ui::Icon;

bool isSlot(int code) { return code >= toolhot::kFirstSlot && code <= toolhot::kLastSlot; }
bool isHotSpot(int code) { return code >= toolhot::kHelp && code <= toolhot::kDelete; }

}  // namespace

ToolBox::ToolBox(ProfileOwner& owner, ulvo::ui::Messages& messages, bool editingOffered)
    : owner_(owner), messages_(messages), editingOffered_(editingOffered) {
    reloadSlots();
}

void ToolBox::reloadSlots() {
    const ProfileList& profiles = owner_.profiles();
    const int current = owner_.currentProfile();
    for (int k = 0; k < KAVREL_PROFILE_COUNT; ++k) {
        // An empty desiredSsid marks a free slot whatever the other fields hold. The owner's
        // profile numbers count from 1, so slot k is in use when current equals k+1.
        states_[k] = profiles[k].desiredSsid[0] == '\0' ? SlotState::kEmpty
                     : current == k + 1                ? SlotState::kInUse
                                                       : SlotState::kStored;
    }
    // With no profile in use (-1) this gives -2, which matches no slot index.
    currentSlot_ = current - 1;
}

std::vector<Layer> ToolBox::layers() const {
    auto lit = [this](int code, int plain, int hovered) { return Layer{code, hover_ == code ? hovered : plain}; };
    // Drawing order: background, caption, line, bullet, help and close, then the slots, then edit,
    // new and delete for an administrator.
    std::vector<Layer> layers = {{0, bmp::kToolBoxBackground}, {2, bmp::kToolBoxCaption}, {3, bmp::kToolBoxLine},
                                 {4, bmp::kBullet}, lit(toolhot::kHelp, bmp::kHelp, bmp::kHelpHovered),
                                 lit(toolhot::kClose, bmp::kClose, bmp::kCloseHovered)};
    for (int k = 0; k < KAVREL_PROFILE_COUNT; ++k) {
        const int code = toolhot::kFirstSlot + k;
        const bool hovered = hover_ == code, chosen = selected_ == code;
        int bitmap = bmp::kSlotEmpty;
        if (states_[k] == SlotState::kInUse) {
            // Only a slot in use has a bitmap for hovered and selected together; a stored slot
            // shows its selection over its hover.
            bitmap = chosen ? (hovered ? bmp::kSlotInUseHoveredSelected : bmp::kSlotInUseSelected)
                            : (hovered ? bmp::kSlotInUseHovered : bmp::kSlotInUse);
        } else if (states_[k] == SlotState::kStored) {
            bitmap = chosen ? bmp::kSlotStoredSelected : hovered ? bmp::kSlotStoredHovered : bmp::kSlotStored;
        }
        layers.push_back({code, bitmap});
    }
    if (editingOffered_) {
        layers.push_back(lit(toolhot::kEdit, bmp::kEdit, bmp::kEditHovered));
        layers.push_back(lit(toolhot::kNew, bmp::kNew, bmp::kNewHovered));
        layers.push_back(lit(toolhot::kDelete, bmp::kDelete, bmp::kDeleteHovered));
    }
    return layers;
}

std::vector<ToolBox::SlotText> ToolBox::textsToDraw() const {
    std::vector<SlotText> texts;
    for (int k = 0; k < KAVREL_PROFILE_COUNT; ++k) {
        if (states_[k] != SlotState::kEmpty) texts.push_back({k, ulvo::ui::fieldText(owner_.profiles()[k].configName)});
    }
    return texts;
}

bool ToolBox::mouseMove(Point p) {
    const int code = toolBoxHitTest(p);
    const bool repaint = code != hover_ && (isHotSpot(code) || isHotSpot(hover_));
    hover_ = code;
    return repaint;
}

bool ToolBox::capturesMouse() const { return isHotSpot(hover_); }

void ToolBox::mouseDown(Point p) {
    const int code = toolBoxHitTest(p);
    if (isHotSpot(code)) pressed_ = code;
}

ToolBox::Action ToolBox::mouseUp(Point p) {
    const int code = toolBoxHitTest(p);
    Action action = Action::kNone;
    // A click counts only when the press and the release land on the same code, and every release
    // clears the press.
    if (code != toolhot::kNone && code == pressed_) action = press(code);
    pressed_ = toolhot::kNone;
    return action;
}

ToolBox::Action ToolBox::press(int code) {
    if (code == toolhot::kHelp) return Action::kHelp;
    if (code == toolhot::kClose) return Action::kClose;
    if (isSlot(code)) {
        // Clicking the slot that is already selected changes nothing and asks for no repaint.
        if (selected_ == code) return Action::kNone;
        selected_ = code;
        return Action::kRepaint;
    }
    if (code == toolhot::kEdit) {
        if (!editingOffered_ || dialogOpen_ || owner_.switchingProfile()) return Action::kNone;
        openedFor_ = code;
        return Action::kOpenDialog;
    }
    if (code == toolhot::kNew) {
        if (!editingOffered_ || owner_.switchingProfile()) return Action::kNone;
        for (int k = 0; k < KAVREL_PROFILE_COUNT; ++k) {
            if (states_[k] == SlotState::kEmpty) {
                // newSlot_ takes the first empty slot in index order. With slots 0, 1, 3 and 4
                // stored, it is 2.
                newSlot_ = k;
                if (dialogOpen_) return Action::kNone;
                openedFor_ = code;
                return Action::kOpenDialog;
            }
        }
        messages_.show(text::kAllSlotsUsed, text::kProgramTitle, Icon::kInformation);
        return Action::kNone;
    }
    if (code == toolhot::kDelete) return deleteSelected();
    return Action::kNone;
}

ToolBox::Action ToolBox::deleteSelected() {
    if (!editingOffered_ || selected_ == 0 || deleting_) return Action::kNone;
    const int k = selected_ - toolhot::kFirstSlot;
    // The slot that the menu's dialog edits is refused without a word; the slot in use is refused
    // with a beep and a message.
    if (k == menuSlot_) return Action::kNone;
    if (k == currentSlot_) {
        messages_.beep();
        messages_.show(text::kCannotDeleteCurrent, text::kProgramTitle, Icon::kError);
        return Action::kNone;
    }
    if (states_[k] == SlotState::kEmpty) return Action::kNone;
    if (messages_.show(text::kDeleteQuestion, text::kProgramTitle, Icon::kInformation, Buttons::kYesNo) !=
        Answer::kYes) {
        return Action::kNone;
    }
    // The profiles are stored through the card, which a refresh may hold: the slot empties
    // once the library has deleted it.
    deleting_ = true;
    // The library counts slots from 1 and its result 0 is taken as done. If the Tool Box has gone
    // by then, alive_ has expired and the continuation does nothing.
    useLibraryValue(owner_, alive_, [k] { return DelAccessPointLIst(k + 1); }, [this, k](int32_t result) {
        deleting_ = false;
        deleted(k, result == 0);
    });
    return Action::kRepaint;
}

void ToolBox::deleted(int k, bool done) {
    // A profile that is still stored keeps its slot: the window shows what the card has.
    if (!done) {
        messages_.show(text::kDeleteFailed, text::kProgramTitle, Icon::kError);
    } else {
        AccessPointProfile& profile = owner_.profiles()[k];
        // The copy is reset to a blank profile on the channel a new profile starts with.
        // reloadSlots then finds an empty desiredSsid and marks the slot empty.
        profile = AccessPointProfile{};
        profile.ownChannel = kNewProfileChannel;
        reloadSlots();
    }
    // changed_ is told whether the delete was done or failed.
    if (changed_) changed_();
}

ToolBox::Action ToolBox::doubleClick(Point p) {
    if (dialogOpen_ || owner_.switchingProfile()) return Action::kNone;
    const int code = toolBoxHitTest(p);
    if (!isSlot(code) || !editingOffered_) return Action::kNone;
    // A double-click selects the slot and opens the dialog for it in one go; dialogRequest then
    // reads that selection.
    pressed_ = code;
    selected_ = code;
    openedFor_ = code;
    return Action::kOpenDialog;
}

std::optional<ProfileRequest> ToolBox::dialogRequest() const {
    // A new profile gets a default request for the free slot found by press. An edit needs a
    // selected slot that is not empty, and its request is built from the owner's profiles and
    // marked as not new.
    if (openedFor_ == toolhot::kNew) {
        ProfileRequest request;
        request.slot = newSlot_;
        return request;
    }
    if (selected_ == 0) return std::nullopt;
    const int k = selected_ - toolhot::kFirstSlot;
    if (states_[k] == SlotState::kEmpty) return std::nullopt;
    ProfileRequest request = requestForSlot(owner_.profiles(), k);
    request.isNew = false;
    return request;
}

void ToolBox::dialogOpened() {
    dialogOpen_ = true;
    // Hover is cleared so that no hovered bitmap stays lit while the dialog is up.
    hover_ = toolhot::kNone;
}

bool ToolBox::dialogClosed(int result) {
    // A dialog ended from outside changes nothing here. Otherwise the slots are reloaded to show
    // what the dialog saved.
    if (result == kEndedFromOutside) return false;
    if (dialogOpen_) {
        dialogOpen_ = false;
        reloadSlots();
    }
    return true;
}

}  // namespace wlumora
