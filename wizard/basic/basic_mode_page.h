// The basic wizard's connection-mode page: the five modes with the channel and the key, the
// network name and setup password shown but fixed, the modem probe and the firmware notice
// at load, and NEXT to the account page of the mode or to the confirmation page. The mode
// is the wizard's as soon as it is clicked; key and channel are taken at NEXT.
#pragma once

#include <string>
#include <vector>

#include "wizard/custom/field_rules.h"
#include "wizard/custom/mode_rules.h"
#include "wizard/custom/wizard_services.h"

namespace quenby {

// The key box holds what a download brings but takes only 5 typed characters.
constexpr int kKeyBoxLimit = ostrel::mode_box::kKeyBoxLimit;
constexpr int kTypedKeyLimit = 5;

// The channels this wizard offers, whatever the access point reports.
inline const std::vector<int> kBasicChannels = {1, 4, 7, 10};

// NEXT is enabled for no key or a key of at least 5 characters, blanks at the ends aside.
bool basicModeNextEnabled(const std::string& key);

// The position of the first offered channel equal to channel, else 0 (channel 1).
int basicChannelPosition(int channel);

// The exit question of the basic pages: true when the page may close (OK ends the program).
bool askExit(ostrel::WizardServices& services);

struct BasicModeControls {
    int selectedChannel = 0;  // position in kBasicChannels
    bool phoneShown = true;
    bool dslEnabled = true;
    bool nextEnabled = true;
};

class BasicModePage {
public:
    explicit BasicModePage(ostrel::WizardServices& services);
    BasicModePage(const BasicModePage&) = delete;
    BasicModePage& operator=(const BasicModePage&) = delete;

    // The key box, added by the view (or a test) at index 0 with the limit kKeyBoxLimit.
    ostrel::FieldGroup& keyField() { return key_; }
    void bindFields();

    void load();
    const BasicModeControls& controls() const { return controls_; }
    std::function<void()> controlsChanged = [] {};

    void optionClicked(int mode) { data_.ConnectionMode = static_cast<int16_t>(mode); }
    void channelSelected(int position) { controls_.selectedChannel = position; }

    // NEXT: true when the page moved on.
    bool next();
    bool closeRequested();
    bool leaving() const { return leaving_; }

private:
    ostrel::WizardServices& services_;
    ulvo::wizard::AP_data& data_;
    ostrel::FieldPage page_;
    ostrel::FieldGroup key_;
    BasicModeControls controls_;
    bool leaving_ = false;
};

}  // namespace quenby
