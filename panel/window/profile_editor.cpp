#include "panel/window/profile_editor.h"

#include <strings.h>

#include "panel/window/texts.h"
#include "ui/profile_fields.h"

namespace wlumora {
namespace {

using ulvo::ui::Icon;
using ulvo::ui::fieldText;

// A peer-to-peer network needs a name of its own: "any" lets the card join whatever it
// hears.
bool isAny(const std::string& name) { return strcasecmp(name.c_str(), "any") == 0; }

}  // namespace

ProfileRequest requestForSlot(const ProfileList& profiles, int slot) {
    const AccessPointProfile& p = profiles[slot];
    ProfileRequest request;
    request.slot = slot;
    request.isNew = p.configName[0] == '\0';
    if (request.isNew) return request;
    request.networkName = fieldText(p.desiredSsid);
    request.channel = p.ownChannel;
    request.peerToPeer = p.createIbss != 0;
    request.keyText = fieldText(p.keyText);
    request.nickname = fieldText(p.configName);
    return request;
}

ProfileEditor::ProfileEditor(ProfileOwner& owner, ulvo::ui::Messages& messages, const ProfileRequest& request)
    : owner_(owner), messages_(messages), request_(request) {}

const std::string& ProfileEditor::text(ProfileField field) const { return fields_[static_cast<size_t>(field)].text; }

void ProfileEditor::start() {
    initialising_ = true;
    keyEdited_ = false;
    auto show = [this](ProfileField field, std::string text) { state(field) = {text, text}; };
    show(ProfileField::kNickname, request_.nickname.substr(0, kNicknameLimit));
    show(ProfileField::kNetworkName, request_.networkName.substr(0, kNetworkNameLimit));
    if (request_.isNew) {
        show(ProfileField::kKey, request_.keyText);
        keyEdited_ = true;
    } else {
        // The stored key is never shown: a mask stands for it until the user types a new one.
        show(ProfileField::kKey, request_.keyText.empty() ? "" : messages_.strings().text(text::kMaskedKey));
    }
    peerToPeer_ = request_.peerToPeer;
    saveEnabled_ = false;
    connectEnabled_ = !request_.isNew;
    channelSelection_ = peerToPeer_ ? request_.channel - 1 : -1;
    if (channelSelection_ >= kChannels) channelSelection_ = -1;
    initialising_ = false;
    listDropped_ = false;
    suppressSelection_ = false;
}

void ProfileEditor::enableButtons() {
    const size_t keyLength = text(ProfileField::kKey).size();
    const bool on = !text(ProfileField::kNetworkName).empty() && !text(ProfileField::kNickname).empty() &&
                    (!keyEdited_ || keyLength == 0 || keyLength == ulvo::ui::kFiveCharacterKey ||
                     keyLength == ulvo::ui::kHexKeyLength);
    connectEnabled_ = on;
    saveEnabled_ = on;
}

std::optional<std::string> ProfileEditor::edited(ProfileField field, const std::string& changed) {
    if (initialising_) return std::nullopt;
    std::optional<std::string> restore = state(field).change(changed);
    if (restore) messages_.beep();
    if (field == ProfileField::kKey) keyEdited_ = true;
    enableButtons();
    return restore;
}

void ProfileEditor::networkNameShown(const std::string& shown) {
    ulvo::ui::PrintableField& s = state(ProfileField::kNetworkName);
    s.text = shown;
    if (ulvo::ui::printableText(shown)) s.lastGood = shown;
    if (!initialising_) enableButtons();
}

void ProfileEditor::focused(ProfileField field) { state(field).lastGood = state(field).text; }

void ProfileEditor::droppingDown(std::function<void(const std::vector<std::string>&)> scanned) {
    suppressSelection_ = false;
    listDropped_ = true;
    if (scanning_) return;  // the names of the scan under way come to the list
    scanning_ = true;
    // The scan takes seconds on the card: it runs where it does not hold the window.
    useLibraryValue(
        owner_, alive_,
        [] {
            ScanSsidEntry entries[ulvo::ui::kMaxScanEntries] = {};
            return ulvo::ui::distinctNetworkNames(entries, ScanSSID(entries));
        },
        [this, scanned = std::move(scanned)](const std::vector<std::string>& names) {
            scanning_ = false;
            names_ = names;
            scanned(names_);
        });
}

void ProfileEditor::selectionChanged() {
    if (!suppressSelection_ && !text(ProfileField::kNickname).empty() &&
        (ulvo::ui::keyTextValid(text(ProfileField::kKey)) || !keyEdited_)) {
        connectEnabled_ = true;
        saveEnabled_ = true;
    }
    suppressSelection_ = false;
}

void ProfileEditor::selectionCancelled() {
    if (listDropped_ && text(ProfileField::kNetworkName).empty()) {
        connectEnabled_ = false;
        saveEnabled_ = false;
    }
    listDropped_ = false;
    suppressSelection_ = true;
}

void ProfileEditor::peerToPeerClicked(bool ticked) {
    peerToPeer_ = ticked;
    if (ticked) {
        if (request_.channel == 0) request_.channel = kNewProfileChannel;
        channelSelection_ = request_.channel >= 1 && request_.channel <= kChannels ? request_.channel - 1 : -1;
    } else {
        channelSelection_ = -1;
    }
    enableButtons();
}

void ProfileEditor::channelChosen(int item) {
    channelSelection_ = item >= 0 && item < kChannels ? item : -1;
    enableButtons();
}

void ProfileEditor::store(std::function<void(bool)> stored) {
    if (storing_) return;
    const std::string& key = text(ProfileField::kKey);
    if (keyEdited_ && !ulvo::ui::keyTextValid(key)) {
        messages_.beep();
        messages_.show(text::kKeyHelp, text::kProgramTitle, Icon::kError);
        return stored(false);
    }
    const std::string& networkName = text(ProfileField::kNetworkName);
    const std::string nickname = text(ProfileField::kNickname);
    if (networkName.empty() || nickname.empty()) {
        messages_.beep();
        return stored(false);
    }
    // The profile is made apart and becomes the panel's copy only once it is stored, so a
    // refused or failed save leaves the panel showing what is stored.
    AccessPointProfile profile = owner_.profiles()[request_.slot];
    ulvo::ui::copyField(profile.configName, nickname, kNicknameLimit);
    if (keyEdited_) ulvo::ui::copyField(profile.keyText, key, kKeyLimit);
    ulvo::ui::copyField(profile.desiredSsid, networkName, kNetworkNameLimit);
    if (peerToPeer_) {
        if (isAny(networkName)) {
            messages_.show(text::kAnyInPeerToPeer, text::kProgramTitle, Icon::kError);
            return stored(false);
        }
        profile.createIbss = 1;
        profile.ownChannel = channelSelection_ + 1;
    } else {
        profile.createIbss = 0;
    }
    // Storing replaces the whole slot in one step, so the stored profile stays as it was when
    // the store fails: nothing is deleted first. The registry is written through the card,
    // which a refresh may hold: the store runs where it does not hold the window.
    const int32_t number = request_.slot + 1;
    storing_ = true;
    useLibraryValue(
        owner_, alive_, [profile, number]() mutable { return AddAccessPointList(&profile, number); },
        [this, profile, number, nickname, stored = std::move(stored)](int32_t result) {
            storing_ = false;
            if (result != 0) {
                messages_.show(text::kSaveFailed, text::kProgramTitle, Icon::kError);
                return stored(false);
            }
            owner_.profiles()[request_.slot] = profile;
            if (number == owner_.currentProfile()) owner_.setNetworkLabel(nickname);
            stored(true);
        });
}

}  // namespace wlumora
