#include "panel/core/panel.h"

#include <algorithm>
#include <cstring>

#include "src/dorvex/dorvex.h"
#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace wlumora {
namespace {

constexpr int kCaption = 61204;
constexpr int kLowSpaceText = 61283;
constexpr int kNoNetworkCommandText = 62001;

// The status calls of the search and the station scan are asked every 100 ms; the library
// ends both within a few seconds, and the panel gives up after this many asks all the same.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
constexpr int kStatusAsks = 300;

// The search and the scan read the caller's key and address until they end, which may be
// after the panel gave up waiting or has gone: these buffers live as long as the process.
char g_searchKey[8];
char g_scanAddress[16];

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

void copyField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string doubledAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

bool isModemError(int32_t code) {
    switch (code) {
    case 205: case 208: case 209: case 210: case 217: case 218: case 342: case 352: return true;
    default: return false;
    }
}

int modemErrorTip(int32_t code) {
    switch (code) {
    case 205: return 61259;
    case 208: return 61260;
    case 209: return 61261;
    case 217: return 61262;
    case 218: return 61263;
    case 342: return 61264;
    case 352: return 61265;
    default: return 61267;
    }
}

// At most max characters of a UTF-8 text; a character is never split.
std::string cutCharacters(const std::string& text, size_t max) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == max) return text.substr(0, i);
    }
    return text;
}

bool inLink(int32_t portStatus) { return portStatus >= 3 && portStatus <= 5; }
int32_t number(WirelessState state) { return static_cast<int32_t>(state); }

}  // namespace

std::string elapsedWithinDay(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    seconds %= 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string trayTip(const std::string& text) { return cutCharacters(text, kTrayTipMax); }

class Panel::TickGuard {
public:
    explicit TickGuard(Panel& panel) : panel_(panel) { ++panel_.tickDepth_; }
    ~TickGuard() {
        if (--panel_.tickDepth_ == 0) panel_.showQueuedMessages();
    }

private:
    Panel& panel_;
};

Panel::Panel(const ulvo::ui::StringTable& strings, PanelDesktop& desktop) : strings_(strings), desktop_(desktop) {
    // The computer name as a 31-byte buffer holds it.
    state_.ownName = cutCharacters(ulvo::plat::machineFacts().computerName, 30);
    state_.japaneseUi = ulvo::plat::machineFacts().defaultLocale == ulvo::ui::kJapaneseLocale;
    refreshOwnAddress();
}

Panel::~Panel() = default;

void Panel::setWindowParts(PanelWindowParts* parts) { window_ = parts != nullptr ? parts : &defaultWindow_; }
void Panel::setIspParts(IspParts* parts) { isp_ = parts != nullptr ? parts : &defaultIsp_; }
void Panel::setShareParts(ShareParts* parts) { share_ = parts != nullptr ? parts : &defaultShare_; }

int Panel::osIndex() {
    const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    if (facts.platformId == 1) {
        if (facts.major != 4) return -1;
        switch (facts.minor) {
        case 0: return 0;
        case 10: return 1;
        case 90: return 2;
        default: return -1;
        }
    }
    if (facts.platformId == 2) {
        if (facts.major <= 4) return 3;
        if (facts.major > 5) return 6;
        return facts.minor == 0 ? 4 : facts.minor == 1 ? 5 : 6;
    }
    return -1;
}

void Panel::create() {
    if (created_ || destroyed_) return;
    created_ = true;
    TickGuard guard(*this);
    share_->startVendelo();
    GetPortStatus(&state_.portStatus);
    fullRefresh();
    refreshStationList();
    int32_t quality = -1;
    if (state_.portStatus != -1 && state_.portStatus != 1 && state_.portStatus != 2) {
        CommunicationQuality(&quality, &state_.txRate, &state_.currentChannel);
    }
    state_.wirelessState = wirelessStateFor(state_.portStatus, quality);
    if (state_.portStatus == 0 || state_.portStatus > 5) {
        // A status the card does not name: the quality decides, as for a link.
        state_.wirelessState = quality < 0 ? WirelessState::kNoCard
                               : quality == 0 ? WirelessState::kOutOfRange
                                              : static_cast<WirelessState>(std::min(quality, 3) - 1);
    }
    updateTrayIcon(TrayIconId::kMain, TrayOperation::kAdd);
    if (state_.modemPresent) {
        state_.modemIconShown = true;
        updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
    }
    profileSeparator_ = CheckRegistryAccess() == 0 && osIndex() < 5;
    state_.fastRefresh = false;
    state_.tickCounter = 1;
    desktop_.startTimer(PanelTimer::kPoll, kPollPeriodMs);
    desktop_.startTimer(PanelTimer::kAddress, kAddressPeriodMs);
    if (osIndex() >= 5) desktop_.watchSession();
}

void Panel::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    desktop_.stopTimer(PanelTimer::kPoll);
    desktop_.stopTimer(PanelTimer::kAddress);
    desktop_.stopTimer(PanelTimer::kCollapse);
    updateTrayIcon(TrayIconId::kMain, TrayOperation::kDelete);
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    // Every dialog that runs modally on top of the panel ends before the panel goes.
    window_->closeAll();
    endIspDialogs();
    if (state_.sharingEnabled) share_->closeVendelo();
    if (state_.componentReady) share_->endComponent();
    // A logging worker left running would outlive the panel that reads it.
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();
    queued_.clear();
}

