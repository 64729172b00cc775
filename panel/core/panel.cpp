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
    // Every read of the card at start waits on its driver, so each runs as the window's library
    // work, in the start's order: the card's own name, the shared folder, the first reads. The
    // main icon, the menus and the timers come when those return, so that nothing the user can
    // click acts on a state not yet read.
    useLibraries([] { UpdateOwnName(); }, [this] {
        {
            TickGuard guard(*this);
            share_->startVendelo();
        }
        auto first = std::make_shared<FirstReads>();
        useLibraries(
            [first] {
                GetPortStatus(&first->portStatus);
                // The link's state and the main icon come at once; the first refresh (the
                // search, the modem, the stations: seconds) follows on the worker and adds the
                // modem icon when it finds a modem.
                if (first->portStatus != -1 && first->portStatus != 1 && first->portStatus != 2) {
                    CommunicationQuality(&first->quality, &first->txRate, &first->currentChannel);
                }
                first->registryAccess = CheckRegistryAccess();
            },
            [this, first] { firstReadsReturned(*first); });
    });
}

void Panel::firstReadsReturned(const FirstReads& first) {
    {
        TickGuard guard(*this);
        state_.portStatus = first.portStatus;
        state_.txRate = first.txRate;
        state_.currentChannel = first.currentChannel;
        state_.wirelessState = wirelessStateFor(state_.portStatus, first.quality);
        if (state_.portStatus == 0 || state_.portStatus > 5) {
            // A status the card does not name: the quality decides, as for a link.
            state_.wirelessState = first.quality < 0    ? WirelessState::kNoCard
                                   : first.quality == 0 ? WirelessState::kOutOfRange
                                                        : static_cast<WirelessState>(std::min(first.quality, 3) - 1);
        }
        updateTrayIcon(TrayIconId::kMain, TrayOperation::kAdd);
        profileSeparator_ = first.registryAccess == 0 && osIndex() < 5;
        profilesOffered_ = profileSeparator_;
        state_.fastRefresh = false;
        state_.tickCounter = 1;
        started_ = true;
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
    // The panel asked for before the icon showed (no tray, a second start) opens now.
    if (openWhenStarted_ && !destroyed_) {
        openWhenStarted_ = false;
        trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    }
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
