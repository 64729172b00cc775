// The profile dialog's rules: what its fields accept, when CONNECT and SAVE are offered,
// and what SAVE stores. No Qt here: profile_dialog.h binds the controls to it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/window/profile_owner.h"
#include "ui/messages.h"
#include "ui/profile_fields.h"

namespace wlumora {

// Dialog 172's controls.
namespace profilectl {
constexpr int kDialog = 172;
constexpr int kNickname = 1000;
constexpr int kNetworkName = 1019;
constexpr int kNetworkNameEdit = 1001;
constexpr int kKey = 1002;
constexpr int kPeerToPeer = 1003;
constexpr int kChannel = 1004;
constexpr int kConnect = 1;
constexpr int kSave = 1018;
constexpr int kCancel = 2;
constexpr int kNicknameLabel = 1055;
constexpr int kNetworkNameLabel = 1056;
constexpr int kKeyLabel = 1057;
constexpr int kPeerToPeerLabel = 1058;
constexpr int kChannelLabel = 1059;
constexpr int kWaitDialog = 214;
constexpr int kWaitText = 1010;
}  // namespace profilectl

constexpr size_t kNicknameLimit = 16;
constexpr size_t kNetworkNameLimit = 32;
constexpr size_t kKeyLimit = 12;
constexpr int kChannels = 11;
constexpr int kNewProfileChannel = 3;

// What the opener gives the dialog.
struct ProfileRequest {
    bool isNew = true;
    int slot = 0;  // 0..7
    int channel = kNewProfileChannel;
    std::string nickname;
    std::string networkName;
    std::string keyText;
    bool peerToPeer = false;
};
// The request for slot of the owner's profiles: a new one when the slot has no nickname.
ProfileRequest requestForSlot(const ProfileList& profiles, int slot);

enum class ProfileField { kNickname, kNetworkName, kKey };

class ProfileEditor {
public:
    ProfileEditor(ProfileOwner& owner, ulvo::ui::Messages& messages, const ProfileRequest& request);

    // The dialog's start: the texts the fields show, the channel list, the buttons.
    void start();

    const ProfileRequest& request() const { return request_; }
    const std::string& text(ProfileField field) const;
    bool keyEdited() const { return keyEdited_; }
    bool peerToPeer() const { return peerToPeer_; }
    int channelSelection() const { return channelSelection_; }  // item 0..10, -1 none
    bool channelEnabled() const { return peerToPeer_; }
    bool connectEnabled() const { return connectEnabled_; }
    bool saveEnabled() const { return saveEnabled_; }

    // A change of a field that the user made: nothing when accepted, else the text the field
    // must show again (the refused change also beeps).
    std::optional<std::string> edited(ProfileField field, const std::string& text);
    // The network name changed otherwise (a pick from the list).
    void networkNameShown(const std::string& text);
    // A field got the focus.
    void focused(ProfileField field);

    // The network-name list: drops down (a fresh scan, whose names come to scanned once the
    // card has them), an item is picked, it closes without a pick.
    void droppingDown(std::function<void(const std::vector<std::string>&)> scanned);
    bool scanning() const { return scanning_; }
    void selectionChanged();
    void selectionCancelled();

    void peerToPeerClicked(bool ticked);
    void channelChosen(int item);

    // SAVE, and the first step of CONNECT: stores the profile. stored(true) follows once the
    // library has stored it (the dialog closes, or the switch may begin), stored(false) when
    // it was refused or could not be stored.
    void store(std::function<void(bool)> stored);
    bool storing() const { return storing_; }

private:
    void enableButtons();
    ulvo::ui::PrintableField& state(ProfileField field) { return fields_[static_cast<size_t>(field)]; }

    ProfileOwner& owner_;
    ulvo::ui::Messages& messages_;
    ProfileRequest request_;
    ulvo::ui::PrintableField fields_[3];
    bool keyEdited_ = false;
    bool initialising_ = false;
    bool peerToPeer_ = false;
    int channelSelection_ = -1;
    bool listDropped_ = false;
    bool suppressSelection_ = false;
    bool connectEnabled_ = false;
    bool saveEnabled_ = false;
    std::vector<std::string> names_;
    bool scanning_ = false;
    bool storing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the library's answers
};

}  // namespace wlumora
