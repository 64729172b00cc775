// The custom wizard's last pages: the confirmation page `OtherConfirm` with its upload, the
// finish page `FinishDialog` with the card follow-up and the upload report, and the version
// box `OstrelAbout`.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "wizard/custom/wizard_services.h"

namespace ostrel {

class ConfirmPage {
public:
    explicit ConfirmPage(WizardServices& services) : services_(services) {}
    // The mode's title and caution text, by item number; 0 when the mode has none.
    int title() const;
    int caution() const;
    // UPLOAD: true when the upload succeeded and the finish page follows. Values the
    // configuration library refuses are not sent: the address error shows instead.
    bool upload();
    // BACK: the custom wizard's parameter pages; in the basic wizard the account page of
    // the mode in its entry state, or the mode page for the modes without an account.
    void back();
    // The user closes the window: true when the program ends.
    bool closeRequested();

private:
    WizardServices& services_;
};

class FinishPage {
public:
    explicit FinishPage(WizardServices& services) : services_(services) {}
    // First thing at load, after an upload: offers to give the card the network name and
    // key that changed, or says what to change.
    void cardFollowUp();
    // FINISH: appends the upload report to the file named after the access point in
    // folder (the user's documents folder, else the current one), then ends through the
    // exit pause. A report that cannot be written is left out.
    void finish(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);
    // Closing the window ends through the exit pause without a report.
    void close();

private:
    WizardServices& services_;
};

// The upload report's block (the basic wizard's has no network-name line), and the file it goes to: the access point's six-digit ID and
// "conf" (an ID of any other form names no file).
std::string uploadReport(const ulvo::wizard::AP_data& data, const ulvo::ui::StringTable& strings,
                         std::chrono::system_clock::time_point now);
std::filesystem::path uploadReportFile(const ulvo::wizard::AP_data& data, const ulvo::ui::StringTable& strings,
                                       const std::filesystem::path& folder);
// Adds the block at the end of the report, making it when missing. A FIFO, a device, a folder
// or a link in its place is refused without waiting, and a disk that fills leaves the report
// as it was; false then, and the wizard ends all the same without a word.
bool appendUploadReport(const std::filesystem::path& file, const std::string& block);

// The version box reads the MAC address anew each time it opens.
struct VersionInfo {
    std::string firmware;
    std::string mac;
};
VersionInfo openVersionBox(WizardServices& services);

}  // namespace ostrel
