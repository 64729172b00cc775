// What the parameter pages `APConfig` show for each connection mode: the tabs, the address
// rows with their captions and values, the check boxes, the help context, and the enabled
// states that follow the firmware and the page's own check box and list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// Connection modes, as the wizard counts them (the configuration library's mode less 1).
enum ConnectionModeIndex { kModePhone = 0, kModeCable = 1, kModeLan = 2, kModeLocal = 3, kModePppoe = 4 };
constexpr int kModeCount = 5;

// Firmware versions (times 100) at which the access point can do more.
constexpr int kFirmwareNoEdit = 372;   // network name, setup password, DHCP client ID
constexpr int kFirmwarePppoe = 377;    // the DSL (PPPoE) mode
constexpr int kFirmwareCurrent = 383;  // what this wizard was made for

enum Tab { kTabIp = 0, kTabDhcp = 1, kTabDialup = 2, kTabPppoe = 3 };
constexpr int kTabCount = 4;
constexpr int kTabCaptions[kTabCount] = {4002, 4003, 4004, 4005};

// The configuration values that an address row shows.
enum class AddressValue { kLocalIp, kLocalMask, kWanIp, kWanMask, kDefaultRouter, kDns1, kDns2 };

struct AddressRow {
    int caption;  // string number
    AddressValue value;
};

constexpr int kAddressRows = 7;  // rows 0..6 of tab 0

struct ModeLayout {
    int helpContext;
    int heading;
    std::array<bool, kTabCount> tabs;
    Tab selectedTab;
    std::vector<AddressRow> rows;  // the rows shown, from row 0; the rest are hidden
    bool clientIdRow;
    int staticCaption;  // the caption of `Check1`, 0 when it is hidden
    bool dhcpServerCheck;  // `Check3` on tab 1
    // The rows that follow `Check1`: enabled only while it is ticked (0 for none).
    int rowsFollowingCheck;
};

const ModeLayout& modeLayout(int connectionMode);

// Captions and units.
namespace caption {
constexpr int kPoolSize = 4029;
constexpr int kLease = 4015;
constexpr int kMinutes = 4031;
constexpr int kSeconds = 4032;
constexpr int kClientId = 1036;
constexpr int kClientIdNote = 1037;
constexpr int kHangup = 4016;
constexpr int kAutoConnect = 4017;
constexpr int kDhcpServer = 1042;
constexpr int kDialCaptions[] = {1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 4016, 0, 4018};  // Label6(0..10)
constexpr int kPppoeCaptions[] = {1015, 1016, 1017, 1020, 1021, 1038, 4016, 1041};  // Label7(0..7)
constexpr int kDialingModeItems[] = {1025, 1024};  // "Pulse", "Tone": index = `DialingMode`
constexpr int kToneDetectItems[] = {1030, 1031};   // "Yes", "No"
constexpr int kConnectModeItems[] = {1040, 1039};  // "Always Connected", "Auto Connect"
constexpr int kButtons[] = {3008, 4006, 3002, 3001};  // HELP, SAVE CONFIG, BACK, NEXT
}  // namespace caption

// Enabled states.
// The DHCP client ID row of the cable modem mode.
inline bool clientIdEnabled(int firmware, bool staticChecked) { return firmware >= kFirmwareNoEdit && !staticChecked; }
// The PPPoE hang-up box follows the connect mode list: disabled for "Always Connected".
inline bool pppoeHangupEnabled(int connectItem) { return connectItem != 0; }

// The lease box's text: the lease in minutes with its fraction (90 s show "1.5"), before
// the box's three characters cut it.
std::string leaseMinutesText(int32_t seconds);
// The PPPoE hang-up box shows 600 for an unset (0) time.
std::string pppoeHangupText(int seconds);

}  // namespace ostrel
