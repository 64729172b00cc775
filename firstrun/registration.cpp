/*
 * Holds the rules behind the registration dialog. start() reads the card's state, the current
 * access point and the stored profile list through the off-thread runner, takes the first profile
 * slot with an empty network name as target, scans for network names and proposes field texts.
 * Later calls from the dialog update fields_ and the OK flag, which the dialog reads back. ok()
 * writes the three texts into the target slot's profile, replaces that stored entry and selects
 * it, reporting the outcome in a message box.
 */
#include "firstrun/registration.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "ui/profile_fields.h"

namespace brissa {
namespace {

using ulvo::ui::Buttons;
using ulvo::ui::Icon;

// What a freshly installed access point calls its network: its six-character ID, whose
// last five characters are its key.
constexpr size_t kFactoryNameLength = 6;
constexpr size_t kFactoryKeyLength = 5;

using ulvo::ui::copyField;

bool allPrintable(const std::string& text) { return ulvo::ui::printableText(text); }

}  // namespace

bool keyValid(const std::string& key) { return ulvo::ui::keyTextValid(key); }

Registration::Registration(ulvo::ui::Messages& messages) : messages_(messages) {}

void Registration::message(int number) { messages_.show(number, text::kMessageTitle, Icon::kInformation); }

// Whenever the runner returns false the dialog ends without further messages.
Registration::Start Registration::start() {
    // Each of the card's reads runs off the window's thread and is applied when it returns, so
    // the user meets its messages in the same order.
    struct Card {
        // -1 is the starting quality; a quality still below zero after the read counts as no card.
        int32_t quality = -1, rate = 0, channel = 0;
        int32_t current = 0;
        long listed = -1;
    };
    // The work holds its own shared reference to the buffers, so they live as long as the work
    // does, whatever the runner does with it.
    const auto card = std::make_shared<Card>();
    if (!offWindowThread_([card] { CommunicationQuality(&card->quality, &card->rate, &card->channel); })) {
        return Start::kEndDialog;
    }
    const bool noCard = card->quality < 0;
    if (noCard) message(text::kNoCard);  // the profile checks still run before the dialog ends

    target_ = 0;
    // Every slot is reset, with channel 1, before the list read, so a slot the read leaves
    // untouched holds a blank profile.
    for (AccessPointProfile& profile : profiles_) {
        profile = AccessPointProfile{};
        profile.ownChannel = 1;
    }
    auto listed = std::make_shared<std::array<AccessPointProfile, KAVREL_PROFILE_COUNT>>(profiles_);
    if (!offWindowThread_([card, listed] {
            GetCurrentAP(&card->current);
            card->listed = GetAccessPointList(listed->data());
        })) {
        return Start::kEndDialog;
    }
    profiles_ = *listed;
    if (card->listed != 0) {
        // Without the list, any slot might hold a profile the user still needs.
        message(text::kEntriesUnreadable);
        return Start::kEndDialog;
    }
    // A slot is free when its network name starts with the terminator. Example: slots 0 and 1
    // filled and slot 2 empty give target_ 2, and the already-registered message shows because
    // target_ is not 0.
    const auto free = std::find_if(profiles_.begin(), profiles_.end(),
                                   [](const AccessPointProfile& p) { return p.desiredSsid[0] == '\0'; });
    if (free == profiles_.end()) {
        message(text::kAllEntriesFilled);
        return Start::kEndProgram;
    }
    target_ = static_cast<int>(free - profiles_.begin());
    if (target_ != 0) message(text::kAlreadyRegistered);

    scan();
    const std::string nickname = messages_.strings().text(text::kDefaultNickname);
    // A field keeps its shown text and its last good text; both start the same.
    fields_[index(Field::kNickname)] = {nickname, nickname};
    // The first scanned name exactly six characters long becomes the proposed network name and its
    // last five characters the key: for a scanned name ABCDEF the key proposed is BCDEF.
    const auto proposal = std::find_if(names_.begin(), names_.end(),
                                       [](const std::string& name) { return name.size() == kFactoryNameLength; });
    if (proposal != names_.end()) {
        fields_[index(Field::kNetworkName)] = {*proposal, *proposal};
        const std::string key = proposal->substr(kFactoryNameLength - kFactoryKeyLength);
        fields_[index(Field::kKey)] = {key, key};
    }
    okEnabled_ = false;
    droppedDown_ = false;
    selectionCancelled_ = false;
    updateOk();
    // With no card the checks above still run, but the dialog then ends without showing.
    return noCard ? Start::kEndDialog : Start::kShow;
}

// When the runner returns false, names_ keeps its previous list.
void Registration::scan() {
    struct Scanned {
        int32_t found = 0;
        ScanSsidEntry entries[kMaxScanNames] = {};
    };
    const auto scanned = std::make_shared<Scanned>();
    if (!offWindowThread_([scanned] { scanned->found = ScanSSID(scanned->entries); })) return;
    // Each name is compared with the first j slots of the list, as many as entries came
    // before it; slots not filled yet hold the empty text.
    std::array<std::string, kMaxScanNames> slots;
    size_t count = 0;
    // At most 32 entries are read whatever count the scan returns, and each name's length is
    // clipped to the ssid buffer. Example: entries X, Y, X give count 2 and names_ X, Y.
    for (int32_t j = 0; j < std::min<int32_t>(scanned->found, kMaxScanNames); ++j) {
        const ScanSsidEntry& entry = scanned->entries[j];
        const std::string name(entry.ssid, std::min<size_t>(entry.ssidLength, sizeof entry.ssid));
        if (std::find(slots.begin(), slots.begin() + j, name) == slots.begin() + j) slots[count++] = name;
    }
    names_.assign(slots.begin(), slots.begin() + count);
}

int Registration::helpText(Field field) const {
    switch (field) {
    case Field::kNickname: return text::kNicknameHelp;
    case Field::kNetworkName: return text::kNetworkNameHelp;
    case Field::kKey: return text::kKeyHelp;
    }
    return 0;
}

// Length only: OK needs a network name, a nickname and a key of 0, 5 or 12 characters, so a
// 7-character key keeps OK disabled. ok() checks the key's content with keyValid.
void Registration::updateOk() {
    const size_t keyLength = text(Field::kKey).size();
    okEnabled_ = !text(Field::kNetworkName).empty() && !text(Field::kNickname).empty() &&
                 (keyLength == 0 || keyLength == kFactoryKeyLength || keyLength == kKeyLimit);
}

// A rejected change beeps, and change()'s result goes back to the dialog to be shown; OK is
// re-evaluated either way.
std::optional<std::string> Registration::edited(Field field, const std::string& changed) {
    std::optional<std::string> restore = fields_[index(field)].change(changed);
    if (restore) messages_.beep();
    updateOk();
    return restore;
}

// The shown text is stored as it is; only printable text becomes the text to restore after a
// rejected edit.
void Registration::networkNameShown(const std::string& shown) {
    ulvo::ui::PrintableField& state = fields_[index(Field::kNetworkName)];
    state.text = shown;
    if (allPrintable(shown)) state.lastGood = shown;
}

// A new drop-down clears an earlier cancel, so a later pick can enable OK again.
const std::vector<std::string>& Registration::droppingDown() {
    selectionCancelled_ = false;
    scan();
    droppedDown_ = true;
    return names_;
}

// Cancelling an opened list with the network name still empty disables OK; the flag makes a
// following selectionChanged leave OK alone.
void Registration::selectionCancelled() {
    if (droppedDown_ && text(Field::kNetworkName).empty()) okEnabled_ = false;
    droppedDown_ = false;
    selectionCancelled_ = true;
}

// A pick enables OK only with a nickname set and a key passing keyValid; it never disables OK, and
// it clears a preceding cancel.
void Registration::selectionChanged() {
    if (!selectionCancelled_ && !text(Field::kNickname).empty() && keyValid(text(Field::kKey))) okEnabled_ = true;
    selectionCancelled_ = false;
}

// An invalid key shows the error box, empty fields only beep; both keep the dialog open. The card
// calls take one-based entry numbers, so target_ 2 becomes entry 3, and the dialog closes whatever
// the select call returns; only the message differs.
bool Registration::ok() {
    if (!keyValid(text(Field::kKey))) {
        messages_.beep();
        messages_.show(text::kIllegalEncryption, text::kMessageTitle, Icon::kError);
        return false;
    }
    if (text(Field::kNetworkName).empty() || text(Field::kNickname).empty()) {
        messages_.beep();
        return false;
    }
    AccessPointProfile& profile = profiles_[target_];
    copyField(profile.configName, text(Field::kNickname), kNicknameLimit);
    // Key and network name are cut to their buffer size less one, leaving room for the terminator.
    copyField(profile.keyText, text(Field::kKey), sizeof profile.keyText - 1);
    copyField(profile.desiredSsid, text(Field::kNetworkName), sizeof profile.desiredSsid - 1);
    profile.createIbss = 0;
    const int32_t number = target_ + 1;
    DelAccessPointLIst(number);
    AddAccessPointList(&profile, number);
    message(SelAccessPointList(number) == 0 ? text::kRegistered : text::kRegistrationFailed);
    return true;
}

// Only a Yes answer ends the dialog.
bool Registration::skip() {
    return messages_.show(text::kSkipQuestion, text::kDialogTitle, Icon::kInformation, Buttons::kYesNo) ==
           ulvo::ui::Answer::kYes;
}

}  // namespace brissa
