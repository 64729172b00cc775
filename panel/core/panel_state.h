// The status panel's state and the hooks through which its parts meet.
//
// The panel is one object, Panel (panel.h), over one PanelState. Everything runs on the
// user-interface thread; the panel's only other thread is the window's animation, which
// reads this state. The core has no Qt in it: the program (panel/app) wires it to the
// desktop through small interfaces, and tests drive it directly with a moved clock.
//
// The parts of the panel that come as windows of their own reach the core, and are reached
// by it, through three hook interfaces below. The program gives the core one object for
// each (Panel::setWindowParts, setIspParts, setShareParts); a part not given keeps the
// defaults, which do nothing. The core calls a hook only from the user-interface thread and
// never after Panel::destroy() has run.
//   - PanelWindowParts: the panel window itself (placement, painting, the ISP button's tip),
//     the Tool Box with its profile dialog, the profile dialog from the wireless menu and
//     the about box.
//   - IspParts: the ISP list window, or a list holder made only for the modem menu, and the
//     ISP dialog; the core holds it as an IspListLink. The panel window opens, focuses,
//     hides and shows the list window through the core (Panel::openIspList and others).
//   - ShareParts: the shared-folder feature (settings, start and close, the peers).
// Members that only those parts read and write are plain fields here that they fill in
// themselves.
//
// Texts: the core's are in resources/wlumora/core.tsv (the caption 61204, the tray tips
// 61207, 61228, 61241..61245, 61258..61267, the menu texts and 61283). A part that shows
// one of those numbers uses it from there and does not add it to its own file: a number
// given twice makes the table fail to load.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "src/kavrel/kavrel.h"

namespace wlumora {

// The link as the panel shows it; the numbers name the tray icons and the panel's pictures.
enum class WirelessState : int32_t {
    kPoor = 0,
    kAcceptable = 1,
    kGood = 2,
    kOutOfRange = 3,
    kNoCard = 4,
    kPeerToPeer = 5,
};

// The access point's modem.
enum class DialState : int32_t {
    kIdle = 0,
    kDialling = 1,
    kConnected = 2,
};

constexpr int kProfileCount = KAVREL_PROFILE_COUNT;  // stored profiles, numbered 1..8
constexpr int kStationSlots = 64;                     // rows of the station list
constexpr int kIspEntries = 4;

// How the panel window is placed: shown, the Tool Box opened beside it, re-laid out in
// place, the ISP list window opened beside it.
enum class LayoutMode : int32_t {
    kShow = 0,
    kOpenToolBox = 1,
    kRelayout = 2,
    kOpenIspList = 3,
};

// What the panel needs of an ISP list object: the ISP list window, or a holder without a
// window made only for the modem menu. Both keep the list as the ISP list file gives it.
class IspListLink {
public:
    virtual ~IspListLink() = default;
    virtual bool hasWindow() const = 0;
    virtual void load() = 0;                          // re-reads the list file
    virtual int entryCount() const = 0;               // 0..4
    virtual std::string entryName(int index) const = 0;
    virtual bool dialogOpen() const = 0;              // the window's own ISP dialog is up
    virtual void clearDialogOpen() = 0;
    virtual void setEntryStored(int index) = 0;       // the entry is no longer in use
    virtual void setInUseIndex(int index) = 0;        // -1 none
    virtual void setMenuEditIndex(int index) = 0;     // -1 none
    virtual void setSelectedRegion(int region) = 0;
    virtual void redisplay() {}                       // hide, show, update, focus the window
    // The ISP dialog for entry index (new: its texts start empty), run modally. 1 OK,
    // 2 cancel, 0 ended from outside by endDialog, -1 failed to run, 3 aborted.
    virtual int runDialog(bool isNew, int index) = 0;
    virtual void endDialog(int code) = 0;             // ends a running dialog with code
    virtual void close() {}                           // closes the window
};

struct PanelState;

class PanelWindowParts {
public:
    virtual ~PanelWindowParts() = default;
    virtual void layout(LayoutMode /*mode*/) {}
    virtual void repaint() {}
    // The poll's end: repaint when the desktop's work area is unchanged, else re-lay out.
    virtual void pollRepaint() { repaint(); }
    // Brings the open Tool Box, the open ISP list window and then the panel to the front.
    virtual void bringToFront() {}
    // The refresh after a profile switch or the console's return has been applied: the stored
    // profiles and the profile in use are as the card has them now (the open Tool Box shows
    // them again).
    virtual void profilesRefreshed() {}
    virtual void hide() {}                              // the panel and its open windows
    virtual void setIspButtonTip(const std::string& /*tip*/) {}
    // The Tool Box's profile dialog is up (the menu's profile items are greyed).
    virtual bool toolBoxDialogOpen() const { return false; }
    // The profile dialog for the wireless menu's command 111..118, run modally.
    virtual void openProfileFromMenu(int /*command*/) {}
    // The about box for the access point at apAddress (may be empty), run modally.
    virtual void runAboutBox(const std::string& /*apAddress*/) {}
    // At exit: ends the Tool Box's open profile dialog (code 0), a profile dialog from the
    // menu (code 0) and the about box, then closes the Tool Box.
    virtual void closeAll() {}
};

class IspParts {
public:
    virtual ~IspParts() = default;
    // A list holder without a window; nullptr when the ISP list cannot be made.
    virtual std::unique_ptr<IspListLink> makeListHolder() { return nullptr; }
    // The ISP list window beside the panel, its top left corner at (x, y) on the desktop,
    // shown and focused; false when it could not be made.
    virtual bool openWindow(int /*x*/, int /*y*/) { return false; }
    virtual void focusWindow() {}
    // Hidden with the panel and shown again with it: the window stays open meanwhile.
    virtual void hideWindow() {}
    virtual void showWindow() {}
};

class ShareParts {
public:
    virtual ~ShareParts() = default;
    virtual void startVendelo() {}      // at creation
    virtual void loadVendeloSettings() {}
    virtual void vendeloSetup() {}      // the settings dialog and, after OK, its apply
    virtual bool checkDiskSpace() { return true; }
    // Low space while sharing: the feature off, saved, drops refused, the feature closed.
    virtual void disableForLowSpace() {}
    virtual void discoverPeers() {}
    virtual void resetSendQueue() {}
    virtual void closeVendelo() {}      // at the panel's end, while sharing
    virtual void endComponent() {}      // at the panel's end, when the component is up
};

// The poll's part of the panel state: what the poll, its refreshes and the commands of the
// modem write. A refresh's job works on a copy and the whole of it comes back when the job
// is applied, so a window changes it only through PanelState::changePoll. Texts are UTF-8
// strings; time_t values are seconds since 1970.
struct PollState {
    PollState();

