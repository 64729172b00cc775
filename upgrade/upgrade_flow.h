// The upgrade from UPGRADE to its end: the ID check, discovery, the reset mode or the ping
// and password test, the version questions, the reads, the configuration's checks and
// merge, the upgrade start and the firmware write. No Qt here: the dialog runs it on a
// worker thread through a FlowHost that shows its boxes and progress on the window's
// thread; tests run it directly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/messages.h"

namespace fennick {

// String numbers of the program's table.
namespace text {
constexpr int kDialogTitle = 1;
constexpr int kIdLabel = 2;
constexpr int kPasswordLabel = 3;
constexpr int kIntroduction = 4;
constexpr int kUpgrade = 5;
constexpr int kCancel = 6;
constexpr int kCancelQuestion = 7;
constexpr int kOk = 8;
constexpr int kAddressLabel = 9;
constexpr int kAddressIntroduction = 10;
constexpr int kConnectionLost = 12;
constexpr int kCommunicationFailed = 13;
constexpr int kUpgradeFailed = 14;
constexpr int kSettingsInvalid = 15;
constexpr int kIdInvalid = 16;
constexpr int kNothingFound = 17;
constexpr int kSeveralInResetMode = 18;
constexpr int kResetModeFound = 19;
constexpr int kIdNotFound = 20;
constexpr int kCannotFind = 21;
constexpr int kPasswordWrong = 22;
constexpr int kProgress = 102;  // the progress bar, as a screen reader names it
constexpr int kFound = 23;
constexpr int kUtilityCorrupted = 24;
constexpr int kUtilityTooOld = 25;
constexpr int kFirmwareCorrupted = 26;
constexpr int kSameVersion = 27;
constexpr int kAccessPointNewer = 28;
constexpr int kImageNewer = 29;
constexpr int kConfirm = 30;
constexpr int kDone = 31;
constexpr int kMessageTitle = 33;
constexpr int kHelp = 34;
constexpr int kAboutItem = 101;
}  // namespace text

// The progress bar's range.
inline constexpr int kProgressEnd = 1100;
inline constexpr size_t kIdLength = 6;
inline constexpr size_t kPasswordLimit = 31;

// Six characters of "0" to "9" and "a" to "f".
bool idValid(const std::string& id);
// UPGRADE is enabled exactly when the ID has 6 characters and the password is not empty.
bool upgradeEnabled(const std::string& id, const std::string& password);
// The tentative address's OK: a text longer than 6 characters that is an address an access
// point can take.
bool tentativeOkEnabled(const std::string& text);

// The community of every exchange without a setup password (a setting; "ravelk").
std::string defaultCommunity();

// What the flow needs of the window: boxes by string number, the tentative address and the
// progress bar. Called on the flow's thread.
class FlowHost {
public:
    virtual ~FlowHost() = default;
    virtual ulvo::ui::Answer message(int textNumber, ulvo::ui::Icon icon, ulvo::ui::Buttons buttons,
                                     ulvo::ui::DefaultButton defaultButton,
                                     const std::vector<std::string>& fills) = 0;
    // The typed address, or nothing when the user cancelled.
    virtual std::optional<std::string> tentativeAddress() = 0;
    virtual void progress(int position) = 0;
};

// A host over Messages for a flow that runs on the window's own thread (and for tests).
class MessagesHost : public FlowHost {
public:
    explicit MessagesHost(ulvo::ui::Messages& messages) : messages_(messages) {}
    ulvo::ui::Answer message(int textNumber, ulvo::ui::Icon icon, ulvo::ui::Buttons buttons,
                             ulvo::ui::DefaultButton defaultButton, const std::vector<std::string>& fills) override {
        return messages_.showFilled(textNumber, text::kMessageTitle, icon, buttons, fills, defaultButton);
    }
    std::optional<std::string> tentativeAddress() override { return address ? address() : std::nullopt; }
    void progress(int position) override {
        if (onProgress) onProgress(position);
    }

    std::function<std::optional<std::string>()> address;
    std::function<void(int)> onProgress;

private:
    ulvo::ui::Messages& messages_;
};

// How a run ended: back to the dialog, or the end of the process with its exit code.
struct FlowEnd {
    bool back = true;
    int exitCode = 0;
};

// One run of the upgrade. Each run starts afresh: its own answer list, reset-mode state,
// session and working copy of the firmware.
FlowEnd runUpgrade(FlowHost& host, const std::string& id, const std::string& password);

}  // namespace fennick
