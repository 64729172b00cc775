/*
 * Keeps the ID page's state and rules apart from any widget. load prepares the shared AP_data and
 * the two box texts. Each box change recomputes whether SCAN is enabled, by the custom or the
 * basic rule. scan writes the boxes into AP_data and names the operation, and afterScan picks the
 * next page from the result. The leaving_ flag is set whenever the page moves on or ends the
 * program, and lets closeRequested tell such a close from the user's own.
 */
#include "wizard/core/id_page.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/settings.h"
#include "src/common/ap_oids.h"
#include "wizard/core/error_boxes.h"
#include "wizard/core/helpers.h"
#include "wizard/core/texts.h"

namespace ulvo::wizard {

std::string DefaultSetupPassword() {
    return plat::setting(apoid::kDefaultCommunityKey, apoid::kDefaultCommunityFallback);
}

// Upper-case letters fold to lower case first, so 'A' returns 'a' and the window inserts 'a' in
// its place. The point passes only when takesPoint is set, which IdPage does for the custom wizard
// alone.
int IdKeyFilter(int keyCode, bool takesPoint) {
    if (keyCode >= 'A' && keyCode <= 'Z') keyCode += 'a' - 'A';
    const bool accepted = (keyCode == '.' && takesPoint) || (keyCode >= '0' && keyCode <= '9') || (keyCode >= 'a' && keyCode <= 'f') ||
                          keyCode == kBackspace || keyCode == kControlQ;
    return accepted ? keyCode : 0;
}

// Every code from 1 to 126 except the blank passes, control codes such as backspace included.
int PasswordKeyFilter(int keyCode) { return keyCode <= 0 || keyCode > 126 || keyCode == ' ' ? 0 : keyCode; }

bool NamesAddress(const std::string& text) {
    // The search starts at index 1, so a point in first place does not name an address and ".1" is
    // refused. On an empty text the start lies past the end and nothing is found.
    const size_t dot = text.find('.', 1);
    return dot != std::string::npos;
}

bool ScanEnabled(const std::string& idText, const std::string& passwordText) {
    return (NamesAddress(idText) || idText.size() == 6) && !passwordText.empty();
}

bool BasicScanEnabled(const std::string& idText, const std::string& passwordText) {
    // Passing each character as unsigned char keeps bytes above 127 valid input to isxdigit, which
    // then rejects them.
    return idText.size() == kBasicIdMaxLength &&
           std::all_of(idText.begin(), idText.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }) &&
           !passwordText.empty();
}

IdPage::IdPage(AP_data& data, ApLibraries& libraries, ui::Messages& messages, const ui::StringTable& strings,
               StartFacts facts)
    : data_(data), libraries_(libraries), messages_(messages), strings_(strings), facts_(std::move(facts)) {}

const std::string& IdPage::text(int n) const { return wizardString(strings_, data_.LanguageBase + n); }

IdPage::Load IdPage::load() {
    // InitApData runs before any field of data_ is read.
    InitApData(data_, strings_, facts_);
    // The administrator check runs only from Windows 2000 on. leaving_ is set so that the close
    // that follows ends without the cancel question.
    if (data_.OsIndex >= os_index::Windows2000 && libraries_.CheckRegistryAccess() != 0) {
        messages_.show(item::kNotAdministrator, item::kExitConfirmationTitle, ui::Icon::kError);
        leaving_ = true;
        return Load::kEndProgram;
    }
    // The zeroed buffer, one longer than ApId, and strnlen keep the copy within capacity. A
    // nonzero result from GetCurSSID leaves ApId empty.
    char id[capacity::ApId + 1] = {};
    data_.ApId = libraries_.GetCurSSID(id) == 0 ? std::string(id, strnlen(id, capacity::ApId)) : std::string();
    data_.ApMacAddress.clear();
    leaving_ = false;
    data_.ConnectionMode = 0;
    // The card's ID is cut to the box's limit, six for the basic wizard. prefilled_ then makes the
    // window start in the password box.
    idText_ = TrimBlanks(data_.ApId).substr(0, static_cast<size_t>(idMaxLength()));
    prefilled_ = !idText_.empty();
    passwordText_ = DefaultSetupPassword().substr(0, kPasswordMaxLength);
    scanEnabled_ = scanRule();
    return Load::kShow;
}

std::string IdPage::caption() const {
    return data_.WizardTitle + text(item::kVersionSeparator) + kProgramVersion;
}

std::string IdPage::note() const {
    std::string password = text(item::kDefaultPasswordNote);
    // Only the first "%1" is replaced.
    if (const size_t at = password.find("%1"); at != std::string::npos) {
        password.replace(at, 2, DefaultSetupPassword());
    }
    const std::string note = text(item::kPowerOnNote) + "\r\n" + password;
    return data_.IsCustomWizard ? note + "\r\n" + text(item::kAddressInsteadNote) : note;
}

bool IdPage::scanRule() const {
    return data_.IsCustomWizard ? ScanEnabled(idText_, passwordText_) : BasicScanEnabled(idText_, passwordText_);
}

void IdPage::idChanged(const std::string& text) {
    idText_ = text;
    scanEnabled_ = scanRule();
}

void IdPage::passwordChanged(const std::string& text) {
    passwordText_ = text;
    scanEnabled_ = scanRule();
}

void IdPage::scan() {
    data_.CurrentSetupPassword = passwordText_.substr(0, capacity::CurrentSetupPassword);
    if (!data_.IsCustomWizard) {
        // A pasted ID may come in capitals; the access point names itself in lower case.
        std::string id = idText_.substr(0, capacity::ApId);
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        data_.ApId = id;
        data_.CurrentOperation = OperationKind::ScanById;
    } else if (NamesAddress(idText_)) {
        data_.ApAddress = idText_.substr(0, capacity::ApAddress);
        data_.CurrentOperation = OperationKind::ScanByIp;
    } else {
        data_.ApId = idText_.substr(0, capacity::ApId);
        data_.CurrentOperation = OperationKind::ScanById;
    }
}

IdPage::Next IdPage::afterScan() {
    if (data_.ScanSucceeded) {
        // Setting leaving_ lets the window's close after the page change pass closeRequested
        // without the question.
        leaving_ = true;
        return Next::kModePage;
    }
    // Only a scan by ID that fails with ErrNeedsNewAddress leads to the change-IP page. A scan by
    // IP with the same code, and every other failure, shows the error box and stays.
    if (data_.CurrentOperation == OperationKind::ScanById && data_.ErrorCode == error_code::ErrNeedsNewAddress) {
        leaving_ = true;
        return Next::kChangeIpPage;
    }
    ShowOperationError(data_, messages_);
    return Next::kStay;
}

IdPage::Close IdPage::closeRequested() {
    if (leaving_) return Close::kLeave;
    const ui::Answer answer = messages_.show(item::kCancelSetup, item::kExitConfirmationTitle, ui::Icon::kNone,
                                             ui::Buttons::kOkCancel);
    return answer == ui::Answer::kOk ? Close::kEndProgram : Close::kStay;
}

}  // namespace ulvo::wizard
