// The field behaviours of the wizards' pages, each written once and bound to the boxes of
// a control array (a FieldGroup): octet entry, character filters, stored passwords, range
// checks on leaving a box, required fields and select-all on focus. They see a box only
// as a TextBox and the page only as a FieldPage, so the parameter pages of both wizards
// bind them to their own boxes and tests drive them without a display.
//
// The events follow the forms runtime's text boxes: got focus; key down with a virtual
// key code and key press with a character code, either of which a behaviour may set to 0
// to consume it; change after the text changed (also when the program set it); lost focus.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wizard/custom/text_box.h"

namespace ostrel {

// Key and character codes the behaviours test.
namespace key {
constexpr int kBackspace = 8;   // character code
constexpr int kDelete = 46;     // virtual key codes from here on
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kPeriod = 190;
constexpr int kDecimal = 110;   // the keypad's decimal point
}  // namespace key

// The page a group of boxes lives on: its state and the effects a behaviour has beyond
// its own boxes.
struct FieldPage {
    bool loading = false;      // the page's load fills the boxes; change behaviours rest
    bool backPressed = false;  // BACK is being pressed; range checks rest
    std::string lastGoodText;  // the focused octet box's last accepted text
    bool passwordStored = false;
    bool confirmStored = false;

    std::function<void()> beep = [] {};
    // Shows the input error box of an operation kind (the page sets the kind and shows
    // the box); returns when the user has closed it.
    std::function<void(int kind)> showInputError = [](int) {};
    // An information box (OK only) with a text and a title, by string number.
    std::function<void(int text, int title)> inform = [](int, int) {};
    // NEXT and SAVE CONFIG, or whatever a page moves on with.
    std::function<void(bool enabled)> setForwardEnabled = [](bool) {};
};

class FieldGroup;

class FieldRule {
public:
    virtual ~FieldRule() = default;
    virtual void gotFocus(FieldGroup&, int /*index*/) {}
    virtual void keyDown(FieldGroup&, int /*index*/, int& /*code*/) {}
    virtual void keyPress(FieldGroup&, int /*index*/, int& /*code*/) {}
    virtual void changed(FieldGroup&, int /*index*/) {}
    virtual void lostFocus(FieldGroup&, int /*index*/) {}
};

// The boxes of one control array, by index, with the behaviours bound to each box in the
// order they run.
class FieldGroup {
public:
    explicit FieldGroup(FieldPage& page) : page_(page) {}
    FieldGroup(const FieldGroup&) = delete;
    FieldGroup& operator=(const FieldGroup&) = delete;

    void add(int index, TextBox& box) { entries_[index].box = &box; }
    void bind(int index, std::shared_ptr<FieldRule> rule) { entries_[index].rules.push_back(std::move(rule)); }
    template <typename Rule, typename... Args>
    std::shared_ptr<Rule> bindNew(std::initializer_list<int> indexes, Args&&... args) {
        auto rule = std::make_shared<Rule>(std::forward<Args>(args)...);
        for (int index : indexes) bind(index, rule);
        return rule;
    }

    bool has(int index) const { return entries_.count(index) != 0 && entries_.at(index).box != nullptr; }
    TextBox& box(int index) const { return *entries_.at(index).box; }
    FieldPage& page() const { return page_; }
    // The index of box within this group, or -1.
    int indexOf(const TextBox& box) const;

    // The events, run through each bound behaviour in turn; a consumed key or dropped
    // character goes no further.
    void gotFocus(int index);
    void keyDown(int index, int& code);
    void keyPress(int index, int& code);
    void changed(int index);
    void lostFocus(int index);

private:
    struct Entry {
        TextBox* box = nullptr;
        std::vector<std::shared_ptr<FieldRule>> rules;
    };
    template <typename F>
    void each(int index, F&& f);

    FieldPage& page_;
    std::map<int, Entry> entries_;
};

// The number at the start of a text: leading blanks skipped, a sign and a decimal fraction
// taken; 0 for a text that starts with no number.
double leadingNumber(const std::string& text);

// Groups of four boxes (indexes 4k..4k+3), one octet of an IPv4 address each: digits only,
// 0..255, the caret moves on after three digits and with ".", Right and Down at the end;
// back with Left and Up at the start and Backspace at the start.
class OctetEntryRule : public FieldRule {
public:
    void gotFocus(FieldGroup& group, int index) override;
    void keyDown(FieldGroup& group, int index, int& code) override;
    void keyPress(FieldGroup& group, int index, int& code) override;
    void changed(FieldGroup& group, int index) override;
};

// Digits and Backspace; anything else beeps.
class DigitsOnlyRule : public FieldRule {
public:
    void keyPress(FieldGroup& group, int index, int& code) override;
};

// Printable ASCII (32..126) and Backspace; anything else is dropped silently.
class PrintableOnlyRule : public FieldRule {
public:
    void keyPress(FieldGroup& group, int index, int& code) override;
};

// What the access point's dial-string code carries, less ".": digits, * # , ( ) -.
class PhoneCharsRule : public FieldRule {
public:
    void keyPress(FieldGroup& group, int index, int& code) override;
};

// A box that shows a stored password: Delete, Backspace or typing over the whole text
// starts a new password in an empty box. Bind it before the box's character filter.
class StoredPasswordRule : public FieldRule {
public:
    // Which page flag belongs to which box: the password box's, the re-enter box's.
    StoredPasswordRule(int passwordIndex, int confirmIndex) : password_(passwordIndex), confirm_(confirmIndex) {}
    void keyDown(FieldGroup& group, int index, int& code) override;
    void keyPress(FieldGroup& group, int index, int& code) override;

private:
    bool* flag(FieldGroup& group, int index) const;
    void clear(FieldGroup& group, int index) const;

    int password_;
    int confirm_;
};

class SelectAllOnFocusRule : public FieldRule {
public:
    void gotFocus(FieldGroup& group, int index) override;
};

// Typing stops at limit characters; a longer text set by the program stays as it is, as
// the key a download brings does in a key box.
class TypedLengthRule : public FieldRule {
public:
    explicit TypedLengthRule(int limit) : limit_(limit) {}
    void keyPress(FieldGroup& group, int index, int& code) override;

private:
    int limit_;
};

// On leaving the box, a value outside low..high shows the kind's input error box and
// gives the focus back; the text stays as typed. BACK being pressed silences it.
class RangeOnLeaveRule : public FieldRule {
public:
    RangeOnLeaveRule(double low, double high, int kind) : low_(low), high_(high), kind_(kind) {}
    void lostFocus(FieldGroup& group, int index) override;
    // The same check, for a page that checks again before it moves on: true when the
    // value passes (nothing shown); otherwise the box shows and gets the focus.
    bool check(FieldGroup& group, int index) const;
    bool inRange(const std::string& text) const;
    int kind() const { return kind_; }

private:
    double low_;
    double high_;
    int kind_;
};

// NEXT and SAVE CONFIG are enabled exactly when no required box is blank.
class RequiredFieldsRule : public FieldRule {
public:
    explicit RequiredFieldsRule(std::vector<int> required) : required_(std::move(required)) {}
    void changed(FieldGroup& group, int index) override;
    // Whether every required box holds more than blanks.
    bool satisfied(const FieldGroup& group) const;

private:
    std::vector<int> required_;
};

}  // namespace ostrel
