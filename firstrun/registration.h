// The rules of Brissa's one dialog: it registers the access point the card should use
// (nickname, network name, key) in the first free stored-profile slot and selects it.
// No Qt here: the dialog (brissa_dialog.h) binds its controls to this core.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "ui/messages.h"
#include "ui/profile_fields.h"

namespace brissa {

// String numbers of Brissa's table.
namespace text {
constexpr int kMessageTitle = 1;
constexpr int kIllegalEncryption = 2;
constexpr int kDialogTitle = 3;
constexpr int kSkipQuestion = 4;
constexpr int kIntroduction = 5;
constexpr int kNicknameLabel = 6;
constexpr int kNetworkNameLabel = 7;
constexpr int kKeyLabel = 8;
constexpr int kOk = 9;
constexpr int kSkip = 10;
constexpr int kNicknameHelp = 11;
constexpr int kNetworkNameHelp = 12;
constexpr int kRegistered = 15;
constexpr int kRegistrationFailed = 16;
constexpr int kDefaultNickname = 17;
constexpr int kKeyHelp = 20;
constexpr int kNoCard = 21;
constexpr int kAlreadyRegistered = 22;
constexpr int kAllEntriesFilled = 23;
constexpr int kEntriesUnreadable = 26;
constexpr int kAboutItem = 101;
}  // namespace text

// Dialog 102's controls.
namespace control {
constexpr int kDialog = 102;
constexpr int kOk = 1;
constexpr int kSkip = 2;
constexpr int kNickname = 1000;
constexpr int kKey = 1002;
constexpr int kHelp = 1003;
constexpr int kNicknameLabel = 1004;
constexpr int kNetworkNameLabel = 1005;
constexpr int kKeyLabel = 1006;
constexpr int kIntroduction = 1007;
constexpr int kNetworkName = 1009;
constexpr int kVersion = 1012;
constexpr int kAboutCommand = 16;
constexpr int kAboutBox = 100;
}  // namespace control

constexpr size_t kNicknameLimit = 16;
constexpr size_t kKeyLimit = 12;
constexpr size_t kNetworkNameLimit = 32;
constexpr size_t kMaxScanNames = 32;
constexpr char kVersionText[] = "Version 1.0.0.03300";
constexpr char kAboutText[] = "Brissa Version 1.0.0.03300";

enum class Field { kNickname, kNetworkName, kKey };

// Empty; five printable characters; or "0", "x" or "X" and ten hexadecimal digits.
bool keyValid(const std::string& key);

class Registration {
public:
    explicit Registration(ulvo::ui::Messages& messages);

    enum class Start {
        kShow,        // the dialog runs
        kEndDialog,   // the dialog ends before it shows
        kEndProgram,  // the program ends at once
    };
    // The dialog's start: card check, target slot, scan, proposal, OK state.
    Start start();
    // How the card's reads, which can wait on its driver, are run: away from the window's
    // thread, returning once they have returned (false: the program ended meanwhile). Without
    // it they run on the caller's thread.
    using OffWindowThread = std::function<bool(std::function<void()>)>;
    void setOffWindowThread(OffWindowThread run) { offWindowThread_ = std::move(run); }

    const std::string& text(Field field) const { return fields_[index(field)].text; }
    bool okEnabled() const { return okEnabled_; }
    int targetSlot() const { return target_; }
    const std::vector<std::string>& scannedNames() const { return names_; }
    int helpText(Field field) const;

    // A change of a field's text (for the network name: what the user typed or pasted).
    // Nothing when it is accepted; otherwise the field's last accepted text, which the
    // field must show again.
    std::optional<std::string> edited(Field field, const std::string& text);
    // The network name's text changed otherwise (a pick from its list, the program).
    void networkNameShown(const std::string& text);

    // The network-name list: drops down (scans afresh, gives the names to list), the user
    // picks a name, the list closes without a pick.
    const std::vector<std::string>& droppingDown();
    void selectionChanged();
    void selectionCancelled();

    // OK: true when the dialog ends.
    bool ok();
    // SKIP and the close box: true when the dialog ends.
    bool skip();

private:
    static size_t index(Field field) { return static_cast<size_t>(field); }

    void message(int number);
    void scan();
    void updateOk();

    ulvo::ui::Messages& messages_;
    OffWindowThread offWindowThread_ = [](const std::function<void()>& work) {
        work();
        return true;
    };
    std::array<AccessPointProfile, KAVREL_PROFILE_COUNT> profiles_{};
    int target_ = 0;
    std::vector<std::string> names_;
    std::array<ulvo::ui::PrintableField, 3> fields_;
    bool okEnabled_ = false;
    bool droppedDown_ = false;
    bool selectionCancelled_ = false;
};

}  // namespace brissa
