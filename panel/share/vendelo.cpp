// The feature's life: start, the settings applied, the low-space shutdown, the close, and
// the component's messages. Sending and receiving are in vendelo_transfer.cpp.
#include "panel/share/vendelo.h"

namespace wlumora::share {
namespace {

// The message by which the discovery thread tells the window's thread that it has ended.
constexpr char kDiscoveryEndedMessage[] = "WLUMORA_DISCOVERY_ENDED";

}  // namespace

Vendelo::Vendelo(VendeloHost& host, ulvo::ui::Messages& messages, VendeloPlace place, std::string computerName)
    : peerComponent(std::move(computerName)),
      host_(host),
      messages_(messages),
      place_(std::move(place)),
      nodeChangeMessage_(p2p::registerWindowMessage(p2p::kMessageNodeChange)),
      lookupMessage_(p2p::registerWindowMessage(p2p::kMessageLookupDirectory)),
      transferMessage_(p2p::registerWindowMessage(p2p::kMessageFileTransfer)),
      discoveryMessage_(p2p::registerWindowMessage(kDiscoveryEndedMessage)) {
    p2p::registerWindowMessage(p2p::kMessageProfile);
}

Vendelo::~Vendelo() {
    finishDiscovery();
    if (settings.sharingEnabled == 1) CloseVendelo();
    endComponent();
}

void Vendelo::endComponent() {
    finishDiscovery();
    if (componentReady) peerComponent.Uninitialize();
    componentReady = false;
}

void Vendelo::ShowVendeloInitFailed() {
    messages_.show(text::kInitFailed, text::kPanelTitle, ulvo::ui::Icon::kInformation);
}

void Vendelo::ShowVendeloMessage(VendeloMessage kind) {
    static constexpr int kNumbers[] = {text::kTooLarge,      text::kTooMany,       text::kSendFailed,
                                       text::kTransferError, text::kBusySending,   text::kAdminRequired};
    messages_.show(kNumbers[static_cast<int>(kind)], text::kPanelTitle, ulvo::ui::Icon::kInformation);
}

void Vendelo::StartVendelo() {
    LoadVendeloSettings(place_, &settings);
    if (!CheckVendeloDiskSpace(settings.sharedFolder)) {
        settings.sharingEnabled = 0;
        SaveVendeloSettings(place_, settings);
    }
    if (settings.sharingEnabled == 1) startComponent();
}

// Without an application directory nothing can be sent or received, so a failed open of
// it fails the start as a missing root directory does.
void Vendelo::startComponent() {
    host_.acceptDrops(true);
    openSharedFolder(place_, settings.sharedFolder);
    if (componentReady || peerComponent.Initialize()) {
        componentReady = true;
        peerComponent.RegisterWnd(window_.handle());
        appDir = peerComponent.OpenAPDir(kApplicationName, window_.handle());
        rootDir = OpenLookupDir(peerComponent, kRootPath, window_.handle());
        if (!rootDir || !appDir) {
            ShowVendeloInitFailed();
            settings.sharingEnabled = 0;
            SaveVendeloSettings(place_, settings);
            CloseVendelo();
        }
    } else {
        ShowVendeloInitFailed();
        settings.sharingEnabled = 0;
        SaveVendeloSettings(place_, settings);
    }
}

void Vendelo::applySettings() {
    const int32_t wasEnabled = settings.sharingEnabled;
    LoadVendeloSettings(place_, &settings);
    if (settings.sharingEnabled == 1 && wasEnabled != 1) {
        startComponent();
        if (rootDir) {
            startDiscovery();
            peerListChanged = 1;
        }
    } else if (settings.sharingEnabled != 1 && wasEnabled == 1) {
        turnOff();
        for (std::string& path : peerPath) path.clear();
        peerListChanged = 1;
    }
}

// A send under way ends with the feature: nothing would deliver its next file.
void Vendelo::turnOff() {
    host_.acceptDrops(false);
    CloseVendelo();
    clearSendQueue();
    clearReceiveMarks();
}

void Vendelo::CloseVendelo() {
    if (appDir) {
        appDir->Close();
        appDir.reset();
    }
    if (rootDir) {
        rootDir->Close();
        rootDir.reset();
    }
    peerComponent.DeregisterWnd(window_.handle());
}

void Vendelo::stationListRefreshed(const std::vector<std::string>& previous) {
    if (settings.sharingEnabled != 1) return;
    for (int row = 1; row < rows(); ++row) {
        if (static_cast<size_t>(row) >= previous.size() || previous[row] != host_.stationName(row)) {
            peerListChanged = 1;
        }
    }
    if (!CheckVendeloDiskSpace(settings.sharedFolder)) {
        disableForLowSpace();
        messages_.show(text::kLowSpace, text::kPanelTitle, ulvo::ui::Icon::kInformation);
    } else if (peerListChanged == 1) {
        startDiscovery();
        peerListChanged = 0;
    }
}

void Vendelo::disableForLowSpace() {
    settings.sharingEnabled = 0;
    SaveVendeloSettings(place_, settings);
    turnOff();
}

void Vendelo::restarted() {
    if (settings.sharingEnabled != 1) return;
    ResetSendQueue();
    clearReceiveMarks();
    startDiscovery();
}

bool Vendelo::handleMessage(const p2p::WindowMessage& message) {
    if (message.message == nodeChangeMessage_ || message.message == lookupMessage_) {
        peerListChanged = 1;
        return true;
    }
    if (message.message == transferMessage_) {
        onFileTransfer(static_cast<int32_t>(message.wparam), message.lparam);
        return true;
    }
    if (message.message == discoveryMessage_) {
        discoveryEnded(message.wparam);
        return true;
    }
    return false;
}

void Vendelo::dispatchMessages() {
    window_.dispatch([this](const p2p::WindowMessage& message) { handleMessage(message); });
}

void Vendelo::clearReceiveMarks() { receivingFrom.fill(0); }

int Vendelo::rows() const { return std::min(host_.stationCount(), kMaxStations); }

}  // namespace wlumora::share
