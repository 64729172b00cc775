// The temporary address page: the scan by ID found the access point answering from
// another subnet, so the user confirms or edits an address in the PC's subnet, and OK has
// the wait dialog give it to the access point before the configuration is downloaded.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ui/messages.h"
#include "wizard/core/ap_data.h"
#include "wizard/core/ap_libraries.h"

namespace ulvo::wizard {

constexpr int kOctetBoxes = 4;
constexpr int kOctetMaxLength = 3;

// Key codes of the box-to-box movement (as Windows numbers them).
namespace key {
constexpr int Backspace = 8;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Delete = 46;
constexpr int Decimal = 110;   // the numeric pad's decimal key
constexpr int FullStop = 190;  // the main keyboard's full stop
}  // namespace key

// The proposed last octet for a PC address ending in pcLast: the next host, or the one
// before at the top of the range, so that the proposal stays a host of the subnet.
int ProposedLastOctet(int pcLast);

class ChangeIpPage {
public:
    ChangeIpPage(AP_data& data, ApLibraries& libraries, ui::Messages& messages)
        : data_(data), libraries_(libraries), messages_(messages) {}

    // The load: the proposal from the PC's own address (1.1.1.1 when it cannot be read).
    void load();
    // The proposal from the PC's address as the load read it; nothing when it could not.
    void propose(const std::optional<std::string>& pcAddress);

    const std::string& octet(int box) const { return octets_[box]; }
    bool okEnabled() const { return okEnabled_; }
    bool helpShown() const { return data_.IsCustomWizard; }
    // The box that should have the focus after the last event, -1 for no move.
    int focusRequest() const { return focus_; }
    // Whether the box's whole text should be selected after the last event.
    bool selectAllRequest() const { return selectAll_; }

    void focused(int box);
    // A typed key code: true when it goes into the box; a Backspace at the start of a
    // box after the first moves the focus back (focusRequest).
    bool keyPress(int box, int keyCode, int caret);
    // A key down: true when the key is used up by a move to another box.
    bool keyDown(int box, int keyCode, int caret, int length);
    // The box's text changed (typed, or set by the page); caret is where the caret stands.
    void changed(int box, const std::string& text, int caret);

    // OK: kRunWait when the address passes the page's checks (the caller runs the wait
    // dialog and asks afterChange); kStay after the box that says why not.
    enum class Ok { kRunWait, kStay };
    Ok ok();
    enum class Next { kModePage, kStay };
    Next afterChange();

private:
    void beginEvent() {
        focus_ = -1;
        selectAll_ = false;
    }
    void check(int box, int caret);
    void updateOk();

    AP_data& data_;
    ApLibraries& libraries_;
    ui::Messages& messages_;
    std::array<std::string, kOctetBoxes> octets_;
    std::string LastOctetText;
    bool okEnabled_ = false;
    int focus_ = -1;
    int focusedBox_ = 0;
    bool selectAll_ = false;
};

}  // namespace ulvo::wizard
