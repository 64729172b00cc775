/*
 * Applies the input rules of the parameter pages' text boxes. A FieldGroup maps an index to a box
 * and an ordered list of FieldRule objects; each event (focus gained, key down, key press, change,
 * focus lost) runs that box's rules in order, and for keys a rule ends the chain by setting the
 * code to 0. Rules share state on the group's page (the last good octet text, the stored-password
 * flags, loading, backPressed) and use its beep, error box and forward button. Octet boxes come in
 * fours, and index % 4 gives an octet's position.
 */
#include "wizard/custom/field_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ostrel {
namespace {

bool isDigit(int code) { return code >= '0' && code <= '9'; }

bool blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

// Linear search; -1 when the box is not in the group.
int FieldGroup::indexOf(const TextBox& box) const {
    for (const auto& [index, entry] : entries_) {
        if (entry.box == &box) return index;
    }
    return -1;
}

template <typename F>
void FieldGroup::each(int index, F&& f) {
    auto found = entries_.find(index);
    if (found == entries_.end()) return;
    // A behaviour may give the focus away or set texts; the list itself stays.
    const std::vector<std::shared_ptr<FieldRule>> rules = found->second.rules;
    for (const auto& rule : rules) {
        if (!f(*rule)) return;
    }
}

void FieldGroup::gotFocus(int index) {
    each(index, [&](FieldRule& rule) {
        rule.gotFocus(*this, index);
        return true;
    });
}

void FieldGroup::keyDown(int index, int& code) {
    // A rule that zeroes code swallows the key, so the rules after it never see it.
    each(index, [&](FieldRule& rule) {
        rule.keyDown(*this, index, code);
        return code != 0;
    });
}

void FieldGroup::keyPress(int index, int& code) {
    each(index, [&](FieldRule& rule) {
        rule.keyPress(*this, index, code);
        return code != 0;
    });
}

void FieldGroup::changed(int index) {
    each(index, [&](FieldRule& rule) {
        rule.changed(*this, index);
        return true;
    });
}

void FieldGroup::lostFocus(int index) {
    each(index, [&](FieldRule& rule) {
        rule.lostFocus(*this, index);
        return true;
    });
}

// Only a plain decimal counts: "  12.5kg" gives 12.5, " -3" gives -3, and "abc", "." or "" give 0.
double leadingNumber(const std::string& text) {
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    // strtod would take exponents, hex and "inf"; only a plain decimal counts here.
    size_t end = at;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const size_t digitsFrom = end;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) ++end;
    }
    // A lone sign or a lone "." has no digits and gives 0 without calling strtod.
    if (end == digitsFrom || (end == digitsFrom + 1 && text[digitsFrom] == '.')) return 0;
    return std::strtod(text.substr(at, end - at).c_str(), nullptr);
}

// ---- OctetEntryRule ----

void OctetEntryRule::gotFocus(FieldGroup& group, int index) {
    TextBox& box = group.box(index);
    // Remembered so that changed() can put it back after bad input.
    group.page().lastGoodText = box.text();
    box.selectAll();
}

void OctetEntryRule::keyPress(FieldGroup& group, int index, int& code) {
    if (code == key::kBackspace) {
        // The Backspace still acts on this box: with the caret at its start it removes at
        // most a selected text.
        if (group.box(index).selStart() == 0 && index % 4 > 0 && group.has(index - 1)) group.box(index - 1).focus();
        return;
    }
    if (!isDigit(code)) {
        code = 0;
        group.page().beep();
    }
}

void OctetEntryRule::keyDown(FieldGroup& group, int index, int& code) {
    TextBox& box = group.box(index);
    const int length = static_cast<int>(box.text().size());
    bool advance = false;
    bool stepBack = false;
    // An arrow at the text's edge or a typed period moves between octets, the period always
    // forward.
    if ((code == key::kRight || code == key::kDown) && box.selStart() == length) {
        advance = true;
    } else if ((code == key::kLeft || code == key::kUp) && box.selStart() == 0) {
        stepBack = true;
    } else if (code == key::kPeriod || code == key::kDecimal) {
        advance = true;
    }
    const int position = index % 4;
    // position < 3 (or > 0 below) keeps the move within the same address of four boxes.
    if (advance && position < 3 && group.has(index + 1)) {
        group.box(index + 1).focus();
        code = 0;
    } else if (stepBack && position > 0 && group.has(index - 1)) {
        group.box(index - 1).focus();
        code = 0;
    }
}

