// The feature's life: start, the settings applied, the low-space shutdown, the close, and
// the component's messages. Sending and receiving are in vendelo_transfer.cpp.
#include "panel/share/vendelo.h"

#include <utility>

namespace wlumora::share {
namespace {

// The messages by which the worker tells the window's thread that a walk or the component's
// start has ended.
constexpr char kDiscoveryEndedMessage[] = "WLUMORA_DISCOVERY_ENDED";
constexpr char kComponentStartedMessage[] = "WLUMORA_COMPONENT_STARTED";

}  // namespace

Vendelo::Vendelo(VendeloHost& host, ulvo::ui::Messages& messages, VendeloPlace place, std::string computerName)
    : peerComponent(std::make_shared<CZRQInterface>(std::move(computerName))),
      host_(host),
      messages_(messages),
      place_(std::move(place)),
      nodeChangeMessage_(p2p::registerWindowMessage(p2p::kMessageNodeChange)),
      lookupMessage_(p2p::registerWindowMessage(p2p::kMessageLookupDirectory)),
      transferMessage_(p2p::registerWindowMessage(p2p::kMessageFileTransfer)),
      discoveryMessage_(p2p::registerWindowMessage(kDiscoveryEndedMessage)),
      startedMessage_(p2p::registerWindowMessage(kComponentStartedMessage)) {
    p2p::registerWindowMessage(p2p::kMessageProfile);
}

// What the worker's start brought up, taken on the window's thread.
struct Vendelo::ComponentStart {
    std::mutex mutex;
    bool ready = false;
    std::unique_ptr<CZRQAPDir> appDir;
    std::unique_ptr<CZRQLookupDir> rootDir;
};

Vendelo::~Vendelo() {
    finishDiscovery();
    if (settings.sharingEnabled == 1) CloseVendelo();
    endComponent();
}

void Vendelo::endComponent() {
    finishDiscovery();
    // A start still under way ends with the same task: the component it brings up goes. What
    // that start opened is closed there too, before the component ends: the last hold of it
    // must not be the window's, which would close it through a component already gone.
    if (componentReady || starting_) {
        worker_.post([component = peerComponent, start = std::move(starting_)] {
            if (start) {
                const std::lock_guard lock(start->mutex);
                start->rootDir.reset();
                start->appDir.reset();
            }
            component->Uninitialize();
        });
    }
    starting_.reset();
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

// The component's first calls wait for it, so they run on the worker: a component that does
// not answer holds nothing of the panel, and the feature comes up when they return.
void Vendelo::startComponent() {
    host_.acceptDrops(true);
    openSharedFolder(place_, settings.sharedFolder);
    auto start = std::make_shared<ComponentStart>();
    starting_ = start;
    worker_.post([start, component = peerComponent, up = componentReady, window = window_.handle(),
                  message = startedMessage_] {
        {
            const std::lock_guard lock(start->mutex);
            start->ready = up || component->Initialize();
            if (start->ready) {
                component->RegisterWnd(window);
                start->appDir = component->OpenAPDir(kApplicationName, window);
                start->rootDir = OpenLookupDir(*component, kRootPath, window);
            }
        }
        p2p::Window::post(window, {message, 0, 0});
    });
}

// Without an application directory nothing can be sent or received, so a failed open of
// it fails the start as a missing root directory does.
void Vendelo::componentStarted() {
    if (!starting_) return;  // ended meanwhile
    const std::shared_ptr<ComponentStart> start = std::move(starting_);
    const std::lock_guard lock(start->mutex);
    const bool discover = std::exchange(discoverWhenStarted_, false);
    if (!start->ready) {
        ShowVendeloInitFailed();
        settings.sharingEnabled = 0;
        SaveVendeloSettings(place_, settings);
        return;
    }
    componentReady = true;
    appDir = std::move(start->appDir);
    rootDir = std::move(start->rootDir);
    if (settings.sharingEnabled != 1) {
        CloseVendelo();  // turned off while it started: what it opened is closed again
    } else if (!rootDir || !appDir) {
        ShowVendeloInitFailed();
        settings.sharingEnabled = 0;
        SaveVendeloSettings(place_, settings);
        CloseVendelo();
    } else if (discover) {
        startDiscovery();
        peerListChanged = 1;
    }
}

void Vendelo::applySettings() {
    const int32_t wasEnabled = settings.sharingEnabled;
    LoadVendeloSettings(place_, &settings);
    if (settings.sharingEnabled == 1 && wasEnabled != 1) {
        discoverWhenStarted_ = true;
        startComponent();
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

// The closes wait for the component, so they run on the worker, after what was asked before.
void Vendelo::CloseVendelo() {
    worker_.post([app = std::shared_ptr<CZRQAPDir>(std::move(appDir)),
                  root = std::shared_ptr<CZRQLookupDir>(std::move(rootDir)), component = peerComponent,
                  window = window_.handle()] {
        if (app) app->Close();
        if (root) root->Close();
        component->DeregisterWnd(window);
    });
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
    if (message.message == startedMessage_) {
        componentStarted();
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
