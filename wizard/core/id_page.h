// The access point ID page, the wizards' first page: its load runs the start-up and the
// administrator check and prefills the card's access point; it takes the station ID or
// an IP address and the setup password, and SCAN hands them to the wait dialog.
#pragma once

#include <string>

#include "ui/messages.h"
#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"
#include "wizard/core/startup.h"

namespace ulvo::wizard {

constexpr int kIdMaxLength = 15;
constexpr int kBasicIdMaxLength = 6;  // the basic wizard takes the station ID only
constexpr int kPasswordMaxLength = 31;
constexpr int kBackspace = 8;
constexpr int kControlQ = 17;

// The setup password of a factory-fresh access point (a setting, see DefaultSetupPassword).
std::string DefaultSetupPassword();

// The typed-key filters: the key code to insert, 0 to drop it (the caller beeps). The
// basic wizard's ID box takes no point.
int IdKeyFilter(int keyCode, bool takesPoint = true);
int PasswordKeyFilter(int keyCode);
// Whether the ID box's text names an address: a "." at its second character or later.
bool NamesAddress(const std::string& text);
// SCAN is enabled exactly when the ID box holds an address or six characters and the
// password box is not empty.
bool ScanEnabled(const std::string& idText, const std::string& passwordText);
// The basic wizard's rule: the ID box holds six hexadecimal digits, typed or pasted (a
// paste passes no filter), and the password box is not empty.
bool BasicScanEnabled(const std::string& idText, const std::string& passwordText);

class IdPage {
public:
    IdPage(AP_data& data, ApLibraries& libraries, ui::Messages& messages, const ui::StringTable& strings,
           StartFacts facts);

    enum class Load { kShow, kEndProgram };
    // The load sequence; kEndProgram after the administrator message.
    Load load();

    // What the page shows, after load.
    std::string caption() const;
    std::string note() const;  // the note lines (the basic wizard's has no address line)
    int idMaxLength() const { return data_.IsCustomWizard ? kIdMaxLength : kBasicIdMaxLength; }
    int idKeyFilter(int keyCode) const { return IdKeyFilter(keyCode, data_.IsCustomWizard); }
    const std::string& idText() const { return idText_; }
    const std::string& passwordText() const { return passwordText_; }
    bool scanEnabled() const { return scanEnabled_; }
    bool helpShown() const { return data_.IsCustomWizard; }
    bool idPrefilled() const { return prefilled_; }

    // A change of either box (typed, pasted or set).
    void idChanged(const std::string& text);
    void passwordChanged(const std::string& text);

    // SCAN: takes the boxes into the shared state and names the operation (the basic
    // wizard always scans by ID); the caller then runs the wait dialog and asks afterScan
    // where to go.
    void scan();
    enum class Next { kModePage, kChangeIpPage, kStay };
    Next afterScan();

    // The page's close request (the close box or CANCEL): kLeave while the page moves
    // on; otherwise the question, kEndProgram on OK and kStay on Cancel.
    enum class Close { kLeave, kEndProgram, kStay };
    Close closeRequested();
    void leaving() { leaving_ = true; }

private:
    const std::string& text(int n) const;
    bool scanRule() const;

    AP_data& data_;
    ApLibraries& libraries_;
    ui::Messages& messages_;
    const ui::StringTable& strings_;
    StartFacts facts_;
    std::string idText_;
    std::string passwordText_;
    bool scanEnabled_ = false;
    bool prefilled_ = false;
    bool leaving_ = false;  // `Leaving`
};

}  // namespace ulvo::wizard