void Panel::timerFired(PanelTimer timer) {
    switch (timer) {
    case PanelTimer::kPoll: pollTick(); break;
    case PanelTimer::kAddress: addressTick(); break;
    case PanelTimer::kCollapse: collapseTick(); break;
    }
}

void Panel::pollTick() {
    if (destroyed_ || !created_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    pollTickBody();
}

void Panel::addressTick() {
    if (destroyed_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    if (state_.panelShown && !state_.collapsed) refreshOwnAddress();
}

void Panel::collapseTick() {
    if (destroyed_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    if (state_.panelShown && !state_.collapsed) {
        state_.collapsed = true;
        window_->layout(LayoutMode::kRelayout);
    }
}

void Panel::pollTickBody() {
    PanelState& s = state_;
    s.pollBusy = true;
    const WirelessState previousWireless = s.wirelessState;
    const bool previousModem = s.modemPresent;
    const int32_t previousPort = s.portStatus;
    // -1 stands for "taken as changed", so that the modem icon is updated at the end.
    int32_t previousDial = static_cast<int32_t>(s.dialState);
    const bool changed = GetPortStatus(&s.portStatus) == 1;
    const int32_t fastLimit = s.fastRefresh ? 50 : 290;

    // The link.
    if (inLink(s.portStatus)) {
        int32_t quality = -1;
        CommunicationQuality(&quality, &s.txRate, &s.currentChannel);
        s.wirelessState = wirelessStateFor(s.portStatus, quality);
        if (number(s.wirelessState) <= 2) {
            if (number(previousWireless) >= 3) {
                s.tickCounter = s.fastRefresh ? 55 : 295;  // a full refresh six ticks later
            } else if (s.apFound) {
                uint8_t bssid[6] = {};
                GetCurrentBSSID(bssid);
                if (stationIdOf(bssid) != s.stationId && s.tickCounter != 0 && s.tickCounter < fastLimit) {
                    s.tickCounter = fastLimit;  // another access point took over
                }
            }
        }
    } else {
        s.wirelessState = s.portStatus == -1 ? WirelessState::kNoCard : WirelessState::kOutOfRange;
        if (s.currentProfile < 0) s.networkLabel.clear();
    }
    if (number(s.wirelessState) >= 3) {
        s.apFound = false;
        s.pppoeState = -1;
    }

    // The access point and its modem.
    if (s.tickCounter == 0 || changed) {
        if ((s.portStatus == 4 && previousPort != 4) || !s.apFound) fullRefresh();
        if (s.tickCounter == 0 && s.portStatus == 4 && s.apFound) {
            uint8_t bssid[6] = {};
            GetCurrentBSSID(bssid);
            if (stationIdOf(bssid) != s.stationId) fullRefresh();
            int32_t present = 0;
            GetModemConfigure(s.apAddressText.c_str(), &present);
            s.modemPresent = present == 1;
            if (s.modemPresent && !previousModem) {
                ModemLoggingThread(s.apAddressText.c_str());
                clearModemValues();
                updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
                s.modemIconShown = true;
            } else if (!s.modemPresent && previousModem) {
                ModemLoggingThreadStop();
                updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
                s.modemIconShown = false;
            }
        }
    }

    if (s.modemPresent) modemEvents(&previousDial);

    if (s.tickCounter == 0) {
        if (!s.sendInProgress && s.sendTarget == -1) refreshStationList();
        if (!s.modemPresent && !s.wanAddressText.empty()) {
            const int32_t answer = GetPPPStat(s.apAddressText.data());
            if (answer == -1) {
                if (s.pppoeState != -1) s.pppoeState = 0;
            } else if ((answer >> 16) == 2) {
                if (s.pppoeState == -1) PPPoELoggingThread();
                const int32_t low = answer & 0xFFFF;
                // A failed login stays in sight while the link only reports "disconnected".
                if (!(s.pppoeState == 6 && (low == 1 || low == 5))) s.pppoeState = low;
            }
        }
    }
    if (s.pppoeState != -1) {
        char text[32] = {};
        const int32_t r = PPPoELoggingStatus(text);
        if (r != -1) s.pppoeState = r;
        if (r == 4) s.wanAddressText = fieldText(text);
    }

    const int32_t limit = s.fastRefresh ? 60 : 300;
    s.tickCounter = s.tickCounter < limit ? s.tickCounter + 1 : 0;

    if (s.errorCountdown > 0 && --s.errorCountdown == 0) {
        updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    }

    const bool becamePeer = s.portStatus == 3 && previousPort != 3;
    if (becamePeer || (number(s.wirelessState) >= 3 && s.wirelessState != previousWireless)) linkGone();

    if (s.modemPresent && (static_cast<int32_t>(s.dialState) != previousDial || s.dialState == DialState::kConnected)) {
        updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    }
    if (becamePeer || s.wirelessState != previousWireless) {
        updateTrayIcon(TrayIconId::kMain, TrayOperation::kModify);
    }
    if (s.panelShown) window_->pollRepaint();
    s.pollBusy = false;
}

void Panel::clearModemValues() {
    state_.dialledNumberText.clear();
    state_.connectSpeed = 0;
    state_.dialState = DialState::kIdle;
    state_.connectTime = 0;
    state_.trafficIn = 0;
    state_.trafficOut = 0;
    state_.peerAddressText.clear();
}

void Panel::applyConnectedRecord(const ModemLogStatus& record) {
    PanelState& s = state_;
    s.modemBusy = true;
    if (s.dialState != DialState::kConnected) {
        s.dialState = DialState::kConnected;
        s.connectOctetsIn = record.octetsIn;
        s.connectOctetsOut = record.octetsOut;
    }
    s.dialledNumberText = fieldText(record.dialledNumber);
    s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
    s.connectTime = record.connectTime;
    s.trafficIn = record.octetsIn - s.connectOctetsIn;
    s.trafficOut = record.octetsOut - s.connectOctetsOut;
    s.peerAddressText = fieldText(record.peerAddress);
    s.errorCountdown = 0;
    s.lastModemEvent = 0;
}

void Panel::modemEvents(int32_t* previousDial) {
    PanelState& s = state_;
    ModemLogStatus record{};
    if (ModemLoggingStatus(&record) == 0) {
        if (record.connected == 1) applyConnectedRecord(record);
        const int32_t code = record.eventCode;
        if (isModemError(code)) {
            if (s.ispListOpen && s.ispList != nullptr && s.dialState != DialState::kIdle && s.currentIsp != -1) {
                s.ispList->setEntryStored(s.currentIsp);
                s.currentIsp = -1;
                s.ispList->redisplay();
            } else {
                s.currentIsp = -1;
            }
            s.connectedIspName.clear();
            if (s.lastModemEvent != code) {
                *previousDial = -1;
                s.errorCountdown = 60;
                s.lastModemEvent = code;
            }
            s.dialState = DialState::kIdle;
            if (s.ispList != nullptr) s.ispList->setInUseIndex(-1);
            modemIconAgain();
        } else if (code == 207) {
            s.dialState = DialState::kDialling;
            s.lastModemEvent = 207;
            *previousDial = -1;
            s.dialledNumberText = fieldText(record.dialledNumber);
            s.modemBusy = true;
            s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
            s.errorCountdown = 0;
        } else if (code == 220) {
            s.dialledNumberText = fieldText(record.dialledNumber);
            s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
            s.errorCountdown = 0;
            s.lastModemEvent = 0;
        }
        if (code != 0) {
            s.connectRequested = false;
        } else if (!s.connectRequested) {
            s.dialState = DialState::kIdle;
            s.errorCountdown = 0;
            modemIconAgain();
        }
    }
    if (s.dialState == DialState::kIdle && !s.connectRequested) s.modemBusy = false;
}

void Panel::modemIconAgain() {
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
}

void Panel::linkGone() {
    PanelState& s = state_;
    s.wanAddressText.clear();
    s.apAddressText.clear();
    if (s.portStatus != 3) s.stationCount = 0;
    s.modemPresent = false;
    if (s.portStatus == 1 || s.portStatus == 2 || s.wirelessState == WirelessState::kNoCard) {
        if (s.wirelessState == WirelessState::kNoCard) {
            s.encryptionState = -1;
            s.ownAddressText.clear();
        }
        s.currentChannel = 0;
        s.txRate = 0;
    }
    ModemLoggingThreadStop();
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    s.modemIconShown = false;
}

void Panel::fullRefresh() {
    PanelState& s = state_;
    s.networkLabel.clear();
    s.stationId.clear();
    s.wanAddressText.clear();
    s.apAddressText.clear();
    s.currentProfile = -1;
    s.currentIsp = -1;
    s.connectOctetsIn = 0;
    s.connectOctetsOut = 0;
    s.pppoeState = -1;
    s.modemPresent = false;
    s.connectRequested = false;
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();

    int32_t listResult = -1;
    if (osIndex() < 5) {
        GetCurrentAP(&s.currentProfile);
        // A stored number outside the eight profiles is no profile.
        if (s.currentProfile < 1 || s.currentProfile > kProfileCount) s.currentProfile = -1;
        listResult = GetAccessPointList(s.profiles.data());
    }
    if (s.currentProfile > 0 && listResult == 0 && s.profiles[s.currentProfile - 1].desiredSsid[0] != '\0') {
        s.networkLabel = fieldText(s.profiles[s.currentProfile - 1].configName);
    } else {
        char name[40] = {};
        if (inLink(s.portStatus) && GetCurrentSSID(name) == 0) s.networkLabel = fieldText(name);
        s.currentProfile = -1;
    }

    if (s.portStatus == 4) {
        uint8_t bssid[6] = {};
        GetCurrentBSSID(bssid);
        s.stationId = stationIdOf(bssid);
        copyField(g_searchKey, sizeof g_searchKey, s.stationId);
        int32_t error = 0;
        char address[64] = {};
        int32_t result = -1;
        if (SearchAccessPointThread(g_searchKey, &error) == 1) {
            result = SearchAccessPointStatus(address, &error);
            for (int asks = 1; result > 0 && asks < kStatusAsks; ++asks) {
                waiter_.wait({}, kStatusInterval);
                result = SearchAccessPointStatus(address, &error);
            }
        }
        if (result == 0) {
            char wan[64] = {};
            if (GetWanIpAddress(wan) == 0) s.wanAddressText = fieldText(wan);
            s.apFound = true;
            s.apAddressText = fieldText(address);
            int32_t present = 0;
            GetModemConfigure(s.apAddressText.c_str(), &present);
            s.modemPresent = present == 1;
            if (s.modemPresent) {
                ModemLoggingThread(s.apAddressText.c_str());
                clearModemValues();
            } else {
                const int32_t answer = GetPPPStat(s.apAddressText.data());
                if (answer != -1 && (answer >> 16) == 2) {
                    s.pppoeState = answer & 0xFFFF;
                    if (s.wanAddressText.empty()) s.wanAddressText = DORVEX_PLACEHOLDER_WAN_ADDRESS;
                    PPPoELoggingThread();
                } else {
                    s.pppoeState = -1;
                }
            }
        } else {
            s.apFound = false;
        }
    }
    if (s.portStatus == -1) {
        s.encryptionState = -1;
    } else {
        GetEncryption(&s.encryptionState);
    }
    if (s.portStatus == -1 || s.portStatus == 1 || s.portStatus == 2) {
        s.currentChannel = 0;
    } else {
        GetCurChannel(&s.currentChannel);
    }
}

void Panel::refreshStationList() {
    PanelState& s = state_;
    const std::array<std::string, kStationSlots> before = s.stationNames;
    s.stationCount = 0;
    if (s.portStatus == 3) {
        static LinkTestReply replies[kStationSlots];
        std::memset(replies, 0, sizeof replies);
        const int32_t n = WmpLinkTest(replies, 1, 1);
        if (n < 0) return;
        const int32_t answers = std::min<int32_t>(n, kStationSlots - 1);
        s.stationNames[0] = s.ownName;
        for (int32_t i = 0; i < answers; ++i) s.stationNames[i + 1] = fieldText(replies[i].stationName);
        s.stationCount = answers + 1;
    } else if (s.portStatus == 4 && s.apFound) {
        copyField(g_scanAddress, sizeof g_scanAddress, s.apAddressText);
        static char table[PELLIN_STATION_SLOTS][PELLIN_STATION_NAME_ROOM];
        int32_t count = 0;
        int32_t error = 0;
        ScanTessalStationThread(g_scanAddress);
        int32_t result = ScanTessalStationStatus(&table[0][0], &count, &error);
        for (int asks = 1; result > 0 && asks < kStatusAsks; ++asks) {
            waiter_.wait({}, kStatusInterval);
            result = ScanTessalStationStatus(&table[0][0], &count, &error);
        }
        if (result != 0) return;
        s.stationCount = std::clamp<int32_t>(count, 0, kStationSlots);
        for (int32_t i = 0; i < s.stationCount; ++i) s.stationNames[i] = fieldText(table[i]);
    } else {
        return;
    }

    // The own computer first, the others in byte order.
    if (s.stationCount > 0 && s.stationNames[0] != s.ownName) {
        for (int32_t j = 1; j < s.stationCount; ++j) {
            if (s.stationNames[j] == s.ownName) {
                std::swap(s.stationNames[0], s.stationNames[j]);
                break;
            }
        }
    }
    for (int32_t i = 1; i + 1 < s.stationCount; ++i) {
        for (int32_t j = i + 1; j < s.stationCount; ++j) {
            if (s.stationNames[j] < s.stationNames[i]) std::swap(s.stationNames[i], s.stationNames[j]);
        }
    }

    if (s.sharingEnabled) {
        for (int32_t i = 1; i < s.stationCount; ++i) {
            if (s.stationNames[i] != before[i]) s.peerListChanged = true;
        }
        if (!share_->checkDiskSpace()) {
            share_->disableForLowSpace();
            postMessage(kLowSpaceText, kCaption, true);
        } else if (s.peerListChanged) {
            share_->discoverPeers();
            s.peerListChanged = false;
        }
    }
}

void Panel::refreshOwnAddress() {
    char address[16] = {};
    state_.ownAddressText = LocalIPAddress(address) == 0 ? fieldText(address) : std::string();
}

void Panel::refreshAndRestart() {
    if (destroyed_) return;
    PanelState& s = state_;
    s.tickCounter = 1;
    GetPortStatus(&s.portStatus);
    fullRefresh();
    if (s.modemPresent != s.modemIconShown) {
        if (s.modemPresent) {
            updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
        } else {
            updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
            endIspDialogs();
        }
        s.modemIconShown = s.modemPresent;
    }
    refreshStationList();
    desktop_.startTimer(PanelTimer::kPoll, kPollPeriodMs);
    desktop_.startTimer(PanelTimer::kAddress, kAddressPeriodMs);
    refreshOwnAddress();
    if (s.sharingEnabled) {
        share_->resetSendQueue();
        for (int32_t i = 0; i < s.stationCount; ++i) s.receivingFrom[i] = 0;
        share_->discoverPeers();
    }
}

void Panel::endIspDialogs() {
    PanelState& s = state_;
    if (s.ispList == nullptr) return;
    if (s.ispDialogOpen) s.ispList->endDialog(0);
    if (s.ispListOpen) {
        if (s.ispList->dialogOpen()) {
            s.ispList->endDialog(0);
            s.ispList->clearDialogOpen();
        }
        s.ispList->close();
    }
}

void Panel::stopPolling() {
    // The poll runs on this same thread, so a tick is never under way while a caller of
    // this one runs outside it, and one that is under way (a caller inside it) cannot end
    // while we wait: stopping the timers is all there is to do.
    desktop_.stopTimer(PanelTimer::kPoll);
    desktop_.stopTimer(PanelTimer::kAddress);
}

bool Panel::takeModemRecord() {
    if (!state_.modemPresent) return false;
    ModemLogStatus record{};
    if (ModemLoggingStatus(&record) != 0 || record.connected != 1) return false;
    applyConnectedRecord(record);
    return true;
}

int Panel::mainIcon() const {
    return state_.portStatus == 3 ? kPeerIcon : kStateIconBase + std::min(number(state_.wirelessState), 4);
}

int Panel::modemIcon() const { return kDialIconBase + static_cast<int>(state_.dialState); }

std::string Panel::mainTip() const {
    if (state_.portStatus == 3) return trayTip(text(61228));
    return trayTip(text(61241 + std::min(number(state_.wirelessState), 4)));
}

std::string Panel::modemTip() const {
    switch (state_.dialState) {
    case DialState::kIdle:
        return trayTip(text(state_.errorCountdown > 0 ? modemErrorTip(state_.lastModemEvent) : 61267));
    case DialState::kDialling: return trayTip(text(61258));
    case DialState::kConnected:
        if (state_.connectTime == 0) return trayTip(text(61207));
        return elapsedWithinDay(ulvo::plat::clockSeconds() - state_.connectTime);
    }
    return {};
}

void Panel::updateTrayIcon(TrayIconId which, TrayOperation operation) {
    TrayIconRecord record;
    record.id = which;
    if (which == TrayIconId::kMain) {
        record.icon = mainIcon();
        record.tip = mainTip();
    } else {
        record.icon = modemIcon();
        record.tip = modemTip();
        window_->setIspButtonTip(operation == TrayOperation::kDelete ? std::string() : record.tip);
    }
    desktop_.tray(operation, record);
}

void Panel::trayMessage(TrayIconId which, TrayEvent event) {
    if (destroyed_) return;
    PanelState& s = state_;
    if (event == TrayEvent::kDoubleClick) {
        if (s.panelShown) {
            window_->bringToFront();
            return;
        }
        s.fastRefresh = true;
        window_->layout(LayoutMode::kShow);
        s.arrowCursorCount = 1;
        s.panelShown = true;
        if (!s.collapsed) desktop_.startTimer(PanelTimer::kCollapse, kCollapsePeriodMs);
    } else if (event == TrayEvent::kRightButtonUp) {
        const std::vector<MenuItem> items = which == TrayIconId::kMain ? wirelessMenu() : modemMenu();
        const int chosen = menuRunner_ ? menuRunner_(which, items) : 0;
        if (chosen != 0 && !destroyed_) command(chosen);
    }
}

std::vector<MenuItem> Panel::wirelessMenu() {
    PanelState& s = state_;
    std::vector<MenuItem> items;
    if (CheckRegistryAccess() == 0 && osIndex() < 5) {
        GetAccessPointList(s.profiles.data());
        const bool grey = s.switchingProfile || (s.toolBoxOpen && window_->toolBoxDialogOpen());
        for (int n = 1; n <= kProfileCount; ++n) {
            MenuItem item;
            item.command = kCmdProfileBase + n;
            item.text = std::to_string(n) + ". " + doubledAmpersands(fieldText(s.profiles[n - 1].configName));
            item.checked = n == s.currentProfile;
            item.enabled = !grey;
            items.push_back(item);
        }
    }
    if (profileSeparator_) items.push_back(MenuItem{});
    for (const auto& [textNumber, commandId] :
         {std::pair{61270, kCmdVendeloSetup}, {61208, kCmdHelp}, {61234, kCmdVersion}, {61210, kCmdExit}}) {
        items.push_back(MenuItem{commandId, text(textNumber)});
    }
    return items;
}

std::vector<MenuItem> Panel::modemMenu() {
    PanelState& s = state_;
    std::vector<MenuItem> items;
    if (s.ispList == nullptr) {
        ispHolder_ = isp_->makeListHolder();
        if (ispHolder_) {
            s.ispList = ispHolder_.get();
            s.ispListTemporary = true;
        }
    }
    int count = 0;
    if (s.ispList != nullptr) {
        s.ispList->load();
        count = s.ispList->entryCount();
    }
    const bool windowDialog = s.ispListOpen && s.ispList != nullptr && s.ispList->dialogOpen();
    for (int i = 0; i < kIspEntries; ++i) {
        MenuItem item;
        item.command = kCmdIspBase + i;
        const std::string name = s.ispList != nullptr ? s.ispList->entryName(i) : std::string();
        item.text = std::to_string(i + 1) + ". " + doubledAmpersands(name);
        item.checked = i == s.currentIsp;
        item.enabled = !(s.ispDialogOpen || i >= count + 1 || windowDialog);
        items.push_back(item);
    }
    items.push_back(MenuItem{});
    const bool dialling = s.dialState != DialState::kIdle;
    items.push_back(MenuItem{kCmdDisconnect, text(61209), dialling});
    items.push_back(MenuItem{kCmdConnect, text(61272), !dialling});
    for (const auto& [textNumber, commandId] :
         {std::pair{61270, kCmdVendeloSetup}, {61208, kCmdHelp}, {61234, kCmdVersion}, {61210, kCmdExit}}) {
        items.push_back(MenuItem{commandId, text(textNumber)});
    }
    if (s.ispListTemporary && !s.ispDialogOpen) dropIspHolder();
    return items;
}

void Panel::dropIspHolder() {
    if (state_.ispList == ispHolder_.get()) state_.ispList = nullptr;
    ispHolder_.reset();
    state_.ispListTemporary = false;
}

void Panel::command(int id) {
    if (destroyed_) return;
    PanelState& s = state_;
    if (id > kCmdProfileBase && id <= kCmdProfileBase + kProfileCount) {
        window_->openProfileFromMenu(id);
        return;
    }
    if (id >= kCmdIspBase && id < kCmdIspBase + kIspEntries) {
        openIspFromMenu(id);
        return;
    }
    switch (id) {
    case kCmdDisconnect:
        if (s.modemPresent) ForcedModemConnect(s.apAddressText.c_str(), 0);
        s.connectRequested = false;
        break;
    case kCmdHelp: desktop_.openHelp(kPanelHelpTopic); break;
    case kCmdVersion:
        aboutOpen_ = true;
        window_->runAboutBox(s.apAddressText);
        // Exit chosen while the box was up: the panel is gone, touch nothing more.
        if (!aboutOpen_ || destroyed_) return;
        aboutOpen_ = false;
        break;
    case kCmdExit:
        aboutOpen_ = false;
        desktop_.quit();
        break;
    case kCmdVendeloSetup: share_->vendeloSetup(); break;
    case kCmdConnect:
        if (s.modemPresent) {
            ForcedModemConnect(s.apAddressText.c_str(), 1);
            s.modemBusy = true;
            s.connectRequested = true;
        }
        break;
    default: break;
    }
}

int Panel::openIspFromMenu(int id) {
    if (destroyed_) return 0;
    PanelState& s = state_;
    if (!s.ispListOpen && !s.ispListTemporary) {
        ispHolder_ = isp_->makeListHolder();
        if (!ispHolder_) return 0;
        s.ispList = ispHolder_.get();
        s.ispListTemporary = true;
    }
    if (s.ispList == nullptr) return 0;
    IspListLink& list = *s.ispList;
    list.load();
    const int index = id - kCmdIspBase;
    list.setSelectedRegion(index + 7);
    const bool isNew = list.entryName(index).empty();
    s.ispDialogOpen = true;
    list.setMenuEditIndex(index);
    s.hoverCode = -1;
    window_->repaint();
    const int result = list.runDialog(isNew, index);
    if (destroyed_) return 0;
    if (result == -1 || result == 3) {
        // A dialog that never ran leaves nothing open: the menu offers the entries again.
        s.ispDialogOpen = false;
        list.setMenuEditIndex(-1);
        if (s.ispListTemporary) dropIspHolder();
        return 0;
    }
    if (s.ispListOpen && s.ispList != nullptr) {
        s.ispList->setMenuEditIndex(-1);
        s.ispList->clearDialogOpen();
        s.ispList->load();
    }
    window_->bringToFront();
    s.ispDialogOpen = false;
    if (s.ispListTemporary) dropIspHolder();
    window_->repaint();
    return 1;
}

void Panel::connectButton() {
    if (destroyed_ || !state_.modemPresent) return;
    state_.tickCounter = 50;
    ForcedModemConnect(state_.apAddressText.c_str(), 1);
    state_.modemBusy = true;
    state_.connectRequested = true;
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
}

void Panel::disconnectButton() {
    if (destroyed_ || !state_.modemPresent) return;
    PanelState& s = state_;
    s.tickCounter = 50;
    ForcedModemConnect(s.apAddressText.c_str(), 0);
    s.modemBusy = false;
    s.connectRequested = false;
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
    if (s.ispListOpen && s.ispList != nullptr) {
        if (s.currentIsp == -1) return;
        s.ispList->setEntryStored(s.currentIsp);
        s.currentIsp = -1;
        s.connectedIspName.clear();
        s.ispList->setInUseIndex(-1);
        s.ispList->redisplay();
    } else {
        s.currentIsp = -1;
        s.connectedIspName.clear();
        if (s.ispList != nullptr) s.ispList->setInUseIndex(-1);
    }
}

void Panel::openIspList(int x, int y) {
    if (destroyed_ || state_.ispListOpen) return;
    state_.ispListOpen = isp_->openWindow(x, y);
}

void Panel::focusIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->focusWindow();
}

void Panel::hideIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->hideWindow();
}

void Panel::showIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->showWindow();
}

