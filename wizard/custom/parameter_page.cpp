/*
 * Drives the parameter page. load() copies the wizard's values for the current mode into the boxes
 * and into controls_. The click handlers change controls_, and collect() writes both back. When a
 * box could not hold a loaded value, cut_ remembers what it showed, and collect() leaves that
 * stored value alone unless the user edited the box. NEXT and SAVE CONFIG both go through
 * checkAndStore(), which runs the range checks, then the password pairs, then collect, then the
 * service's store, stopping at the first failure.
 */
#include "wizard/custom/parameter_page.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "wizard/core/helpers.h"
#include "wizard/custom/config_file.h"

namespace ostrel {
namespace {

using ulvo::wizard::IpOctets;
using ulvo::wizard::OperationKind;

// To the nearest whole number, halves to the even neighbour, kept within the value's width.
template <typename T>
T roundTo(double value) {
    // NaN gives 0.
    if (std::isnan(value)) return 0;
    // Under the default rounding mode, 2.5 rounds to 2 and 3.5 rounds to 4.
    const double rounded = std::nearbyint(value);
    // The clamp comes before the cast, so an int16_t receives 32767 for 40000 and -32768 for
    // -40000.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

}  // namespace

ParameterPage::ParameterPage(WizardServices& services)
    : services_(services), data_(services.data), fields_(page_) {
    // The FieldPage callbacks are routed to the wizard's services and to controls_.
    page_.beep = [this] { services_.messages.beep(); };
    // The rule's int kind is cast to OperationKind, so the kind numbers used in ParameterFields
    // must match that enum.
    page_.showInputError = [this](int kind) { services_.showOperationError(static_cast<OperationKind>(kind)); };
    // A behaviour changes controls_ outside any page call, so controlsChanged tells the view to
    // redraw.
    page_.setForwardEnabled = [this](bool enabled) {
        controls_.forwardEnabled = enabled;
        controlsChanged();
    };
}

void ParameterPage::bindFields() { fields_.bind(); }

IpOctets& ParameterPage::addressValue(AddressValue value) {
    switch (value) {
    case AddressValue::kLocalIp: return data_.LocalIpAddress;
    case AddressValue::kLocalMask: return data_.LocalSubnetMask;
    case AddressValue::kWanIp: return data_.WanIpAddress;
    case AddressValue::kWanMask: return data_.WanSubnetMask;
    case AddressValue::kDefaultRouter: return data_.DefaultRouter;
    case AddressValue::kDns1: return data_.Dns1;
    case AddressValue::kDns2: return data_.Dns2;
    }
    // Reached only for a value outside the listed enumerators.
    return data_.LocalIpAddress;
}

// If the box cut the text to its limit, what it now shows is recorded. For example, 100 s of lease
// give "1.66666666666667", the 3-character box shows "1.6", and cut_ stores "1.6".
void ParameterPage::show(TextBox& box, const std::string& text) {
    box.setText(text);
    if (box.text() != text) {
        cut_[&box] = box.text();
    } else {
        // Erasing the entry keeps a cut from an earlier fill from outliving a value that now fits.
        cut_.erase(&box);
    }
}

// True only when the box was cut and still shows exactly what load left in it. In the lease
// example, an untouched "1.6" keeps 100 s and is not turned into 96 s.
bool ParameterPage::unchangedCut(TextBox& box) const {
    auto found = cut_.find(&box);
    return found != cut_.end() && box.text() == found->second;
}

void ParameterPage::fillOctets(int firstBox, const IpOctets& octets) {
    for (int i = 0; i < 4; ++i) {
        // Octets whose box the view did not add are skipped.
        if (fields_.text1.has(firstBox + i)) show(fields_.text1.box(firstBox + i), std::to_string(octets[i]));
    }
}

void ParameterPage::load() {
    page_.backPressed = false;
    page_.loading = true;
    // Cuts from a previous load are dropped, because every box is filled again.
    cut_.clear();
    const int mode = data_.ConnectionMode;
    const ModeLayout& layout = modeLayout(mode);
    // Resetting controls_ to its defaults keeps states from another mode from carrying over.
    controls_ = ParameterControls{};
    controls_.heading = layout.heading;
    controls_.helpContext = layout.helpContext;
    controls_.tabShown = layout.tabs;
    controls_.selectedTab = layout.selectedTab;
    for (size_t r = 0; r < layout.rows.size(); ++r) {
        // For the cable modem, row 3 (Dns1) fills boxes 12 to 15.
        controls_.rows[r] = {true, true, layout.rows[r].caption};
        fillOctets(static_cast<int>(4 * r), addressValue(layout.rows[r].value));
    }
    controls_.clientIdShown = layout.clientIdRow;
    controls_.staticCaption = layout.staticCaption;
    controls_.dhcpServerShown = layout.dhcpServerCheck;

    if (mode == kModeCable || mode == kModeLan) {
        const bool checked = mode == kModeCable ? data_.StaticWanIp : data_.StaticLanIp;
        // Row states are set above, and this call then overwrites the enabled flag of the rows
        // that follow the stored check box.
        staticClicked(checked);
        // The client ID text is loaded only where the box is editable; older firmware greys the
        // box instead.
        if (mode == kModeCable && !checked && data_.FirmwareVersion >= kFirmwareNoEdit) {
            show(fields_.text4.box(0), data_.DhcpClientId);
        }
        if (mode == kModeCable && !checked && data_.FirmwareVersion < kFirmwareNoEdit) {
            controls_.clientIdColonEnabled = false;
            controls_.clientIdGrey = true;
        }
    }

    // A stored value outside the list becomes -1, so the list shows no item and collect() leaves
    // the value unchanged.
    auto item = [](int value, int items) { return value >= 0 && value < items ? value : -1; };
    if (mode == kModePhone) {
        FieldGroup& g = fields_.text3;
        show(g.box(box::kDialAccount), data_.DialAccountId);
        show(g.box(box::kDialPassword), data_.DialPassword);
        show(g.box(box::kDialConfirm), data_.DialPasswordConfirm);
        // Phone numbers are stored encoded; they are decoded here and encoded again by collect().
        show(g.box(box::kPhone1), ulvo::wizard::DecodeDialString(data_.PhoneNumber1));
        show(g.box(box::kPhone2), ulvo::wizard::DecodeDialString(data_.PhoneNumber2));
        fillOctets(box::kDialDnsFirst, data_.Dns1);
        fillOctets(box::kDialDnsFirst + 4, data_.Dns2);
        controls_.dialingMode = item(data_.DialingMode, 2);
        show(g.box(box::kDialHangup), std::to_string(data_.DialHangupSeconds));
        controls_.autoConnect = data_.AutoConnect;
        controls_.toneDetect = item(data_.DialToneDetect, 2);
        page_.passwordStored = !data_.DialPassword.empty();
        page_.confirmStored = !data_.DialPasswordConfirm.empty();
        // NEXT starts enabled only when every required stored value is non-empty.
        controls_.forwardEnabled = !data_.DialAccountId.empty() && !data_.DialPassword.empty() &&
                                   !data_.DialPasswordConfirm.empty() && !data_.PhoneNumber1.empty();
    } else if (mode == kModePppoe) {
        FieldGroup& g = fields_.text5;
        show(g.box(box::kPppoeAccount), data_.PppoeAccountId);
        show(g.box(box::kPppoePassword), data_.PppoePassword);
        show(g.box(box::kPppoeConfirm), data_.PppoePasswordConfirm);
        fillOctets(box::kPppoeDnsFirst, data_.Dns1);
        fillOctets(box::kPppoeDnsFirst + 4, data_.Dns2);
        // Calling the handler, rather than setting the field, also sets the hang-up box's enabled
        // state.
        connectModeSelected(item(data_.PppoeConnectMode, 2));
        show(g.box(box::kPppoeHangup), pppoeHangupText(data_.PppoeHangupSeconds));
        show(g.box(box::kServiceName), data_.PppoeServiceName);
        controls_.dhcpServerChecked = data_.EthernetDhcpServer;
        page_.passwordStored = !data_.PppoePassword.empty();
        page_.confirmStored = !data_.PppoePasswordConfirm.empty();
        controls_.forwardEnabled =
            !data_.PppoeAccountId.empty() && !data_.PppoePassword.empty() && !data_.PppoePasswordConfirm.empty();
    }

    // The LAN mode shows no DHCP tab, so its pool and lease values are neither shown nor
    // collected.
    if (mode != kModeLan) {
        show(fields_.text2.box(box::kPoolSize), std::to_string(data_.DhcpPoolSize));
        show(fields_.text2.box(box::kLease), leaseMinutesText(data_.DhcpLeaseSeconds));
    }
    // The rows the layout does not use are hidden and carry no caption.
    for (size_t r = layout.rows.size(); r < kAddressRows; ++r) controls_.rows[r] = {false, false, 0};
    page_.loading = false;
}

void ParameterPage::staticClicked(bool checked) {
    controls_.staticChecked = checked;
    const int mode = data_.ConnectionMode;
    // The cable modem gives 5 following rows (WAN address through DNS 2), the LAN mode gives 3,
    // and the other modes give 0.
    const int following = modeLayout(mode).rowsFollowingCheck;
    if (following == 0) return;
    for (int r = 0; r < following; ++r) controls_.rows[static_cast<size_t>(r)].enabled = checked;
    if (mode == kModeCable) controls_.clientIdEnabled = clientIdEnabled(data_.FirmwareVersion, checked);
}

void ParameterPage::connectModeSelected(int item) {
    controls_.connectMode = item;
    // Item 0, "Always Connected", disables the hang-up box.
    controls_.pppoeHangupEnabled = pppoeHangupEnabled(item);
}

void ParameterPage::collectOctets(int firstBox, IpOctets& octets) {
    for (int i = 0; i < 4; ++i) {
        // Unlike fillOctets, this reads without has(), so the view must add every octet box the
        // mode uses.
        octets[i] = roundTo<int16_t>(leadingNumber(fields_.text1.box(firstBox + i).text()));
    }
}

void ParameterPage::collect() {
    auto& d = data_;
    const int mode = d.ConnectionMode;
    const ModeLayout& layout = modeLayout(mode);
    auto trimmed = [](TextBox& box) { return ulvo::wizard::TrimBlanks(box.text()); };
    // A value the load showed cut is written back only when the user changed it.
    auto text = [&](TextBox& box, std::string& value, bool trim = true) {
        // The client ID passes trim as false, so its blanks are kept.
        if (!unchangedCut(box)) value = trim ? trimmed(box) : box.text();
    };
    auto number16 = [&](TextBox& box, int16_t& value) {
        if (!unchangedCut(box)) value = roundTo<int16_t>(leadingNumber(box.text()));
    };
    // A list value that has no item (the page showed none) stays as it is.
    auto list = [](int item, int16_t& value) {
        if (item >= 0) value = static_cast<int16_t>(item);
    };

    // Rows are written back in the same box order load() used.
    for (size_t r = 0; r < layout.rows.size(); ++r) collectOctets(static_cast<int>(4 * r), addressValue(layout.rows[r].value));
    if (mode == kModePhone) {
        FieldGroup& g = fields_.text3;
        collectOctets(box::kDialDnsFirst, d.Dns1);
        collectOctets(box::kDialDnsFirst + 4, d.Dns2);
        text(g.box(box::kDialAccount), d.DialAccountId);
        text(g.box(box::kDialPassword), d.DialPassword);
        text(g.box(box::kDialConfirm), d.DialPasswordConfirm);
        // Phone numbers follow the same cut rule but are encoded, so they bypass the text helper.
        if (!unchangedCut(g.box(box::kPhone1))) d.PhoneNumber1 = ulvo::wizard::EncodeDialString(g.box(box::kPhone1).text());
        if (!unchangedCut(g.box(box::kPhone2))) d.PhoneNumber2 = ulvo::wizard::EncodeDialString(g.box(box::kPhone2).text());
        number16(g.box(box::kDialHangup), d.DialHangupSeconds);
        list(controls_.dialingMode, d.DialingMode);
        // Check boxes have no cut state and are always copied.
        d.AutoConnect = controls_.autoConnect;
        list(controls_.toneDetect, d.DialToneDetect);
    } else if (mode == kModeCable) {
        d.StaticWanIp = controls_.staticChecked;
        // Uses the same firmware gate as load(), so older firmware never overwrites the client ID.
        if (d.FirmwareVersion >= kFirmwareNoEdit) text(fields_.text4.box(0), d.DhcpClientId, false);
    } else if (mode == kModeLan) {
        d.StaticLanIp = controls_.staticChecked;
    } else if (mode == kModePppoe) {
        FieldGroup& g = fields_.text5;
        collectOctets(box::kPppoeDnsFirst, d.Dns1);
        collectOctets(box::kPppoeDnsFirst + 4, d.Dns2);
        text(g.box(box::kPppoeAccount), d.PppoeAccountId);
        text(g.box(box::kPppoePassword), d.PppoePassword);
        text(g.box(box::kPppoeConfirm), d.PppoePasswordConfirm);
        number16(g.box(box::kPppoeHangup), d.PppoeHangupSeconds);
        list(controls_.connectMode, d.PppoeConnectMode);
        text(g.box(box::kServiceName), d.PppoeServiceName);
        d.EthernetDhcpServer = controls_.dhcpServerChecked;
    }
    if (mode != kModeLan) {
        number16(fields_.text2.box(box::kPoolSize), d.DhcpPoolSize);
        TextBox& lease = fields_.text2.box(box::kLease);
        // Minutes become seconds: "1.5" gives 90 and "2" gives 120.
        if (!unchangedCut(lease)) d.DhcpLeaseSeconds = roundTo<int32_t>(leadingNumber(lease.text()) * 60.0);
    }
}

// Both pairs are compared on every call, whatever the mode. Blanks at either end are ignored, and
// a mismatch focuses the re-enter box.
bool ParameterPage::passwordPairs() {
    const std::pair<FieldGroup*, std::pair<int, int>> pairs[] = {
        {&fields_.text3, {box::kDialPassword, box::kDialConfirm}},
        {&fields_.text5, {box::kPppoePassword, box::kPppoeConfirm}},
    };
    for (const auto& [group, boxes] : pairs) {
        if (ulvo::wizard::TrimBlanks(group->box(boxes.first).text()) !=
            ulvo::wizard::TrimBlanks(group->box(boxes.second).text())) {
            services_.showOperationError(OperationKind::PasswordMismatch);
            group->box(boxes.second).focus();
            return false;
        }
    }
    return true;
}

// collect() runs only after both checks pass, so refused values never reach the wizard's data.
// storeApConfig then receives the collected values.
bool ParameterPage::checkAndStore() {
    const int mode = data_.ConnectionMode;
    // Values that never left their box were never checked: check them all again.
    if (!fields_.checkRanges(mode != kModeLan, mode == kModePhone, mode == kModePppoe)) return false;
    if (!passwordPairs()) return false;
    collect();
    // Any non-zero result is reported as an address plan error, and the page stays.
    if (services_.storeApConfig() != 0) {
        services_.showOperationError(OperationKind::AddressPlanError);
        return false;
    }
    return true;
}

bool ParameterPage::next() {
    if (!checkAndStore()) return false;
    // The confirmation page is shown only after the store succeeded.
    services_.show(Page::kConfirm);
    return true;
}

void ParameterPage::save() {
    if (!checkAndStore()) return;
    const std::string file = services_.chooseSaveFile();
    // An empty name, when no file was chosen, saves nothing, but the values stay stored.
    if (file.empty()) return;
    if (!SaveConfigFile(data_, file, std::filesystem::path(file).filename().string())) {
        services_.showOperationError(OperationKind::ConfigSaveError);
    }
}

// Nothing is collected, so the page's edits are dropped. The mark set on backPressed keeps the
// range checks quiet while focus leaves the box.
void ParameterPage::back() {
    page_.backPressed = true;
    data_.CurrentOperation = OperationKind::BackToModePage;
    services_.show(Page::kSelectMode);
}

bool ParameterPage::closeRequested() {
    return services_.endIfConfirmed();
}

}  // namespace ostrel
