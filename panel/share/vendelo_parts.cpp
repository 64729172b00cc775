/*
 * Binds the feature's core to the panel state by copying both ways around each core call. pull()
 * hands the core the panel's peer-list flag, the core call runs, then push() copies settings, peer
 * paths, receive marks and send state back for the panel to paint. Station names and dialogs pass
 * straight through to the panel.
 */
#include "panel/share/vendelo_parts.h"

namespace wlumora::share {

VendeloParts::VendeloParts(PanelState& state, std::function<void()> refreshStationList, ulvo::ui::Messages& messages,
                           VendeloDialogs& dialogs, VendeloPlace place)
    : state_(state),
      refresh_(std::move(refreshStationList)),
      dialogs_(dialogs),
      core_(*this, messages, std::move(place), state.ownName) {
    // Pushed at once so the panel shows the core's loaded values before its first call.
    push();
}

VendeloParts::~VendeloParts() = default;

std::string VendeloParts::stationName(int row) const {
    // A row outside 0 to kStationSlots-1 gives an empty name instead of indexing past the array.
    return row >= 0 && row < kStationSlots ? state_.stationNames[static_cast<size_t>(row)] : std::string();
}

void VendeloParts::refreshStationList() {
    // Pushed first so the panel's refresh sees the core's current send state, then pulled so the
    // core takes the peer-list flag the refresh may have changed.
    push();
    if (refresh_) refresh_();
    pull();
}

void VendeloParts::pull() { core_.peerListChanged = state_.peerListChanged ? 1 : 0; }

void VendeloParts::push() {
    const VendeloSettings& s = core_.settings;
    state_.sharedFolder = s.sharedFolder;
    state_.sharingEnabled = s.sharingEnabled == 1;
    state_.confirmBeforeSend = s.confirmBeforeSend == 1;
    state_.overwriteSameName = s.overwriteSameName == 1;
    state_.componentReady = core_.componentReady;
    state_.peerListChanged = core_.peerListChanged == 1;
    for (size_t row = 0; row < kStationSlots; ++row) {
        state_.peerPath[row] = core_.peerPath[row];
        state_.receivingFrom[row] = core_.receivingFrom[row];
    }
    state_.sendToAll = core_.sendToAll == 1;
    state_.sendTarget = core_.sendTarget;
    state_.sendCurrent = core_.sendCurrent;
    state_.sendInProgress = core_.sendInProgress == 1;
}

void VendeloParts::startVendelo() {
    pull();
    core_.StartVendelo();
    push();
}

void VendeloParts::loadVendeloSettings() {
    LoadVendeloSettings(core_.place(), &core_.settings);
    push();
}

void VendeloParts::vendeloSetup() {
    // The dialog writes the settings file itself; a cancel leaves both the core and the state
    // untouched.
    if (!dialogs_.setup(core_.place())) return;
    pull();
    core_.applySettings();
    push();
}

bool VendeloParts::checkDiskSpace() { return CheckVendeloDiskSpace(core_.settings.sharedFolder); }

void VendeloParts::disableForLowSpace() {
    pull();
    core_.disableForLowSpace();
    push();
}

// The walk runs off the window's thread; its paths reach the state with the message that
// it ended (takeMessages).
void VendeloParts::discoverPeers() {
    pull();
    core_.startDiscovery();
    push();
}

void VendeloParts::resetSendQueue() {
    pull();
    core_.ResetSendQueue();
    // ResetSendQueue clears only the send queue, so the receive marks are cleared here as well.
    core_.receivingFrom.fill(0);
    push();
}

void VendeloParts::closeVendelo() {
    core_.CloseVendelo();
    push();
}

void VendeloParts::endComponent() {
    core_.endComponent();
    push();
}

void VendeloParts::dropFiles(const std::vector<std::filesystem::path>& items) {
    pull();
    core_.drop(items, state_.hoverCode, state_.scrollOffset);
    push();
}

void VendeloParts::doubleClicked(int code) {
    // With stationCount 10 and scrollOffset 2, the list is scrolled, so a double click at code 30
    // opens nothing.
    if (code == kOwnStationCode && (state_.stationCount <= kStationsShown || state_.scrollOffset == 0)) {
        dialogs_.openFolder(core_.settings.sharedFolder);
    }
}

void VendeloParts::takeMessages() {
    pull();
    core_.dispatchMessages();
    push();
}

}  // namespace wlumora::share
