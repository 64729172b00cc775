/*
 * Runs the connection-mode page over the wizard's shared data. The constructor routes the page's
 * beep and information box to the wizard's messages, and bindFields adds the ModeFields behaviours
 * plus a notifier that recomputes NEXT from the box texts. load copies the data into the controls
 * and boxes, probes the modem and applies the firmware rules. next checks the name and key, writes
 * the trimmed texts back and shows the next page. leaving_ lets closeRequested skip the exit
 * question only while next is moving on.
 */
#include "wizard/custom/mode_page.h"

#include "wizard/core/helpers.h"
#include "wizard/custom/config_file.h"
#include "wizard/custom/parameter_layout.h"

namespace ostrel {
namespace {

using ulvo::wizard::OperationKind;
using ulvo::ui::Buttons;
using ulvo::ui::Icon;

// The access point interface the modem probe reads; load also stores it as ModemInterfaceIndex.
constexpr int kModemInterface = 3;

// Tells the page when a box that NEXT depends on changed.
class ChangeNotifyRule : public FieldRule {
public:
    explicit ChangeNotifyRule(std::function<void()> notify) : notify_(std::move(notify)) {}
    // Also runs when the program sets a text, so every setText in load already refreshes NEXT.
    void changed(FieldGroup&, int) override { notify_(); }

private:
    std::function<void()> notify_;
};

}  // namespace

ModePage::ModePage(WizardServices& services)
    : services_(services), data_(services.data), fields_(page_, services.data.WepKeyEdited) {
    page_.beep = [this] { services_.messages.beep(); };
    // showInputError and setForwardEnabled keep their empty defaults; no behaviour of this page
    // calls them.
    page_.inform = [this](int text, int title) { services_.messages.show(text, title, Icon::kInformation); };
}

void ModePage::bindFields() {
    fields_.bind();
    // One notifier is shared by the key, password and name boxes and is bound after their own
    // behaviours, so it runs last in each box.
    auto notify = std::make_shared<ChangeNotifyRule>([this] {
        refreshNext();
        controlsChanged();
    });
    fields_.key.bind(0, notify);
    fields_.password.bind(0, notify);
    fields_.networkName.bind(0, notify);
}

// Reads the boxes, not the data: key "abcde", name "net" and password "x" enable NEXT, while a
// downloaded 14-character key keeps it disabled.
void ModePage::refreshNext() {
    controls_.nextEnabled = modeNextEnabled(fields_.key.box(0).text(), fields_.networkName.box(0).text(),
                                            fields_.password.box(0).text());
}

void ModePage::load() {
    auto& d = data_;
    d.ModemPresence = 1;
    leaving_ = false;
    const ChannelChoice choice = channelChoice(d.ChannelList.data(), static_cast<int>(d.ChannelList.size()), d.Channel);
    controls_.channels = choice.channels;
    controls_.selectedChannel = choice.selected;

    d.ModemInterfaceIndex = kModemInterface;
    std::string description;
    // A negative result is a failed read; the description is then stored empty and the probe gives
    // 2.
    const bool failed = services_.getInterfaceDescr(d.ApAddress, kModemInterface, description) < 0;
    d.ModemInterfaceDescription = failed ? std::string() : description;
    d.ModemPresence = static_cast<int16_t>(modemPresence(failed, description));

    controls_.chosenMode = d.ConnectionMode;
    KeyBoxRule::show(fields_.key.box(0), d.WepKeyEdited, d.WepKey);
    controls_.closedSystem = d.ClosedSystem;
    fields_.system.box(0).setText(d.SystemAdministrator);
    fields_.system.box(1).setText(d.SystemLocation);
    fields_.password.box(0).setText(d.SetupPassword);
    fields_.networkName.box(0).setText(d.NetworkName);

    // Coming back from a later page (BackToModePage) suppresses the old-firmware notice; the lock
    // is applied to the boxes as well as to the controls.
    const FirmwareView view = firmwareView(d.FirmwareVersion, d.CurrentOperation == OperationKind::BackToModePage);
    controls_.dslEnabled = view.dslEnabled;
    controls_.nameAndPasswordLocked = view.nameAndPasswordLocked;
    fields_.password.box(0).setLocked(view.nameAndPasswordLocked);
    fields_.networkName.box(0).setLocked(view.nameAndPasswordLocked);
    controls_.phoneShown = d.ModemPresence == 1;
    refreshNext();
    controlsChanged();
    if (view.notice) {
        const auto& strings = services_.messages.strings();
        // The extra text adds the title, the separator and the version, so firmware 376 ends with
        // "3.76".
        services_.messages.show(mode_text::kFirmwareNotice, mode_text::kFirmwareTitle, Icon::kInformation, Buttons::kOk,
                                "\r\n\r\n" + strings.text(mode_text::kFirmwareTitle) +
                                    strings.text(mode_text::kSeparator) + view.versionText);
    }
}

bool ModePage::next() {
    auto& d = data_;
    // The network name may have reached its box from a file or the access point, never
    // having been left by the user.
    TextBox& name = fields_.networkName.box(0);
    if (const int refusal = NetworkNameRule::refusal(name.text())) {
        services_.messages.show(refusal, mode_text::kNameTitle, Icon::kInformation);
        name.focus();
        return false;
    }
    // Raised before the download and dropped on each later refusal, so only a real move on skips
    // the exit question.
    leaving_ = true;
    d.ConnectionMode = static_cast<int16_t>(controls_.chosenMode);
    // ApConfigMode counts from 1 and chosenMode from 0: mode 2 with ApConfigMode 3 downloads
    // nothing.
    if (d.ApConfigMode != controls_.chosenMode + 1) services_.downloadApConfig(1);

    TextBox& key = fields_.key.box(0);
    if (!ulvo::wizard::CheckHexKey(key.text())) {
        services_.messages.show(mode_text::kKeyForm, mode_text::kKeyTitle, Icon::kInformation);
        leaving_ = false;
        key.focus();
        return false;
    }
    // The selection is range-checked because an empty channel list still leaves selectedChannel at
    // 0.
    if (controls_.selectedChannel >= 0 && controls_.selectedChannel < static_cast<int>(controls_.channels.size())) {
        d.Channel = static_cast<int16_t>(controls_.channels[static_cast<size_t>(controls_.selectedChannel)]);
    }
    using ulvo::wizard::TrimBlanks;
    d.WepKey = TrimBlanks(key.text());
    d.SystemAdministrator = TrimBlanks(fields_.system.box(0).text());
    d.SystemLocation = TrimBlanks(fields_.system.box(1).text());
    d.SetupPassword = TrimBlanks(fields_.password.box(0).text());
    d.NetworkName = TrimBlanks(name.text());
    d.ClosedSystem = controls_.closedSystem;
    // The values above are already written, so a refused key change keeps them but stays on the
    // page.
    if (!services_.confirmKeyChange(d.WepKey)) {
        leaving_ = false;
        return false;
    }
    services_.show(Page::kApConfig);
    return true;
}

void ModePage::loadFile() {
    const std::string file = services_.chooseLoadFile();
    if (file.empty()) return;
    data_.CurrentOperation = OperationKind::ConfigLoadError;
    if (!LoadConfigFile(data_, file)) {
        services_.showOperationError(OperationKind::ConfigLoadError);
        return;
    }
    // After a load, CurrentOperation is ConfigLoadError rather than BackToModePage, so load shows
    // the firmware notice again for old firmware.
    data_.LoadedConnectionMode = data_.ConnectionMode;
    load();
}

bool ModePage::closeRequested() {
    // While next is moving on, the close goes through without the question.
    if (leaving_) return true;
    return services_.endIfConfirmed();
}

}  // namespace ostrel
