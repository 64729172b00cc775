/*
 * Runs the custom wizard's closing steps on the shared AP_data in services. The confirmation page
 * turns the connection mode into item numbers, checks the addresses, and runs the upload through
 * the wait dialog. The wait dialog's work is chosen by setting CurrentOperation before
 * runWaitDialog. After an upload, the finish page compares the downloaded network name and key
 * with the current ones and offers to set up the card. It then appends a report named after the
 * access point's ID and ends through the exit-pause operation.
 */
#include "wizard/custom/closing_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/whole_file.h"
#include "ui/code_page.h"
#include "wizard/core/helpers.h"
#include "wizard/core/startup.h"

namespace ostrel {
namespace {

using ulvo::ui::Answer;
using ulvo::ui::Buttons;
using ulvo::ui::Icon;
using ulvo::wizard::OperationKind;

constexpr int kCardTitle = 1034;
constexpr int kAskCard = 2060;
constexpr int kChangeLater = 2061;
constexpr int kNameChanged = 2057;   // 2058 the key, 2059 both
constexpr int kTellOffset = 5;       // 2052..2054: what to change with the panel
constexpr int kReportSuffix = 5005;
constexpr int kIdLabel = 1001;
constexpr int kNameLabel = 1032;
constexpr int kKeyLabel = 1014;
constexpr int kPasswordLabel = 1003;
constexpr mode_t kReportMode = 0666;  // less the umask

// Strips only trailing spaces, so "AB  " becomes "AB" and leading spaces stay.
std::string trailingTrimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A value that is empty or all spaces shows as empty. Anything else shows as eight stars, whatever
// its length.
std::string masked(const std::string& value) { return trailingTrimmed(value).empty() ? std::string() : "********"; }

bool japanese(const ulvo::wizard::AP_data& data) { return data.LanguageBase == ulvo::wizard::kJapaneseBase; }

}  // namespace

// ---- confirmation ----

int ConfirmPage::title() const {
    const int mode = services_.data.ConnectionMode;
    // Modes 0 to 4 map to items 7 to 11; mode 2, for example, gives 9.
    return mode >= 0 && mode <= 4 ? 7 + mode : 0;
}

int ConfirmPage::caution() const {
    const bool custom = services_.data.IsCustomWizard;
    switch (services_.data.ConnectionMode) {
    case 0: return 2007;
    case 1: return custom ? 2009 : 2008;
    case 2: return custom ? 2011 : 2010;
    case 3: return 2012;
    case 4: return 2013;
    default: return 0;
    }
}

bool ConfirmPage::upload() {
    auto& d = services_.data;
    // A refused address plan stops before the wait dialog runs, so nothing is sent.
    if (services_.storeApConfig() != 0) {
        services_.showOperationError(OperationKind::AddressPlanError);
        return false;
    }
    d.CurrentOperation = OperationKind::Upload;
    services_.runWaitDialog();
    // Once the program has ended during the dialog, no error is shown and the page stays put.
    if (services_.programEnded()) return false;
    if (!d.UploadSucceeded) {
        services_.showOperationError(OperationKind::Upload);
        return false;
    }
    services_.show(Page::kFinish);
    return true;
}

void ConfirmPage::back() {
    auto& d = services_.data;
    if (d.IsCustomWizard) {
        services_.show(Page::kApConfig);
        return;
    }
    switch (d.ConnectionMode) {
    case 0:
        d.PhonePageReview = false;
        services_.show(Page::kPhoneMode);
        break;
    case 4:
        d.DslPageReview = false;
        services_.show(Page::kDslMode);
        break;
    default:
        d.CurrentOperation = OperationKind::BackToModePage;
        services_.show(Page::kSelectMode);
        break;
    }
}

bool ConfirmPage::closeRequested() {
    return services_.endIfConfirmed();
}

// ---- finish ----

void FinishPage::cardFollowUp() {
    auto& d = services_.data;
    if (d.CurrentOperation != OperationKind::Upload) return;
    const bool keyChanged = d.DownloadedWepKey != d.WepKey;
    const bool nameChanged = d.DownloadedNetworkName != d.NetworkName;
    if (!keyChanged && !nameChanged) return;
    // Name only gives 2057, key only 2058, and both 2059. The "what to change" text is 5 lower, so
    // both gives 2054.
    const int m = kNameChanged + (keyChanged ? 1 : 0) + (keyChanged && nameChanged ? 1 : 0);
    const bool offer = services_.checkAdapter() == 1 &&
                       (d.OsIndex == ulvo::wizard::os_index::Windows98 || d.OsIndex == ulvo::wizard::os_index::WindowsMe ||
                        d.OsIndex == ulvo::wizard::os_index::Windows2000);
    const std::string& newLine = "\r\n";
    auto& messages = services_.messages;
    if (!offer) {
        messages.show(m, kCardTitle, Icon::kInformation, Buttons::kOk, newLine + messages.strings().text(kChangeLater));
        return;
    }
    if (messages.show(m, kCardTitle, Icon::kInformation, Buttons::kYesNo, newLine + messages.strings().text(kAskCard)) ==
        Answer::kYes) {
        const int32_t result = services_.setCardWepAndEssid(keyChanged ? 1 : 0, d.WepKey, d.NetworkName);
        // Only the low 16 bits are tested, so a result of 0x00010000 counts as success.
        if ((result & 0xFFFF) != 0) {
            d.ErrorCode = ulvo::wizard::error_code::ErrCardSetupFailed;
            services_.showOperationError(OperationKind::Upload);
        }
    } else {
        messages.show(m - kTellOffset, kCardTitle, Icon::kInformation);
    }
}

std::string uploadReport(const ulvo::wizard::AP_data& d, const ulvo::ui::StringTable& strings,
                         std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char when[64];
    if (japanese(d)) {
        std::strftime(when, sizeof when, "%Y/%m/%d %-H:%M:%S", &local);
    } else {
        // A 12-hour clock: hour 0 shows as 12 AM and hour 13 as 1 PM.
        const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        std::snprintf(when, sizeof when, "%d/%d/%d %d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900, hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    }
    // The labels (UTF-8) in the machine's code page, as every value beside them is.
    auto label = [&](int item) { return ulvo::ui::utf8ToAnsi(strings.text(item), ulvo::wizard::AnsiCodePage(d)) + ": "; };
    const std::string rule(52, '=');
    const std::string crlf = "\r\n";
    // Only the custom wizard adds the network-name line.
    const std::string name = d.IsCustomWizard ? label(kNameLabel) + trailingTrimmed(d.NetworkName) + crlf : "";
    return "Uploaded Configuration:  as of " + std::string(when) + crlf + rule + crlf + label(kIdLabel) +
           trailingTrimmed(d.ApId) + crlf + name + label(kKeyLabel) + masked(d.UploadedWepKey) + crlf +
           label(kPasswordLabel) + masked(d.UploadedSetupPassword) + crlf + rule + crlf + crlf;
}

std::filesystem::path uploadReportFile(const ulvo::wizard::AP_data& d, const ulvo::ui::StringTable& strings,
                                       const std::filesystem::path& folder) {
    // The ID may come from a file: only a station ID names the report, never a path.
    const std::string& id = d.ApId;
    // Exactly six hex digits, such as "0A1B2C", name the file. Anything else gives an empty path,
    // and finish() then writes no report.
    if (id.size() != 6 || !std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); })) return {};
    return folder / (id + strings.text(kReportSuffix));
}

bool appendUploadReport(const std::filesystem::path& file, const std::string& block) {
    // An ordinary file of the user's, as any text file made in the folder is.
    return ulvo::plat::appendToFile(file, block, kReportMode) == 0;
}

void FinishPage::finish(const std::filesystem::path& folder, std::chrono::system_clock::time_point now) {
    const std::filesystem::path file = uploadReportFile(services_.data, services_.messages.strings(), folder);
    // The result of the append is ignored, so the wizard closes whether or not the report was
    // written.
    if (!file.empty()) appendUploadReport(file, uploadReport(services_.data, services_.messages.strings(), now));
    close();
}

void FinishPage::close() {
    services_.data.CurrentOperation = OperationKind::ExitPause;
    services_.runWaitDialog();
    services_.endProgram();
}

VersionInfo openVersionBox(WizardServices& services) {
    auto& d = services.data;
    std::string mac;
    // A failed read clears the stored MAC, so the box shows an empty address instead of a value
    // from an earlier read.
    d.ApMacAddress = services.getMacAddress(d.ApAddress, mac) == 0 ? mac : std::string();
    return {d.FirmwareVersionText, d.ApMacAddress};
}

}  // namespace ostrel
