/*
 * Implements the mode page's rules. The key box starts masked and locked and turns into a clear,
 * editable box once the user starts a new key. Character filters, group selection and the network
 * name check hang on the boxes through ModeFields::bind. Pure functions decide NEXT, the modem
 * probe, the channel list and the firmware view for ModePage's load and next.
 */
#include "wizard/custom/mode_rules.h"

#include <algorithm>
#include <cctype>

#include "wizard/custom/parameter_layout.h"

namespace ostrel {

void KeyBoxRule::show(TextBox& box, bool edited, const std::string& key) {
    box.setMasked(!edited);
    box.setLocked(!edited);
    box.setText(key);
}

// Sets the shared edited flag, so a later show presents the key in clear and unlocked.
void KeyBoxRule::startNewKey(TextBox& box) {
    box.setText("");
    box.setLocked(false);
    box.setMasked(false);
    edited_ = true;
}

void KeyBoxRule::keyDown(FieldGroup& group, int index, int& code) {
    // Only Delete starts a new key on key down; once edited, key down does nothing here.
    if (!edited_ && code == key::kDelete) startNewKey(group.box(index));
}

void KeyBoxRule::keyPress(FieldGroup& group, int index, int& code) {
    TextBox& box = group.box(index);
    if (!edited_) {
        // SelectAllOnFocusRule runs first, so a focused guarded key counts as whole-selected:
        // "-----" with start 0 and length 5 is replaced by the first character typed.
        const bool wholeSelected = box.selStart() == 0 && box.selLength() == static_cast<int>(box.text().size());
        if (wholeSelected || code == key::kBackspace) {
            startNewKey(box);
            // The character goes on into the emptied box; a Backspace has nothing left to do.
            if (code == key::kBackspace) code = 0;
            return;
        }
        // While guarded, a blank beeps and any other character is dropped silently.
        if (code == ' ') group.page().beep();
        code = 0;  // the locked box stays as it is
        return;
    }
    if (code == key::kBackspace) return;
    // Once edited, Backspace passes, and so do the codes 1..126 except blank, "*" and "-".
    if (code >= 1 && code <= 126 && code != ' ' && code != '*' && code != '-') return;
    code = 0;
    group.page().beep();
}

void AsciiFilterRule::keyPress(FieldGroup& group, int, int& code) {
    // Backspace (8) falls in range and passes; the blank passes only where allowed.
    if (code > 0 && code <= 126 && (blankAllowed_ || code != ' ')) return;
    code = 0;
    group.page().beep();
}

void SelectGroupOnFocusRule::gotFocus(FieldGroup& group, int) {
    for (int i : indexes_) {
        // The focused index is ignored; each present, non-empty box of the list is selected.
        if (group.has(i) && !group.box(i).empty()) group.box(i).selectAll();
    }
}

int NetworkNameRule::refusal(const std::string& name) {
    if (name.empty() || name.size() > 32) return mode_text::kNameLength;
    std::string lower = name;
    // The name is lowered but not trimmed: "ANY" is refused, " any" is not.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "any" ? mode_text::kNameAny : 0;
}

void NetworkNameRule::lostFocus(FieldGroup& group, int index) {
    const int text = refusal(group.box(index).text());
    if (text == 0) return;
    group.page().inform(text, mode_text::kNameTitle);
    group.box(index).focus();
}

ModeFields::ModeFields(FieldPage& fieldPage, bool& edited)
    : page(fieldPage), keyEdited(edited), key(fieldPage), system(fieldPage), password(fieldPage), networkName(fieldPage) {}

// The key group's order matters: selection first, then the guard, then the 12-character cap, so a
// character the guard drops never reaches the cap.
void ModeFields::bind() {
    auto selectAll = std::make_shared<SelectAllOnFocusRule>();
    key.bind(0, selectAll);
    key.bind(0, std::make_shared<KeyBoxRule>(keyEdited));
    key.bind(0, std::make_shared<TypedLengthRule>(mode_box::kKeyLimit));
    auto printable = std::make_shared<AsciiFilterRule>(true);
    auto both = std::make_shared<SelectGroupOnFocusRule>(std::vector<int>{0, 1});
    for (int i : {0, 1}) {
        system.bind(i, both);
        system.bind(i, printable);
    }
    password.bind(0, selectAll);
    password.bind(0, std::make_shared<AsciiFilterRule>(false));
    networkName.bind(0, selectAll);
    networkName.bind(0, printable);
    networkName.bind(0, std::make_shared<NetworkNameRule>());
}

bool modeNextEnabled(const std::string& key, const std::string& networkName, const std::string& password) {
    const size_t k = key.size();
    // A 13-character key or an empty password disables NEXT.
    return (k == 0 || k == 5 || k == 12) && !networkName.empty() && networkName.size() <= 32 && !password.empty();
}

int modemPresence(bool readFailed, const std::string& description) {
    if (readFailed) return 2;
    // The sizeof minus 1 leaves out the terminating null; a description shorter than the prefix
    // never matches and gives 2.
    return description.compare(0, sizeof kModemDescriptionPrefix - 1, kModemDescriptionPrefix) == 0 ? 1 : 2;
}

ChannelChoice channelChoice(const int16_t* list, int count, int channel) {
    ChannelChoice choice;
    // Stops at count, at 15 or at the first 0. A later equal entry overwrites selected; with no
    // match, selected stays 0.
    for (int i = 0; i < std::min(count, 15) && list[i] != 0; ++i) {
        if (list[i] == channel) choice.selected = static_cast<int>(choice.channels.size());
        choice.channels.push_back(list[i]);
    }
    return choice;
}

FirmwareView firmwareView(int firmwareVersion, bool backFromLaterPage) {
    FirmwareView view;
    view.dslEnabled = firmwareVersion >= kFirmwarePppoe;
    view.nameAndPasswordLocked = firmwareVersion < kFirmwareNoEdit;
    view.notice = !backFromLaterPage && firmwareVersion < kFirmwareCurrent;
    const std::string digits = std::to_string(firmwareVersion);
    // The first digit, a point, then up to two digits: 376 gives "3.76", 4 gives "4.", 1234 gives
    // "1.23".
    view.versionText = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1, 2) : "");
    return view;
}

}  // namespace ostrel
