// The Tool Box's rules: the eight profile slots with their states, the hot spots, what a
// click does, and the offer of editing only to a user with administrator rights. No Qt
// here: tool_frame.h draws it and forwards the mouse.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "panel/window/geometry.h"
#include "panel/window/profile_editor.h"
#include "panel/window/profile_owner.h"
#include "ui/messages.h"

namespace wlumora {

enum class SlotState { kEmpty = 0, kInUse = 1, kStored = 2 };

// The result of a dialog ended by the panel while the program closes (not by the user).
constexpr int kEndedFromOutside = 100;

class ToolBox {
public:
    // editingOffered: the user has administrator rights (CheckRegistryAccess gave 0).
    ToolBox(ProfileOwner& owner, ulvo::ui::Messages& messages, bool editingOffered);

    void reloadSlots();
    SlotState slotState(int slot) const { return states_[slot]; }
    int selected() const { return selected_; }  // hot-spot code 7..14, 0 none
    int hoverCode() const { return hover_; }
    int pressedCode() const { return pressed_; }
    bool editingOffered() const { return editingOffered_; }
    // The rights as read once the Tool Box has opened.
    void setEditingOffered(bool offered) { editingOffered_ = offered; }
    bool dialogOpen() const { return dialogOpen_; }
    // The slot a profile dialog opened from the wireless menu edits (it may not be deleted).
    void setMenuSlot(int slot) { menuSlot_ = slot; }
    int menuSlot() const { return menuSlot_; }

    // The layers of a paint in drawing order; the slot texts come with textsToDraw.
    std::vector<Layer> layers() const;
    struct SlotText {
        int slot;
        std::string nickname;
    };
    std::vector<SlotText> textsToDraw() const;

    enum class Action { kNone, kRepaint, kHelp, kClose, kOpenDialog };
    // Mouse: true from mouseMove when the window must be repainted, and whether it holds
    // the mouse (the hover lies on a hot spot).
    bool mouseMove(Point p);
    bool capturesMouse() const;
    void mouseDown(Point p);
    Action mouseUp(Point p);
    Action doubleClick(Point p);

    // After kOpenDialog: what the dialog opens with; nothing when there is nothing to edit.
    std::optional<ProfileRequest> dialogRequest() const;
    void dialogOpened();
    // The dialog's end with its result; false when it was ended from outside (the window
    // is being closed: touch nothing more).
    bool dialogClosed(int result);
    void dialogDeletedWithWindow() { dialogOpen_ = false; }
    // Told when a delete has ended (the window repaints).
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    Action press(int code);
    Action deleteSelected();
    void deleted(int slot, bool done);

    ProfileOwner& owner_;
    ulvo::ui::Messages& messages_;
    bool editingOffered_;
    std::array<SlotState, KAVREL_PROFILE_COUNT> states_{};
    int selected_ = 0;
    int menuSlot_ = -1;
    int newSlot_ = 0;
    int currentSlot_ = -1;
    int hover_ = toolhot::kNone;
    int pressed_ = toolhot::kNone;
    int openedFor_ = toolhot::kNone;  // the code that opened the dialog
    bool dialogOpen_ = false;
    bool deleting_ = false;  // a delete waits for the library
    std::function<void()> changed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for a delete's end
};

}  // namespace wlumora
