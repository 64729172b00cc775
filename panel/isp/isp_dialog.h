// The ISP dialog's rules: one ISP entry entered or edited, SAVE into the list file, CONNECT
// (the access point's modem dials with the entry's numbers and account, and the entry becomes
// the one in use). No Qt here: the dialog (isp_dialog_view.h) binds its controls to it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "panel/isp/isp_list_frame.h"

namespace wlumora::isp {

enum class IspField { kName, kUser, kPassword, kPhone1, kPhone2 };
constexpr int kFieldCount = 5;

// The controls of dialog 224.
namespace control {
constexpr int kDialog = 224;
constexpr int kSavePassword = 1025;
constexpr int kName = 1026;
constexpr int kUser = 1027;
constexpr int kPassword = 1028;
constexpr int kPhone1 = 1029;
constexpr int kPhone2 = 1030;
constexpr int kConnect = 1033;
constexpr int kSave = 1034;
constexpr int kCancel = 1035;
constexpr int kNameLabel = 1049;
constexpr int kUserLabel = 1050;
constexpr int kPasswordLabel = 1051;
constexpr int kSavePasswordLabel = 1052;
constexpr int kPhone1Label = 1053;
constexpr int kPhone2Label = 1054;
}  // namespace control

// The dialog's results.
constexpr int kResultEnded = 0;  // ended from outside: the modem went away
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

class IspDialog {
public:
    // position: the entry a new one takes (the list's Add, or the modem menu's item).
    IspDialog(CISPListFrm& list, bool isNew, int position, const IspTexts& texts);

    // The dialog's start: caption, fields, the password shown masked, SAVE and CONNECT.
    void initialize();

    bool isNew() const { return isNew_; }
    // The caption: the entry's name (ANSI; empty for a new entry) followed by a text.
    struct Caption {
        std::string name;
        int textNumber;
    };
    Caption caption() const;
    const std::string& text(IspField field) const { return fields_[index(field)]; }
    static size_t limit(IspField field);
    bool savePassword() const { return savePassword_; }
    void setSavePassword(bool ticked) { savePassword_ = ticked; }
    bool saveEnabled() const { return saveEnabled_ && !searching_; }
    bool connectEnabled() const { return connectEnabled_ && !searching_; }
    bool passwordChanged() const { return passwordChanged_; }

    // A field's text changed. Nothing when the text is accepted; otherwise the text to put
    // back (the caret goes one character before where the change left it, and it beeps).
    std::optional<std::string> edited(IspField field, const std::string& text);
    void focused(IspField field);

    enum class Outcome {
        kStayOpen,
        kClose,      // with kResultOk
        kSearching,  // CONNECT waits for the access point search: ask again in 100 ms
    };
    Outcome save();
    // CONNECT, and each later step while it waits for the search.
    Outcome connect();
    static constexpr int kSearchPollMs = 100;

    // The entry this dialog writes.
    int position() const;
    ulvo::ui::Messages& messages() { return list_.messages(); }

private:
    static size_t index(IspField field) { return static_cast<size_t>(field); }
    void refreshButtons();
    std::string typedOrStoredPassword() const;

    CISPListFrm& list_;
    PanelState& panel_;
    const bool isNew_;
    const int entryIndex_;
    std::array<std::string, kFieldCount> fields_;
    std::string storedPassword_;
    // The entry's password field as the file held it when it did not open for this user:
    // SAVE writes it back as it was read while the password box stands untouched.
    std::string keptPasswordField_;
    std::string lastGoodText_;
    bool passwordChanged_ = true;
    bool savePassword_ = false;
    bool saveEnabled_ = false;
    bool connectEnabled_ = false;
    bool searching_ = false;
};

}  // namespace wlumora::isp
