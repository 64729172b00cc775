/*
 * Maps an operation and its error code to the texts, title and code display of an error box, using
 * an ordered table in which the first matching row wins. A pair with no matching row gets a
 * generic box that shows the code. ShowOperationError takes the operation and code from the shared
 * data, so callers set both before calling it. ConfirmKeyChange asks for confirmation of the
 * encryption key with one of three texts.
 */
#include "wizard/core/error_boxes.h"

#include "ui/code_page.h"
#include "wizard/core/helpers.h"
#include "wizard/core/texts.h"

namespace ulvo::wizard {
namespace {

using K = OperationKind;
// A real code equal to INT32_MIN would also match only these rows.
constexpr int32_t kAnyCode = INT32_MIN;  // a row that takes every code left

struct Row {
    OperationKind operation;
    // Either one exact code or kAnyCode.
    int32_t code;
    OperationErrorRow box;
};

// In the order the codes are tested.
constexpr Row kRows[] = {
    {K::ScanById, 3, {item::kDownloadFailed, item::kPasswordProbablyWrong, true, item::kScanMessageTitle}},
    {K::ScanById, 10, {item::kConfiguratorOlder, item::kCannotConfigure, false, item::kFirmwareVersionTitle}},
    {K::ScanById, kAnyCode, {item::kIdNotFound, item::kCheckId, true, item::kScanFailedTitle}},
    {K::Upload, 2, {item::kCardKeyFailed, item::kConfigureCardKey, false, item::kSettingCardTitle}},
    {K::Upload, kAnyCode, {item::kUploadFailed, item::kTryAgain, false, item::kConfigurationErrorTitle}},
    {K::LinkTest, kAnyCode, {item::kCheckCard, item::kCheckPower, false, item::kLinkTestResultTitle}},
    {K::PasswordMismatch, kAnyCode, {item::kPasswordFailure, 0, false, item::kPasswordErrorTitle}},
    {K::DnsRangeError, kAnyCode, {item::kDnsRange, 0, false, item::kDnsErrorTitle}},
    {K::PoolSizeError, kAnyCode, {item::kPoolRange, 0, false, item::kPoolErrorTitle}},
    {K::HangupRangeError, kAnyCode, {item::kHangupRange, 0, false, item::kHangupErrorTitle}},
    {K::LeaseTimeError, kAnyCode, {item::kLeaseRange, 0, false, item::kLeaseErrorTitle}},
    {K::ConfigSaveError, kAnyCode, {item::kFileSaveFailed, 0, false, item::kFileSavingErrorTitle}},
    {K::ConfigLoadError, kAnyCode, {item::kFileCannotBeLoaded, 0, false, item::kFileLoadingErrorTitle}},
    {K::AddressPlanError, kAnyCode, {item::kAddressPlanIllegal, 0, false, item::kAddressErrorTitle}},
    {K::ChangeAddress, 3, {item::kDownloadFailed, item::kPasswordProbablyWrong, false, item::kScanMessageTitle}},
    {K::ChangeAddress, 10, {item::kAddressIsPc, item::kAddressMustDiffer, false, item::kTemporaryAddressErrorTitle}},
    {K::ChangeAddress, 11, {item::kAddressOtherSubnet, item::kAddressSameSubnet, false, item::kTemporaryAddressErrorTitle}},
    {K::ChangeAddress, kAnyCode, {item::kChangeAddressFailed, item::kPasswordProbablyWrong, false, item::kTemporaryAddressErrorTitle}},
    {K::ScanByIp, 3, {item::kIpNotFound, 0, false, item::kIpScanErrorTitle}},
    {K::ScanByIp, 4, {item::kPasswordProbablyWrong, 0, false, item::kSetupPasswordErrorTitle}},
    // The scan by address refuses too new firmware as the scan by ID does, with its box.
    {K::ScanByIp, 10, {item::kConfiguratorOlder, item::kCannotConfigure, false, item::kFirmwareVersionTitle}},
};

}  // namespace

// For example, ChangeAddress with code 11 passes rows 3 and 10 and matches 11, while code 5 falls
// to its wildcard. ScanByIp with code 5 matches no row and gets the generic box.
OperationErrorRow operationErrorRow(OperationKind operation, int32_t errorCode, bool isCustomWizard) {
    for (const Row& row : kRows) {
        if (row.operation == operation && (row.code == kAnyCode || row.code == errorCode)) return row.box;
    }
    // The title depends only on which wizard is running.
    return {item::kOperationFailed, 0, true, isCustomWizard ? item::kCustomProgramTitle : item::kBasicProgramTitle};
}

// A second text of 0 adds no line. With withCode and code 7, the appendix ends "\r\nError Code :
// 7".
std::string operationErrorAppendix(const OperationErrorRow& row, const ui::StringTable& strings, int32_t errorCode) {
    std::string appendix;
    if (row.second != 0) appendix += "\r\n" + strings.text(row.second);
    if (row.withCode) appendix += "\r\nError Code : " + std::to_string(errorCode);
    return appendix;
}

void ShowOperationError(const AP_data& data, ui::Messages& messages) {
    const OperationErrorRow row = operationErrorRow(data.CurrentOperation, data.ErrorCode, data.IsCustomWizard);
    messages.show(row.text, row.title, ui::Icon::kError, ui::Buttons::kOk,
                  operationErrorAppendix(row, messages.strings(), data.ErrorCode));
}

bool ConfirmKeyChange(const std::string& key, const AP_data& data, ui::Messages& messages) {
    // The answer counts as yes only when OK is pressed.
    auto ask = [&](int text, const std::string& appended = {}) {
        return messages.show(text, item::kEncryptionKeyInformationTitle, ui::Icon::kInformation,
                             ui::Buttons::kOkCancel, appended) == ui::Answer::kOk;
    };
    // The cases are tried in order: no key, then a key left as downloaded, then an edited key.
    if (key.empty()) return ask(item::kNoEncryption);
    if (!data.WepKeyEdited) return ask(item::kKeyUnchanged);
    // The edited key is converted from the data's ANSI code page to UTF-8 and shown between the
    // two texts.
    return ask(item::kKeyChangedBefore, ui::ansiToUtf8(data.WepKey, AnsiCodePage(data)) + messages.strings().text(item::kKeyChangedAfter));
}

}  // namespace ulvo::wizard