void Panel::openNetworkConnections() {
    if (destroyed_) return;
    if (!desktop_.openNetworkConnections()) postMessage(kNoNetworkCommandText, kCaption, true);
}

void Panel::openHelp(const std::string& topic) { desktop_.openHelp(topic); }

void Panel::sessionChange(SessionChange change) {
    if (destroyed_) return;
    PanelState& s = state_;
    if (change == SessionChange::kConsoleConnect) {
        share_->loadVendeloSettings();
        if (s.modemPresent) takeModemRecord();
        refreshAndRestart();
        desktop_.startTimer(PanelTimer::kCollapse, kCollapsePeriodMs);
        window_->repaint();
    } else if (change == SessionChange::kConsoleDisconnect) {
        if (s.modemPresent && s.ispList != nullptr && s.ispList->hasWindow()) s.ispList->close();
        desktop_.stopTimer(PanelTimer::kPoll);
        desktop_.stopTimer(PanelTimer::kAddress);
        desktop_.stopTimer(PanelTimer::kCollapse);
    }
}

void Panel::postMessage(int textNumber, int titleNumber, bool information) {
    queued_.push_back(Queued{textNumber, titleNumber, information});
    if (tickDepth_ == 0) showQueuedMessages();
}

void Panel::showQueuedMessages() {
    while (!queued_.empty() && !destroyed_) {
        const Queued next = queued_.front();
        queued_.erase(queued_.begin());
        desktop_.message(next.text, next.title, next.information);
    }
}

}  // namespace wlumora