    // Stored profiles, as last read; record i is profile i + 1.
    std::array<AccessPointProfile, kProfileCount> profiles{};
    int32_t currentProfile = -1;          // 1..8, -1 none
    int32_t portStatus = -1;              // GetPortStatus, -1 card not readable
    WirelessState wirelessState = WirelessState::kPoor;
    int32_t txRate = 0;                   // 100 kbit/s
    int32_t currentChannel = 0;           // 0 none
    int32_t encryptionState = -1;         // 1 on, 0 off, -1 not read
    std::string networkLabel;             // middle of the station map
    std::string stationId;                // of the access point in use
    bool apFound = false;                 // it answered the last search
    std::string apAddressText;
    std::string wanAddressText;
    std::string ownAddressText;           // "" when none
    std::array<std::string, kStationSlots> stationNames;
    int32_t stationCount = 0;

    bool modemPresent = false;            // the access point has an enabled modem
    bool modemIconShown = false;          // as of the last add or delete of the modem icon
    DialState dialState = DialState::kIdle;
    std::string dialledNumberText;
    std::string peerAddressText;          // WAN address of the modem connection
    uint32_t connectSpeed = 0;
    time_t connectTime = 0;               // 0 unknown
    uint32_t trafficIn = 0;
    uint32_t trafficOut = 0;
    uint32_t connectOctetsIn = 0;         // counters when the connection was first seen
    uint32_t connectOctetsOut = 0;
    int32_t lastModemEvent = 0;           // last modem error event
    int32_t errorCountdown = 0;           // ticks left to show it
    bool modemBusy = false;               // a connect is requested or under way
    bool connectRequested = false;        // a connect request waits for its first event
    int32_t currentIsp = -1;              // ISP entry 0..3 in use
    std::string connectedIspName;         // up to 8 characters
    int32_t pppoeState = -1;              // PppoeState, -1 no PPPoE

    int32_t tickCounter = 1;              // poll ticks since the last full refresh
    bool pollBusy = false;                // a poll tick runs
};

// Where a window's change to the poll's state goes (the panel core): applied to the state
// at once and, while a refresh runs, again to what the refresh made when it is applied.
class PollChanges {
public:
    virtual ~PollChanges() = default;
    virtual void change(const std::function<void(PollState&)>& edit) = 0;
};

// The panel state: the poll's part and what the windows and the poll's inputs keep.
struct PanelState : PollState {
    // A window's change to the poll's part, as a change of it that holds whatever the poll
    // made of it meanwhile: a shift or a value to set, not one computed from what it read.
    void changePoll(const std::function<void(PollState&)>& edit) {
        if (pollChanges != nullptr) {
            pollChanges->change(edit);
        } else {
            edit(*this);
        }
    }
    PollChanges* pollChanges = nullptr;   // set by the panel core

    std::string ownName;                  // computer name, first row of the station list
    bool fastRefresh = false;             // the panel has been opened from the tray

    // The panel window's own (filled in by it).
    bool panelShown = false;
    bool collapsed = true;
    int32_t hoverCode = -1;
    int32_t pressedCode = -1;
    int32_t scrollOffset = 0;
    int32_t arrowCursorCount = 0;

    // The windows beside the panel.
    bool toolBoxOpen = false;
    bool ispListOpen = false;
    // The ISP list window or the menu's holder; null when neither exists.
    IspListLink* ispList = nullptr;
    bool ispDialogOpen = false;           // ISP dialog opened from the modem menu
    bool ispListTemporary = false;        // ispList is a holder made only for the menu
    bool switchingProfile = false;        // profile dialog from the wireless menu is up

    std::string programFolder;            // with a trailing '/'
    bool japaneseUi = false;

    // The shared-folder feature's (filled in by it).
    std::string sharedFolder;
    bool sharingEnabled = true;
    bool confirmBeforeSend = true;
    bool overwriteSameName = true;
    bool componentReady = false;
    bool peerListChanged = true;
    std::array<std::string, kStationSlots> peerPath;
    std::array<int32_t, kStationSlots> receivingFrom{};
    bool sendToAll = false;
    int32_t sendTarget = -1;
    int32_t sendCurrent = 0;
    bool sendInProgress = false;
};

// The Station ID of a BSSID: its last three bytes as six lower-case hex digits.
std::string stationIdOf(const uint8_t bssid[6]);

// WirelessState from a port status and, for a linked card, CommunicationQuality's class.
WirelessState wirelessStateFor(int32_t portStatus, int32_t qualityClass);

}  // namespace wlumora
