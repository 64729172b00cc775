// The panel core from its creation to its end, and the message boxes it holds back until a
// tick has ended.
#include "panel/core/panel.h"

#include <algorithm>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "platform/machine.h"

#include "panel/core/panel_internal.h"

namespace wlumora {

using namespace detail;

std::mutex& detail::libraryLock() {
    static std::mutex lock;
    return lock;
}

Panel::Panel(const ulvo::ui::StringTable& strings, PanelDesktop& desktop)
    : strings_(strings), desktop_(desktop), sends_(std::make_shared<ModemSends>()) {
    state_.pollChanges = this;
    // The computer name as a 31-byte buffer holds it.
    state_.ownName = cutCharacters(ulvo::plat::machineFacts().computerName, 30);
    state_.japaneseUi = ulvo::plat::machineFacts().defaultLocale == ulvo::ui::kJapaneseLocale;
    refreshOwnAddress();
}

// A job under way is let go: it owns what it still touches and ends by itself.
Panel::~Panel() { stopRefresh(); }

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
    lib(GetPortStatus, &state_.portStatus);
    // The link's state and the main icon come at once; the first refresh (the search, the
    // modem, the stations: seconds) follows on the worker and adds the modem icon when it
    // finds a modem.
    int32_t quality = -1;
    if (state_.portStatus != -1 && state_.portStatus != 1 && state_.portStatus != 2) {
        lib(CommunicationQuality, &quality, &state_.txRate, &state_.currentChannel);
    }
    state_.wirelessState = wirelessStateFor(state_.portStatus, quality);
    if (state_.portStatus == 0 || state_.portStatus > 5) {
        // A status the card does not name: the quality decides, as for a link.
        state_.wirelessState = quality < 0 ? WirelessState::kNoCard
                               : quality == 0 ? WirelessState::kOutOfRange
                                              : static_cast<WirelessState>(std::min(quality, 3) - 1);
    }
    updateTrayIcon(TrayIconId::kMain, TrayOperation::kAdd);
    profileSeparator_ = lib(CheckRegistryAccess) == 0 && osIndex() < 5;
    profilesOffered_ = profileSeparator_;
    state_.fastRefresh = false;
    state_.tickCounter = 1;
    desktop_.startTimer(PanelTimer::kPoll, kPollPeriodMs);
    desktop_.startTimer(PanelTimer::kAddress, kAddressPeriodMs);
    if (osIndex() >= 5) desktop_.watchSession();
    startRefresh([](Pass& pass) {
        fullRefresh(pass);
        refreshStationList(pass);
        if (pass.s.modemPresent && !pass.stopped()) {
            pass.s.modemIconShown = true;
            updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kAdd);
        }
    });
}

void Panel::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The icons go first, then the windows; nothing here waits. A refresh under way is let go
    // with what it found, and the logging workers of the service library are left running:
    // the next start's full refresh stops and restarts them.
    updateTrayIcon(TrayIconId::kMain, TrayOperation::kDelete);
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    stopRefresh();
    later_.clear();
    // A window's library work under way is let go; what waits for it is not started.
    lane_.stop();
    laneQueue_.clear();
    laneDone_ = nullptr;
    desktop_.stopTimer(PanelTimer::kPoll);
    desktop_.stopTimer(PanelTimer::kAddress);
    desktop_.stopTimer(PanelTimer::kCollapse);
    // Every dialog that runs modally on top of the panel ends before the panel goes.
    window_->closeAll();
    endIspDialogs();
    if (state_.sharingEnabled) share_->closeVendelo();
    if (state_.componentReady) share_->endComponent();
    queued_.clear();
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
