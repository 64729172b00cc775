/*
 * Keeps the mode page's logic apart from its widgets. load fills the shared data and the controls
 * struct from the modem probe and the firmware check. The key field's rules recompute NEXT's state
 * and push it out through controlsChanged. next writes key and channel back into the data and
 * opens the following page. bindFields needs the key box already added at index 0, since every
 * rule is bound to that index.
 */
#include "wizard/basic/basic_mode_page.h"

#include <algorithm>

#include "wizard/core/helpers.h"
#include "wizard/core/texts.h"

namespace quenby {
namespace {

using ulvo::ui::Buttons;
using ulvo::ui::Icon;
using ulvo::wizard::OperationKind;

// The interface probed for a modem at load; it is also stored as ModemInterfaceIndex.
constexpr int kModemInterface = 3;

// Passes the key box's text to the callback after each change, so the page can recompute NEXT.
class KeyChangedRule : public ostrel::FieldRule {
public:
    explicit KeyChangedRule(std::function<void(const std::string&)> notify) : notify_(std::move(notify)) {}
    void changed(ostrel::FieldGroup& group, int index) override { notify_(group.box(index).text()); }

private:
    std::function<void(const std::string&)> notify_;
};

}  // namespace

// Blanks at the ends don't count: "  ab  " trims to 2 characters and disables NEXT, while an empty
// or all-blank key trims to 0 and enables it.
bool basicModeNextEnabled(const std::string& key) {
    const size_t k = ulvo::wizard::TrimBlanks(key).size();
    return k == 0 || k >= static_cast<size_t>(kTypedKeyLimit);
}

// Example: channel 7 gives position 2; channel 11 is not offered and falls to position 0, which is
// channel 1.
int basicChannelPosition(int channel) {
    const auto found = std::find(kBasicChannels.begin(), kBasicChannels.end(), channel);
    return found == kBasicChannels.end() ? 0 : static_cast<int>(found - kBasicChannels.begin());
}

// Any answer other than OK keeps the page open and the program running.
bool askExit(ostrel::WizardServices& services) {
    if (services.messages.show(ulvo::wizard::item::kCancelSetup, ulvo::wizard::item::kExitConfirmationTitle, Icon::kNone, Buttons::kOkCancel) !=
        ulvo::ui::Answer::kOk) {
        return false;
    }
    services.endProgram();
    return true;
}

BasicModePage::BasicModePage(ostrel::WizardServices& services)
    : services_(services), data_(services.data), key_(page_) {
    page_.beep = [this] { services_.messages.beep(); };
}

void BasicModePage::bindFields() {
    key_.bindNew<ostrel::KeyBoxRule>({0}, data_.WepKeyEdited);
    key_.bindNew<ostrel::TypedLengthRule>({0}, kTypedKeyLimit);
    // Each change of the box recomputes NEXT from its text and asks the view to redraw.
    key_.bindNew<KeyChangedRule>({0}, [this](const std::string& key) {
        controls_.nextEnabled = basicModeNextEnabled(key);
        controlsChanged();
    });
}

void BasicModePage::load() {
    auto& d = data_;
    d.ModemPresence = 1;
    // Coming back to the page clears leaving_, so a later close asks the exit question again.
    leaving_ = false;
    controls_.selectedChannel = basicChannelPosition(d.Channel);

    d.ModemInterfaceIndex = kModemInterface;
    std::string description;
    // Only a negative return counts as failure; then the description is stored empty, whatever the
    // probe left in it.
    const bool failed = services_.getInterfaceDescr(d.ApAddress, kModemInterface, description) < 0;
    d.ModemInterfaceDescription = failed ? std::string() : description;
    d.ModemPresence = static_cast<int16_t>(ostrel::modemPresence(failed, description));

    // The box is filled before NEXT is computed from it, so a loaded key of 3 characters starts
    // with NEXT disabled.
    ostrel::KeyBoxRule::show(key_.box(0), d.WepKeyEdited, d.WepKey);
    controls_.nextEnabled = basicModeNextEnabled(key_.box(0).text());

    const ostrel::FirmwareView view =
        ostrel::firmwareView(d.FirmwareVersion, d.CurrentOperation == OperationKind::BackToModePage);
    controls_.dslEnabled = view.dslEnabled;
    // The phone mode is offered only when the probe left ModemPresence at 1.
    controls_.phoneShown = d.ModemPresence == 1;
    // The controls are published before the notice, so the page behind the box already shows its
    // loaded state.
    controlsChanged();
    if (view.notice) {
        // This wizard names the version as the plain number: 376, not 3.76.
        namespace mt = ostrel::mode_text;
        const auto& strings = services_.messages.strings();
        services_.messages.show(mt::kFirmwareNotice, mt::kFirmwareTitle, Icon::kInformation, Buttons::kOk,
                                "\r\n\r\n" + strings.text(mt::kFirmwareTitle) + strings.text(mt::kSeparator) +
                                    std::to_string(d.FirmwareVersion));
    }
}

bool BasicModePage::next() {
    auto& d = data_;
    leaving_ = true;
    // ConnectionMode 0..4 maps to ConfigMode 1..5; for example DSL, mode 4, is ConfigMode 5.
    const auto chosen = static_cast<uint16_t>(d.ConnectionMode + 1);
    if (d.ApConfigMode != chosen) {
        services_.downloadApConfig(1);  // a failed switch goes on with the values held
        d.ApConfigMode = chosen;
    }
    // Read after the switch, so that the user's key and channel win over the reloaded ones.
    d.WepKey = ulvo::wizard::TrimBlanks(key_.box(0).text());
    // Clamping to 0..3 keeps the index inside the four channels; a position of -1 would give
    // channel 1.
    const int position = std::clamp(controls_.selectedChannel, 0, static_cast<int>(kBasicChannels.size()) - 1);
    d.Channel = static_cast<int16_t>(kBasicChannels[static_cast<size_t>(position)]);
    // When the key change is refused, the page stays open, while the key and channel already
    // written stay in the data.
    if (!services_.confirmKeyChange(d.WepKey)) {
        leaving_ = false;
        return false;
    }
    // Only mode 0 (phone line) and mode 4 (DSL) have account pages; modes 1 to 3 go straight to
    // confirmation.
    switch (d.ConnectionMode) {
    case 0: services_.show(ostrel::Page::kPhoneMode); break;
    case 4: services_.show(ostrel::Page::kDslMode); break;
    default: services_.show(ostrel::Page::kConfirm); break;
    }
    return true;
}

// Once NEXT has moved on, closing the page skips the exit question.
bool BasicModePage::closeRequested() { return leaving_ || askExit(services_); }

}  // namespace quenby
