/*
 * Runs the long library operation that data_.CurrentOperation names, in two stages. load starts it
 * and chooses the wait texts and picture. tick is then called again and again: while the operation
 * runs each tick advances the busy picture, and when it ends tick stores the results in data_ and
 * marks it finished. Those results are the success flag, ErrorCode, and the addresses and texts
 * read back. load must come first, since it resets the tick count and the finished flag and sets
 * the success flag that each step checks before working.
 */
#include "wizard/core/wait_operation.h"

#include <cstring>
#include <vector>

#include "wizard/core/config_store.h"
#include "wizard/core/helpers.h"
#include "wizard/core/texts.h"

namespace ulvo::wizard {
namespace {

using K = OperationKind;

// A text as a library call takes it: without trailing blanks, NUL-terminated, in a
// buffer of the text's capacity that the call may write.
class Buffer {
public:
    Buffer(const std::string& text, size_t capacity) : bytes_(capacity + 1, '\0') {
        const std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
        std::memcpy(bytes_.data(), trimmed.data(), std::min(trimmed.size(), capacity));
    }
    explicit Buffer(size_t capacity) : bytes_(capacity + 1, '\0') {}
    char* data() { return bytes_.data(); }
    // What the library left, up to its first NUL.
    std::string text() const { return std::string(bytes_.data(), strnlen(bytes_.data(), bytes_.size() - 1)); }

private:
    std::vector<char> bytes_;
};

}  // namespace

void WaitOperation::load() {
    TickCount = 0;
    finished_ = false;
    switch (data_.CurrentOperation) {
    case K::ScanById:
        // The flag is set before the start call, so a negative start status alone marks failure
        // and the first tick then finishes at once.
        data_.ScanSucceeded = true;
        label_ = item::kScanning;
        caption_ = item::kScanningCaption;
        LastStatus = libraries_.PingAccessPointThread(&data_.ErrorCode);
        if (LastStatus < 0) data_.ScanSucceeded = false;
        break;
    case K::Upload: {
        data_.UploadSucceeded = true;
        label_ = item::kUploading;
        caption_ = item::kUploadingCaption;
        Buffer address(data_.ApAddress, capacity::ApAddress);
        Buffer password(data_.CurrentSetupPassword, capacity::CurrentSetupPassword);
        LastStatus = libraries_.SaveAccessPointConfigComm(address.data(), password.data());
        if (LastStatus < 0) data_.UploadSucceeded = false;
        break;
    }
    case K::LinkTest:
        data_.LinkTestSucceeded = true;
        label_ = item::kTestingLink;
        caption_ = item::kLinkTest;
        LastStatus = libraries_.LinkTestAccessPointThread(&data_.ErrorCode);
        if (LastStatus < 0) data_.LinkTestSucceeded = false;
        break;
    case K::ExitPause:
        label_ = item::kTerminating;
        caption_ = item::kExitCaption;
        picture_ = kClosingPicture;
        // The exit pause does no library work; it only counts ticks up to TickLimit.
        TickLimit = kExitPauseTicks;
        break;
    case K::ChangeAddress:
        data_.ChangeAddressSucceeded = true;
        label_ = item::kChangingAddress;
        caption_ = item::kChangeIpPageTitle;
        // The address change and the scan by address start nothing here; their whole exchange runs
        // in the first tick.
        break;
    case K::ScanByIp:
        data_.ScanSucceeded = true;
        label_ = item::kScanning;
        caption_ = item::kScanningCaption;
        break;
    default:
        // The input errors and the mode page's marker never run here.
        finish();
        break;
    }
}

bool WaitOperation::tick() {
    // A call made while a tick is still in progress returns the current state without running the
    // step again.
    if (finished_ || ticking_) return finished_;
    ticking_ = true;
    switch (data_.CurrentOperation) {
    case K::ScanById: scanById(); break;
    case K::Upload: upload(); break;
    case K::LinkTest: linkTest(); break;
    case K::ExitPause:
        if (++TickCount >= TickLimit) finish();
        break;
    case K::ChangeAddress: changeAddress(); break;
    case K::ScanByIp: scanByIp(); break;
    default: finish(); break;
    }
    ticking_ = false;
    return finished_;
}

void WaitOperation::animate() {
    // TickCount 0 shows picture 1. The count wraps at a multiple of the frame count, so the
    // pictures carry on in order across the wrap.
    picture_ = TickCount % kAnimationFrames + 1;
    TickCount = static_cast<int16_t>((TickCount + 1) % (kAnimationFrames * 1000));
}

bool WaitOperation::firmwareTooNew() {
    if (data_.FirmwareVersion <= kNewestFirmware) return false;
    data_.ScanSucceeded = false;
    data_.ErrorCode = error_code::ErrFirmwareTooNew;
    return true;
}

bool WaitOperation::download(int32_t failCode) {
    // The caller's failCode chooses the message. The scan by address reports a download failure as
    // a wrong password; the other callers report it as a failed download.
    if (DownloadApConfig(data_, libraries_, 0)) {
        data_.LoadedConnectionMode = data_.ConnectionMode;
        return true;
    }
    data_.ErrorCode = failCode;
    return false;
}

void WaitOperation::scanById() {
    if (!data_.ScanSucceeded) return finish();
    Buffer key(data_.ApId, capacity::ApId);
    Buffer address(capacity::ApAddress);
    Buffer version(capacity::ApVersionText);
    LastStatus = libraries_.PingAccessPointStatusWithVersion(key.data(), address.data(), version.data(),
                                                             &data_.ErrorCode);
    // Running, or any status above FOUND_SETTABLE, means keep polling; only a negative status is a
    // failure.
    if (LastStatus == PELLIN_STATUS_RUNNING || LastStatus > PELLIN_STATUS_FOUND_SETTABLE) return animate();
    if (LastStatus < 0) {
        data_.ScanSucceeded = false;
        return finish();
    }
    data_.ApId = key.text();
    data_.ApAddress = address.text();
    data_.ApVersionText = version.text();

    Buffer apAddress(data_.ApAddress, capacity::ApAddress);
    Buffer mac(capacity::ApMacAddress);
    // A failed MAC read leaves the MAC empty. Below, it decides whether a readdress can be tried.
    const bool macRead = libraries_.GetMacAddress(apAddress.data(), mac.data()) == 0;
    data_.ApMacAddress = macRead ? mac.text() : std::string();
    ParseFirmwareVersion(data_.ApVersionText, data_);
    if (firmwareTooNew()) return finish();
    data_.LocalIpAddress = IpStringToArray(data_.ApAddress);

    // Only a FOUND_SETTABLE status leads to checking the PC's own network.
    if (LastStatus == PELLIN_STATUS_FOUND_SETTABLE) {
        Buffer pc(capacity::PcAddress);
        Buffer mask(capacity::PcSubnetMask);
        const bool pcRead = libraries_.LocalIPAddressWithNetmask(pc.data(), mask.data()) == 0;
        if (pcRead) {
            data_.PcAddress = pc.text();
            data_.PcSubnetMask = mask.text();
            const int32_t m = IpArrayToLong(IpStringToArray(data_.PcSubnetMask));
            const int32_t a = IpArrayToLong(data_.LocalIpAddress);
            const int32_t p = IpArrayToLong(IpStringToArray(data_.PcAddress));
            if ((a & m) != (p & m)) {
                data_.ScanSucceeded = false;
                data_.ErrorCode = error_code::ErrNeedsNewAddress;
                return finish();
            }
            // On the PC's own subnet the access point keeps its address: giving it the
            // same one again would only broadcast the setup password.
        } else if (!macRead) {
            data_.ScanSucceeded = false;
            data_.ErrorCode = error_code::ErrNeedsNewAddress;
            return finish();
        } else {
            // When the PC address cannot be read but the MAC can, the access point is given its
            // current address again, cut to the new-address capacity.
            data_.NewApAddress = data_.ApAddress.substr(0, capacity::NewApAddress);
            Buffer newAddress(data_.NewApAddress, capacity::NewApAddress);
            Buffer password(data_.CurrentSetupPassword, capacity::CurrentSetupPassword);
            Buffer changeKey(data_.ApId, capacity::ApId);
            LastStatus = libraries_.ChangeAccessPointIP(changeKey.data(), newAddress.data(), password.data(),
                                                        &data_.ErrorCode);
        }
    }
    // Every path that reaches here downloads the configuration, and the scan succeeds only if that
    // download works.
    if (!download(error_code::ErrDownloadFailed)) data_.ScanSucceeded = false;
    finish();
}

void WaitOperation::scanByIp() {
    if (!data_.ScanSucceeded) return finish();
    // The typed address in one form, so that every exchange goes to the same host.
    data_.LocalIpAddress = IpStringToArray(data_.ApAddress);
    data_.ApAddress = IpArrayToString(data_.LocalIpAddress);
    Buffer address(data_.ApAddress, capacity::ApAddress);
    Buffer name(capacity::ApSystemName);
    Buffer description(capacity::ApSystemDescription);
    LastStatus = libraries_.GetSystemNameAndDescr(address.data(), name.data(), description.data());
    // Only the low 16 bits count, read as signed, so a status of 0xFFFF is -1 and fails.
    if (static_cast<int16_t>(LastStatus & 0xFFFF) < 0) {
        data_.ScanSucceeded = false;
        data_.ErrorCode = error_code::ErrDownloadFailed;
        return finish();
    }
    data_.ApSystemName = name.text();
    data_.ApSystemDescription = description.text();
    ParseFirmwareVersion(data_.ApSystemDescription, data_);
    if (firmwareTooNew()) return finish();
    // This scan started from an address, so the ID is taken from the system name read back.
    ExtractApIdFromName(data_.ApSystemName, data_);
    if (!download(error_code::ErrWrongPassword)) data_.ScanSucceeded = false;
    finish();
}

void WaitOperation::changeAddress() {
    if (!data_.ChangeAddressSucceeded) return finish();
    Buffer key(data_.ApId, capacity::ApId);
    Buffer newAddress(data_.NewApAddress, capacity::NewApAddress);
    Buffer password(data_.CurrentSetupPassword, capacity::CurrentSetupPassword);
    LastStatus = libraries_.ChangeAccessPointIP(key.data(), newAddress.data(), password.data(), &data_.ErrorCode);
    // On a negative status the library has already written ErrorCode, so only the flag is set
    // here.
    if (LastStatus < 0) {
        data_.ChangeAddressSucceeded = false;
        return finish();
    }
    if (!download(error_code::ErrDownloadFailed)) data_.ChangeAddressSucceeded = false;
    finish();
}

void WaitOperation::upload() {
    if (!data_.UploadSucceeded) return finish();
    // Only the low 16 bits count, read as signed. Positive means still uploading, zero means done,
    // and negative is a failure code kept as ErrorCode.
    const auto status = static_cast<int16_t>(libraries_.GetSaveAPConfigStatus() & 0xFFFF);
    LastStatus = status;
    if (status > 0) return animate();
    if (status == 0) {
        data_.UploadSucceeded = true;
    } else {
        data_.UploadSucceeded = false;
        data_.ErrorCode = status;
    }
    finish();
}

void WaitOperation::linkTest() {
    if (!data_.LinkTestSucceeded) return finish();
    int32_t average = 0;
    LastStatus = libraries_.LinkTestAccessPointStatus(&average, &data_.ErrorCode);
    if (LastStatus > 0) return animate();
    if (LastStatus < 0) {
        data_.LinkTestSucceeded = false;
        data_.ErrorCode = LastStatus;
    } else if (average <= 0) {
        data_.ErrorCode = error_code::ErrNoLink;
        data_.LinkTestSucceeded = false;
    } else {
        data_.LinkTestSucceeded = true;
    }
    finish();
}

}  // namespace ulvo::wizard
