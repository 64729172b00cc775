/*
 * Runs the text box's editing and focus rules without any widget. ModelFocus::moveTo records the
 * new focus, then raises lostFocus on the old box and gotFocus on the new one through each box's
 * FieldGroup. Each user action first gives this box the focus, then sends its key events to
 * whichever box has the focus at that point. The edit itself goes through replaceSelection and
 * assign, and assign raises changed only when the text really differs. After keyDown and keyPress,
 * a code or character that comes back as zero stops the key before it edits anything.
 */
#include "wizard/custom/model_text_box.h"

#include <algorithm>
#include <cctype>

namespace ostrel {

// Example: moving from A to B sets focused_ to B, then raises A's lostFocus with settling_ at 1.
// B's gotFocus follows only if that handler left the focus on B; a box that handler skipped past
// never sees gotFocus.
void ModelFocus::moveTo(ModelTextBox* box) {
    if (box == focused_) return;
    ModelTextBox* losing = focused_;
    focused_ = box;
    // While a lost-focus behaviour runs, the focus it moves (giving it back after an
    // error box) raises no events: the box it passed through never really had it.
    if (settling_ > 0) return;
    if (losing != nullptr) {
        ++settling_;
        losing->group_.lostFocus(losing->index_);
        --settling_;
    }
    if (box != nullptr && focused_ == box) box->group_.gotFocus(box->index_);
}

ModelTextBox::ModelTextBox(ModelFocus& focus, FieldGroup& group, int index, int maxLength)
    : focus_(focus), group_(group), index_(index), maxLength_(maxLength) {
    group.add(index, *this);
}

// A box that goes away with the focus leaves the page without a focused box.
ModelTextBox::~ModelTextBox() {
    if (focus_.focused_ == this) focus_.focused_ = nullptr;
}

// Compares against a copy of the old text, so setting the same text again raises no changed event.
void ModelTextBox::assign(const std::string& text) {
    const std::string before = text_;
    text_ = text;
    if (text_ != before) group_.changed(index_);
}

void ModelTextBox::setText(const std::string& text) {
    // A limit of 0 or less means no limit. A program-set text is cut to the limit, whereas typed
    // text stops at it. The caret returns to the start.
    std::string cut = maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_ ? text.substr(0, maxLength_) : text;
    selStart_ = 0;
    selLength_ = 0;
    assign(cut);
}

// Keeps the selection inside the text: start is clamped to 0..size and length to what remains
// after start. With text abc, select(2, 5) gives start 2 and length 1.
void ModelTextBox::select(int start, int length) {
    const int size = static_cast<int>(text_.size());
    selStart_ = std::clamp(start, 0, size);
    selLength_ = std::clamp(length, 0, size - selStart_);
}

// Tries the whole insertion first. If that would pass the limit, room is the limit minus the text
// kept outside the selection, and only that many characters go in. Example: limit 5, text abcd,
// caret at the end, inserting xyz: room is 1, giving abcdx. With no room, a selection is still
// replaced by nothing.
void ModelTextBox::replaceSelection(const std::string& inserted) {
    std::string next = text_;
    next.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), inserted);
    std::string fitted = inserted;
    if (maxLength_ > 0 && static_cast<int>(next.size()) > maxLength_) {
        const int room = maxLength_ - (static_cast<int>(text_.size()) - selLength_);
        if (room <= 0 && selLength_ == 0) return;  // typing stops at the limit
        fitted = inserted.substr(0, static_cast<size_t>(std::max(room, 0)));
        next = text_;
        next.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), fitted);
    }
    // The caret lands after the characters actually inserted, which can be fewer than were
    // offered.
    selStart_ += static_cast<int>(fitted.size());
    selLength_ = 0;
    assign(next);
}

void ModelTextBox::type(char character) {
    if (!hasFocus()) focus();
    ModelTextBox* target = focus_.focused();
    if (target == nullptr) return;
    // keyDown sees the virtual key and keyPress the character. A locked box still raises both
    // events but takes no edit.
    int code = virtualKeyOf(character);
    target->group_.keyDown(target->index_, code);
    if (code == 0) return;
    int ch = static_cast<unsigned char>(character);
    target->group_.keyPress(target->index_, ch);
    if (ch == 0 || target->locked_) return;
    target->replaceSelection(std::string(1, static_cast<char>(ch)));
}

void ModelTextBox::type(const std::string& characters) {
    for (char c : characters) {
        // Each character reads the focus again, because a handler for the previous character may
        // have moved it.
        ModelTextBox* target = focus_.focused() != nullptr ? focus_.focused() : this;
        target->type(c);
    }
}

void ModelTextBox::backspace() {
    if (!hasFocus()) focus();
    ModelTextBox* target = focus_.focused();
    if (target == nullptr) return;
    int code = key::kBackspace;
    target->group_.keyDown(target->index_, code);
    if (code == 0) return;
    int ch = key::kBackspace;
    target->group_.keyPress(target->index_, ch);
    // The character was already on its way to that box, wherever the focus went since.
    if (ch == 0 || target->locked_) return;
    // With no selection, Backspace selects the character before the caret and removes it; at
    // position 0 it does nothing.
    if (target->selLength_ == 0) {
        if (target->selStart_ == 0) return;
        target->select(target->selStart_ - 1, 1);
    }
    target->replaceSelection("");
}

void ModelTextBox::pressKey(int virtualKey) {
    if (!hasFocus()) focus();
    ModelTextBox* target = focus_.focused();
    if (target == nullptr) return;
    int code = virtualKey;
    target->group_.keyDown(target->index_, code);
    if (code == 0) return;
    // Delete checks locked itself because it has no key-press step. The arrows collapse the
    // selection: Left and Up put the caret one before its start, Right and Down one past its end,
    // and select's clamp keeps the caret inside the text.
    switch (code) {
    case key::kDelete:
        if (target->locked_) return;
        if (target->selLength_ == 0) {
            if (target->selStart_ >= static_cast<int>(target->text_.size())) return;
            target->select(target->selStart_, 1);
        }
        target->replaceSelection("");
        break;
    case key::kLeft:
    case key::kUp: target->placeCaret(target->selStart_ - 1); break;
    case key::kRight:
    case key::kDown: target->placeCaret(target->selStart_ + target->selLength_ + 1); break;
    default: break;
    }
}

// Paste raises no key events and always edits this box, even if focusing it moved the focus
// elsewhere.
void ModelTextBox::paste(const std::string& text) {
    if (!hasFocus()) focus();
    if (locked_) return;
    replaceSelection(text);
}

// Letters give their upper-case code, and digits and space give their own code. Period, comma and
// hyphen get fixed codes, and every other character shares one fixed code.
int virtualKeyOf(char character) {
    const unsigned char c = static_cast<unsigned char>(character);
    if (std::isalpha(c)) return std::toupper(c);
    if (std::isdigit(c) || c == ' ') return c;
    switch (c) {
    case '.': return key::kPeriod;
    case ',': return 188;
    case '-': return 189;
    default: return 222;  // one of the keyboard's other symbol keys
    }
}

}  // namespace ostrel
