/*
 * Holds the state of a page with four address boxes. load reads the PC's address and propose fills
 * the boxes from it. Each event handler first clears the focus and selection requests through
 * beginEvent, then sets whichever ones the event calls for. check validates one box, restores or
 * clears it as needed, and updates the OK state. ok turns the boxes into an address and tests it
 * against the PC's address and subnet. afterChange handles the result after the wait dialog.
 */
#include "wizard/core/change_ip_page.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "wizard/core/error_boxes.h"
#include "wizard/core/helpers.h"

namespace ulvo::wizard {
namespace {

// The box's value as a 16-bit number; nothing for a text that is not one.
std::optional<int> octetValue(const std::string& text) {
    int value = 0;
    // from_chars accepts a leading minus but no plus sign or spaces, and the whole text must be
    // consumed. For example, "12a" gives nothing, while "300" and "-5" parse and are refused later
    // by check.
    const auto [rest, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || rest != text.data() + text.size() || value > INT16_MAX) return std::nullopt;
    return value;
}

// "000" and "0" count as zeros; the empty text does not.
bool allZeros(const std::string& text) { return !text.empty() && text.find_first_not_of('0') == std::string::npos; }

}  // namespace

// For example, 10 gives 11, 253 gives 254, 254 gives 253 and 255 gives 254.
int ProposedLastOctet(int pcLast) { return pcLast >= 254 ? pcLast - 1 : pcLast + 1; }

void ChangeIpPage::load() {
    // One byte larger and zero-filled, so strnlen always finds an end within the buffer. A nonzero
    // result from the library leads to the all-"1" proposal.
    char address[capacity::PcAddress + 1] = {};
    if (libraries_.LocalIPAddress(address) == 0) {
        propose(std::string(address, strnlen(address, capacity::PcAddress)));
    } else {
        propose(std::nullopt);
    }
}

void ChangeIpPage::propose(const std::optional<std::string>& pcAddress) {
    beginEvent();
    std::array<std::string, kOctetBoxes> proposal;
    if (pcAddress) {
        data_.PcAddress = *pcAddress;
        const IpOctets o = IpStringToArray(data_.PcAddress);
        for (int i = 0; i < 3; ++i) proposal[i] = std::to_string(o[i]);
        proposal[3] = std::to_string(ProposedLastOctet(o[3]));
    } else {
        proposal.fill("1");
    }
    for (int i = 0; i < kOctetBoxes; ++i) {
        octets_[i] = proposal[i];
        // A caret of -1 never equals kOctetMaxLength, so checking the proposal never moves the
        // focus forward. A first octet of 255 or 0 is still cleared, though.
        check(i, -1);
    }
    okEnabled_ = true;  // whatever the checks of the proposal left
    focus_ = -1;
    selectAll_ = false;
}

void ChangeIpPage::focused(int box) {
    focusedBox_ = box;
    // This is the text an invalid edit of the box falls back to.
    LastOctetText = octets_[box];
    selectAll_ = true;
}

bool ChangeIpPage::keyPress(int box, int keyCode, int caret) {
    beginEvent();
    if (keyCode == key::Backspace) {
        // Backspace always goes into the box; at the start of any box after the first, it also
        // asks for the previous box.
        if (box > 0 && caret == 0) focus_ = box - 1;
        return true;
    }
    if (keyCode >= '0' && keyCode <= '9') return true;
    messages_.beep();
    return false;
}

bool ChangeIpPage::keyDown(int box, int keyCode, int caret, int length) {
    beginEvent();
    // A full stop moves forward from anywhere in the box, while the arrows move only from its
    // edge.
    const bool forward = ((keyCode == key::Right || keyCode == key::Down) && caret == length) ||
                         keyCode == key::FullStop || keyCode == key::Decimal;
    const bool backward = (keyCode == key::Left || keyCode == key::Up) && caret == 0;
    if (forward && box < kOctetBoxes - 1) {
        focus_ = box + 1;
        return true;
    }
    if (backward && box > 0) {
        focus_ = box - 1;
        return true;
    }
    // OK is disabled ahead of the change event; check re-evaluates it unless the box ends up
    // empty.
    if (keyCode == key::Delete || keyCode == key::Backspace) okEnabled_ = false;
    return false;
}

void ChangeIpPage::changed(int box, const std::string& text, int caret) {
    beginEvent();
    octets_[box] = text;
    check(box, caret);
}

void ChangeIpPage::check(int box, int caret) {
    std::string& text = octets_[box];
    // An empty box returns before updateOk, so OK stays as the key handlers left it.
    if (text.empty()) return;
    const std::optional<int> value = octetValue(text);
    if (!value || *value >= 256 || *value < 0) {
        messages_.beep();
        text = LastOctetText;
        selectAll_ = true;
        focus_ = box;
    } else {
        int now = focusedBox_;
        // Typing a third digit at the end of a box other than the last moves on to the next box.
        // For example, typing "168" into box 1 asks for box 2 and saves box 2's text as the
        // fallback.
        if (text.size() == kOctetMaxLength && box < kOctetBoxes - 1 && caret == kOctetMaxLength) {
            focus_ = box + 1;
            now = box + 1;
            focusedBox_ = now;
        } else {
            now = box;
        }
        LastOctetText = octets_[now];
    }
    // The first and the last octet can be neither the network's nor the broadcast's, in
    // whatever number of zeros.
    if ((box == 0 || box == kOctetBoxes - 1) && (text == "255" || allZeros(text))) {
        messages_.beep();
        text.clear();
    }
    updateOk();
}

void ChangeIpPage::updateOk() {
    okEnabled_ = true;
    // OK is enabled only when all four boxes hold text.
    for (const std::string& octet : octets_) okEnabled_ = okEnabled_ && !octet.empty();
}

ChangeIpPage::Ok ChangeIpPage::ok() {
    beginEvent();
    data_.CurrentOperation = OperationKind::ChangeAddress;
    for (int i = 0; i < kOctetBoxes; ++i) {
        // A box that does not parse counts as 0. LocalIpAddress holds the proposed address from
        // here on.
        data_.LocalIpAddress[i] = static_cast<int16_t>(octetValue(octets_[i]).value_or(0));
    }
    data_.NewApAddress = IpArrayToString(data_.LocalIpAddress).substr(0, capacity::NewApAddress);
    const int32_t proposed = IpArrayToLong(data_.LocalIpAddress);
    const int32_t mask = IpArrayToLong(IpStringToArray(data_.PcSubnetMask));
    const int32_t pc = IpArrayToLong(IpStringToArray(data_.PcAddress));
    // The PC's own address is tested first, so it reports ErrAddressIsPc rather than a subnet
    // error.
    if (proposed == pc) {
        data_.ErrorCode = error_code::ErrAddressIsPc;
        ShowOperationError(data_, messages_);
        return Ok::kStay;
    }
    if ((proposed & mask) != (pc & mask)) {
        data_.ErrorCode = error_code::ErrAddressOtherSubnet;
        ShowOperationError(data_, messages_);
        return Ok::kStay;
    }
    return Ok::kRunWait;
}

ChangeIpPage::Next ChangeIpPage::afterChange() {
    // On success, the new address becomes the access point's address for the pages that follow. On
    // failure, the box shows the ErrorCode the change left.
    if (data_.ChangeAddressSucceeded) {
        data_.ApAddress = data_.NewApAddress;
        return Next::kModePage;
    }
    ShowOperationError(data_, messages_);
    return Next::kStay;
}

}  // namespace ulvo::wizard
