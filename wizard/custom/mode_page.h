// The connection-mode page `SelectMode`: the five connection modes with the parameters
// common to all of them (channel, key, closed system, network name, SNMP administrator and
// location, setup password), the modem probe and the firmware rules at load, LOAD of a
// configuration file, and NEXT to the parameter pages. The view adds its boxes to fields(),
// calls bindFields(), then load(), and shows controls() after every call.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "wizard/custom/mode_rules.h"
#include "wizard/custom/wizard_services.h"

namespace ostrel {

// The page's topic in the wizard's help file.
constexpr int kModePageHelpContext = 2121;

struct ModeControls {
    std::vector<int> channels;  // the channel list's entries
    int selectedChannel = 0;
    int chosenMode = 0;  // `ChosenModeIndex`, the selected option
    bool phoneShown = true;
    bool dslEnabled = true;
    bool nameAndPasswordLocked = false;  // also shaded
    bool closedSystem = false;
    bool nextEnabled = false;
};

class ModePage {
public:
    explicit ModePage(WizardServices& services);
    ModePage(const ModePage&) = delete;
    ModePage& operator=(const ModePage&) = delete;

    ModeFields& fields() { return fields_; }
    void bindFields();

    void load();
    const ModeControls& controls() const { return controls_; }
    std::function<void()> controlsChanged = [] {};

    void optionClicked(int mode) { controls_.chosenMode = mode; }
    void channelSelected(int position) { controls_.selectedChannel = position; }
    void closedSystemClicked(bool checked) { controls_.closedSystem = checked; }

    // NEXT: true when the page moved on to the parameter pages.
    bool next();
    // LOAD: a configuration file into the wizard's values, shown at once.
    void loadFile();
    // The close request: true when the page may close. It asks unless the page is moving
    // on; OK ends the program.
    bool closeRequested();
    bool leaving() const { return leaving_; }

private:
    void refreshNext();

    WizardServices& services_;
    ulvo::wizard::AP_data& data_;
    FieldPage page_;
    ModeFields fields_;
    ModeControls controls_;
    bool leaving_ = false;
};

}  // namespace ostrel
