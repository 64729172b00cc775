// The parameter pages `APConfig`: the tabs of the current connection mode filled from the
// wizard's values at load, the check box and list behaviours, and how the page is left:
// NEXT and SAVE CONFIG check, collect and store the values; BACK drops the edits; closing
// the window asks. The view adds its boxes to fields(), calls bindFields(), then load(),
// and shows controls() after every call.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>

#include "wizard/custom/field_rules.h"
#include "wizard/custom/parameter_fields.h"
#include "wizard/custom/parameter_layout.h"
#include "wizard/custom/wizard_services.h"

namespace ostrel {

// What the page shows besides the boxes' texts.
struct ParameterControls {
    int heading = 0;
    int helpContext = 0;
    std::array<bool, kTabCount> tabShown{};
    int selectedTab = 0;
    struct Row {
        bool shown = false;
        bool enabled = true;  // its caption and boxes
        int caption = 0;
    };
    std::array<Row, kAddressRows> rows{};
    bool clientIdShown = false;
    bool clientIdEnabled = true;       // caption, note and box
    bool clientIdColonEnabled = true;
    bool clientIdGrey = false;         // the box on the panel's colour
    int staticCaption = 0;             // `Check1`, hidden when 0
    bool staticChecked = false;
    bool autoConnect = false;          // `Check2`
    bool dhcpServerShown = false;      // `Check3`
    bool dhcpServerChecked = false;
    int dialingMode = -1;              // selected items, -1 for none
    int toneDetect = -1;
    int connectMode = -1;
    bool pppoeHangupEnabled = true;    // `Text5(3)` with its caption and unit
    bool forwardEnabled = true;        // NEXT and SAVE CONFIG
};

class ParameterPage {
public:
    explicit ParameterPage(WizardServices& services);
    ParameterPage(const ParameterPage&) = delete;
    ParameterPage& operator=(const ParameterPage&) = delete;

    ParameterFields& fields() { return fields_; }
    FieldPage& fieldPage() { return page_; }
    void bindFields();

    void load();
    const ParameterControls& controls() const { return controls_; }
    // Called after a behaviour changed controls() on its own (the forward buttons).
    std::function<void()> controlsChanged = [] {};

    // The user's clicks on the controls that are no text boxes.
    void staticClicked(bool checked);
    void connectModeSelected(int item);
    void dialingModeSelected(int item) { controls_.dialingMode = item; }
    void toneDetectSelected(int item) { controls_.toneDetect = item; }
    void autoConnectClicked(bool checked) { controls_.autoConnect = checked; }
    void dhcpServerClicked(bool checked) { controls_.dhcpServerChecked = checked; }

    // NEXT: true when the page moved on to the confirmation page.
    bool next();
    // SAVE CONFIG: the page stays.
    void save();
    // BACK: a press silences the range checks until it ends; the click goes back.
    void backPressed() { page_.backPressed = true; }
    void backReleased() { page_.backPressed = false; }
    void back();
    // The user closes the window: true when the program ends.
    bool closeRequested();

    // The controls of the current mode into the wizard's values.
    void collect();

private:
    bool checkAndStore();
    bool passwordPairs();
    void fillOctets(int firstBox, const ulvo::wizard::IpOctets& octets);
    void collectOctets(int firstBox, ulvo::wizard::IpOctets& octets);
    void show(TextBox& box, const std::string& text);
    bool unchangedCut(TextBox& box) const;
    ulvo::wizard::IpOctets& addressValue(AddressValue value);

    WizardServices& services_;
    ulvo::wizard::AP_data& data_;
    FieldPage page_;
    ParameterFields fields_;
    ParameterControls controls_;
    // The boxes whose value the load had to cut to the box's limit, with what they showed.
    std::map<const TextBox*, std::string> cut_;
};

}  // namespace ostrel
