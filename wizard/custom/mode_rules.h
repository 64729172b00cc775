// The rules of the connection-mode pages (the custom wizard's `SelectMode`; the basic
// wizard's mode page shares the key box, the modem probe and the exit question): the key
// box that guards a downloaded key, the character filters of the common boxes, the network
// name check, when NEXT is enabled, and what the page's load shows for the firmware.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wizard/custom/field_rules.h"

namespace ostrel {

// The boxes of `SelectMode`, each a group of its own but `Text2` (administrator, location).
namespace mode_box {
constexpr int kKeyLimit = 12;           // Text1, as typed
// What the key box holds of a download: the 14 characters of the access point's key slot
// (or "-----" for a key it would not give away). A longer key than the user may type
// stays whole, so NEXT stays disabled for it rather than taking a key cut to 12.
constexpr int kKeyBoxLimit = 14;
constexpr int kAdministratorLimit = 63;  // Text2(0)
constexpr int kLocationLimit = 127;      // Text2(1)
constexpr int kPasswordLimit = 31;       // Text3
constexpr int kNetworkNameLimit = 32;    // Text4
}  // namespace mode_box

// The encryption key box. A key that came with a download is shown masked and locked;
// Delete, Backspace or typing over the whole key empties the box and the key is typed
// anew in clear. A key the user types takes the characters 1..126 but blank, "*" and "-".
// `edited` is the wizard's flag of a key typed by the user or read from a file.
class KeyBoxRule : public FieldRule {
public:
    explicit KeyBoxRule(bool& edited) : edited_(edited) {}
    void keyDown(FieldGroup& group, int index, int& code) override;
    void keyPress(FieldGroup& group, int index, int& code) override;

    // How the box shows a key: masked and locked until edited.
    static void show(TextBox& box, bool edited, const std::string& key);

private:
    void startNewKey(TextBox& box);

    bool& edited_;
};

// Codes 1..126 pass, the blank only where allowed; anything else beeps.
class AsciiFilterRule : public FieldRule {
public:
    explicit AsciiFilterRule(bool blankAllowed) : blankAllowed_(blankAllowed) {}
    void keyPress(FieldGroup& group, int index, int& code) override;

private:
    bool blankAllowed_;
};

// Got focus of any box of the group selects the whole text of every box of it that is
// not empty (the administrator and location boxes go together).
class SelectGroupOnFocusRule : public FieldRule {
public:
    explicit SelectGroupOnFocusRule(std::vector<int> indexes) : indexes_(std::move(indexes)) {}
    void gotFocus(FieldGroup& group, int index) override;

private:
    std::vector<int> indexes_;
};

// Leaving the network name box: a name that is empty, too long or "any" in any case is
// refused with its box, and the focus comes back.
class NetworkNameRule : public FieldRule {
public:
    void lostFocus(FieldGroup& group, int index) override;
    // The refusal's string number, 0 when the name passes.
    static int refusal(const std::string& name);
};

// The boxes of the mode page with their behaviours: the key (`Text1`), administrator and
// location (`Text2`), setup password (`Text3`) and network name (`Text4`).
struct ModeFields {
    ModeFields(FieldPage& page, bool& keyEdited);
    ModeFields(const ModeFields&) = delete;
    ModeFields& operator=(const ModeFields&) = delete;
    void bind();  // once the boxes are added, each at index 0 (`Text2`: 0 and 1)

    FieldPage& page;
    bool& keyEdited;
    FieldGroup key;
    FieldGroup system;
    FieldGroup password;
    FieldGroup networkName;
};

namespace mode_text {
constexpr int kNameTitle = 16;
constexpr int kNameLength = 4039;
constexpr int kNameAny = 4041;
constexpr int kKeyTitle = 17;
constexpr int kKeyForm = 4040;
constexpr int kFirmwareTitle = 19;
constexpr int kFirmwareNotice = 2063;
constexpr int kSeparator = 40;
}  // namespace mode_text

// NEXT is enabled for a key of 0, 5 or 12 characters, a network name of 1 to 32 and a
// setup password that is not empty.
bool modeNextEnabled(const std::string& key, const std::string& networkName, const std::string& password);

// The modem probe: 1 when the access point's interface 3 is the V.90 modem (the phone
// mode is offered), 2 when it is something else or could not be read.
constexpr char kModemDescriptionPrefix[] = "V.90 Modem: MERLO HAVEN";
int modemPresence(bool readFailed, const std::string& description);

// The channel list as the page offers it: the access point's channels up to the first 0
// (15 at most), and the entry that shows the current channel (the last one equal to it,
// else the first).
struct ChannelChoice {
    std::vector<int> channels;
    int selected = 0;
};
ChannelChoice channelChoice(const int16_t* list, int count, int channel);

// What the load of the mode page shows for the access point's firmware.
struct FirmwareView {
    bool dslEnabled;            // the DSL option and its note
    bool nameAndPasswordLocked;  // locked and shaded
    bool notice;                 // the old-firmware notice
    std::string versionText;     // the version the notice names: 376 gives "3.76"
};
FirmwareView firmwareView(int firmwareVersion, bool backFromLaterPage);

}  // namespace ostrel