void OctetEntryRule::changed(FieldGroup& group, int index) {
    FieldPage& page = group.page();
    TextBox& box = group.box(index);
    const std::string text = box.text();
    // No check runs while the page fills its boxes or when the box is emptied.
    if (page.loading || text.empty()) return;
    const bool number = std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c); });
    // The size test comes before stoi, so stoi sees at most three digits. Example: "256" and "2a"
    // both beep and restore lastGoodText.
    if (!number || text.size() > 3 || std::stoi(text) > 255) {
        page.beep();
        box.setText(page.lastGoodText);
        box.selectAll();
        return;
    }
    int at = index;
    // A third digit typed at the end moves on to the next enabled box, and lastGoodText is then
    // taken from that box.
    if (text.size() == 3 && index % 4 < 3 && box.selStart() == 3 && group.has(index + 1) &&
        group.box(index + 1).enabled()) {
        group.box(index + 1).focus();
        at = index + 1;
    }
    page.lastGoodText = group.box(at).text();
}

// ---- character filters ----

void DigitsOnlyRule::keyPress(FieldGroup& group, int, int& code) {
    if (isDigit(code) || code == key::kBackspace) return;
    code = 0;
    group.page().beep();
}

void PrintableOnlyRule::keyPress(FieldGroup&, int, int& code) {
    if (code == key::kBackspace || (code >= 32 && code <= 126)) return;
    code = 0;
}

void PhoneCharsRule::keyPress(FieldGroup&, int, int& code) {
    static const std::string kTaken = "*#,()-";
    if (isDigit(code) || code == key::kBackspace) return;
    // Takes digits, Backspace and * # , ( ) -; anything else is dropped without a beep.
    if (code > 0 && code < 128 && kTaken.find(static_cast<char>(code)) != std::string::npos) return;
    code = 0;
}

// ---- StoredPasswordRule ----

bool* StoredPasswordRule::flag(FieldGroup& group, int index) const {
    // Only the two configured indexes have a flag; for any other box the rule does nothing.
    if (index == password_) return &group.page().passwordStored;
    if (index == confirm_) return &group.page().confirmStored;
    return nullptr;
}

void StoredPasswordRule::clear(FieldGroup& group, int index) const {
    TextBox& box = group.box(index);
    // The box is emptied, unlocked and marked not stored, so the user types a new password instead
    // of editing the stored one.
    box.setText("");
    box.setLocked(false);
    *flag(group, index) = false;
}

void StoredPasswordRule::keyDown(FieldGroup& group, int index, int& code) {
    bool* stored = flag(group, index);
    if (stored == nullptr || !*stored || code != key::kDelete) return;
    clear(group, index);
}

void StoredPasswordRule::keyPress(FieldGroup& group, int index, int& code) {
    bool* stored = flag(group, index);
    if (stored == nullptr || !*stored) return;
    TextBox& box = group.box(index);
    const bool wholeSelected = box.selStart() == 0 && box.selLength() == static_cast<int>(box.text().size());
    // Backspace, or any key typed while the whole text is selected, clears a stored password.
    if (code == key::kBackspace || wholeSelected) clear(group, index);
}

// ---- focus, range and required boxes ----

void TypedLengthRule::keyPress(FieldGroup& group, int index, int& code) {
    if (code == 0 || code == key::kBackspace) return;
    const TextBox& box = group.box(index);
    // Counts the text left once the selection is replaced: with limit 8, an 8-character text with
    // 3 selected leaves 5, so typing goes on.
    if (static_cast<int>(box.text().size()) - box.selLength() >= limit_) code = 0;
}

void SelectAllOnFocusRule::gotFocus(FieldGroup& group, int index) {
    TextBox& box = group.box(index);
    if (!box.empty()) box.selectAll();
}

bool RangeOnLeaveRule::inRange(const std::string& text) const {
    const double value = leadingNumber(text);
    return value >= low_ && value <= high_;
}

bool RangeOnLeaveRule::check(FieldGroup& group, int index) const {
    // Text without a leading number counts as 0, so "abc" passes whenever 0 is in range.
    if (inRange(group.box(index).text())) return true;
    group.page().showInputError(kind_);
    group.box(index).focus();
    return false;
}

void RangeOnLeaveRule::lostFocus(FieldGroup& group, int index) {
    // BACK skips the check, so a page can be left with an out-of-range value.
    if (group.page().backPressed) return;
    check(group, index);
}

bool RequiredFieldsRule::satisfied(const FieldGroup& group) const {
    // A required index missing from the group counts as unfilled, as does a text of only spaces.
    return std::none_of(required_.begin(), required_.end(),
                        [&](int index) { return !group.has(index) || blank(group.box(index).text()); });
}

void RequiredFieldsRule::changed(FieldGroup& group, int index) {
    if (group.page().loading) return;
    if (std::find(required_.begin(), required_.end(), index) == required_.end()) return;
    // Only changes in required boxes set the forward button.
    group.page().setForwardEnabled(satisfied(group));
}

}  // namespace ostrel
