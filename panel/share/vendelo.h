// The shared-folder feature WirelessVendelo: its start and close with the panel, the
// settings applied after the dialog, the low-space shutdown, peer discovery, the drop of
// files on the panel with its send queue, and receiving into the shared folder.
//
// No Qt here. The panel gives what the feature needs of it through VendeloHost (its station
// list, its dialogs, the drop acceptance) and feeds the component's messages in with
// handleMessage(); tests drive the same core with a host of their own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "panel/share/vendelo_settings.h"
#include "panel/share/zrq.h"
#include "ui/messages.h"
#include "platform/serial_worker.h"

namespace wlumora::share {

// String numbers of the feature's texts in the panel's table.
namespace text {
constexpr int kPanelTitle = 61204;
constexpr int kLowSpace = 61283;
constexpr int kTooLarge = 61284;
constexpr int kTooMany = 61285;
constexpr int kInitFailed = 61291;
constexpr int kFoldersNotSent = 61293;
constexpr int kEnableLabel = 61294;
constexpr int kReceiveGroup = 61295;
constexpr int kSendGroup = 61296;
constexpr int kOverwrite = 61297;
constexpr int kSaveDifferent = 61298;
constexpr int kFolderLabel = 61299;
constexpr int kBrowse = 61300;
constexpr int kSameNameGroup = 61301;
constexpr int kConfirmLabel = 61302;
constexpr int kBrowseTitle = 61303;
constexpr int kCancel = 61304;
constexpr int kSendFailed = 61305;
constexpr int kTransferError = 61306;
constexpr int kBusySending = 61307;
constexpr int kAdminRequired = 61316;
}  // namespace text

constexpr int kMaxStations = 64;
constexpr int kQueueSize = 256;
constexpr size_t kMaxDropItems = 256;
constexpr uint64_t kDropByteLimit = 104'857'600;  // this many bytes in a drop are too many
constexpr int kReadyTries = 100;
constexpr int kBroadcastCode = 29;
constexpr int kFirstStationCode = 30;
constexpr int kLastStationCode = 37;
constexpr char kBroadcastRecipient[] = "BroadCast";
constexpr char kRootPath[] = "\\";
// The most entries discovery reads from one directory of a peer: a peer that publishes tens
// of thousands costs no more than one with this many.
constexpr int32_t kPeerEntryLimit = 256;
// The longest name a received file is given, in bytes.
constexpr size_t kNicknameLimit = 255;

// The kinds of the feature's message boxes.
enum class VendeloMessage { kTooLarge = 0, kTooMany = 1, kSendFailed = 2, kTransferError = 3, kBusySending = 4, kAdminRequired = 5 };

// What the send confirmation shows.
struct SendConfirmation {
    std::string recipient;  // "BroadCast", or the station's name with every "&" doubled
    std::string folder;     // the folder of the last item
    std::string fileList;   // each item's name followed by "\r\n"
};

class VendeloHost {
public:
    virtual ~VendeloHost() = default;
    virtual int stationCount() const = 0;
    virtual std::string stationName(int row) const = 0;
    virtual void refreshStationList() = 0;  // the panel's station-list refresh
    virtual void acceptDrops(bool accept) = 0;
    virtual void bringToFront() {}
    virtual void waitCursor(bool shown) { (void)shown; }
    // The send confirmation, modal; true for OK.
    virtual bool confirmSend(const SendConfirmation& confirmation) = 0;
    // The notice listing the folders of a drop.
    virtual void folderNotice(int messageNumber, const std::string& list) = 0;
    // Save As in folder with name proposed (overwrite prompt); nothing on cancel.
    virtual std::optional<std::filesystem::path> saveAs(const std::filesystem::path& folder, const std::string& name,
                                                        const std::string& defaultExtension) = 0;
};

// The plain base name a received nickname stands for: the part after the last "/", "\"
// or drive colon, without control characters, at most kNicknameLimit bytes (cut on a
// character boundary). Empty when nothing usable is left ("", ".", "..").
std::string plainFileName(const std::string& nickname);

class Vendelo {
public:
    Vendelo(VendeloHost& host, ulvo::ui::Messages& messages, VendeloPlace place, std::string computerName);
    // The close at the panel's end: the directories when sharing is on, then the component.
    ~Vendelo();
    Vendelo(const Vendelo&) = delete;
    Vendelo& operator=(const Vendelo&) = delete;

    // At the panel's creation.
    void StartVendelo();
    // After the settings dialog ended with OK (it wrote the file).
    void applySettings();
    // The shared-folder step of the panel's station-list refresh: previous holds the
    // names the rows had before it.
    void stationListRefreshed(const std::vector<std::string>& previous);
    // Low space while sharing: the feature off and saved, drops refused, the feature closed
    // and its send queue reset (the caller tells the user).
    void disableForLowSpace();
    // The panel's refresh after a profile switch or the console's return.
    void restarted();
    // Files dropped on the panel at hover code hoverCode.
    void drop(const std::vector<std::filesystem::path>& items, int hoverCode, int scrollOffset);
    // The component's messages, as the panel window receives them; false for others.
    bool handleMessage(const p2p::WindowMessage& message);
    // Takes every message waiting for the panel window (the panel's event loop calls it
    // when window().descriptor() is readable).
    void dispatchMessages();

    // Discovery on the caller's thread, waiting for the directories as it goes.
    void DiscoverPeers();
    // Discovery as the panel runs it: the name space is walked on a thread of its own for
    // the station list as it is now, so the window's thread never waits for a peer; the
    // found paths are taken on the window's thread with the message that the walk ended,
    // for each row that still holds the station it was walked for. A request while a walk
    // runs walks again once it has ended.
    void startDiscovery();
    bool discoveryRunning() const { return discoveryRunning_; }
    // The component's start (its connection and the first calls) runs on the worker; the
    // feature is up once its reply has come through the window's messages.
    bool componentStarting() const { return starting_ != nullptr; }
    bool AssignPeerPath(const std::string& computerName, const std::string& applicationPath, bool found);
    int NextPeerRow(int row) const;
    void SendNextFile();
    void ResendCurrentFile(int32_t transferId);
    void ResetSendQueue();
    void ShowVendeloMessage(VendeloMessage kind);
    void ShowVendeloInitFailed();
    void CloseVendelo();
    // Ends the component on the worker, after the walk and the closes posted before; the
    // window's thread goes on at once.
    void endComponent();

    p2p::Window& window() { return window_; }
    const VendeloPlace& place() const { return place_; }
    VendeloSettings settings;
    bool componentReady = false;
    // Shared with the worker's tasks, which may still run once this object has gone.
    std::shared_ptr<CZRQInterface> peerComponent;
    std::unique_ptr<CZRQAPDir> appDir;
    std::unique_ptr<CZRQLookupDir> rootDir;
    std::array<std::string, kMaxStations> peerPath{};
    int32_t peerListChanged = 1;
    std::array<int32_t, kMaxStations> receivingFrom{};
    int32_t sendToAll = 0;
    int32_t sendTarget = -1;
    int32_t sendCurrent = 0;
    int32_t sendInProgress = 0;
    std::array<std::filesystem::path, kQueueSize> sendQueuePath{};
    std::array<std::string, kQueueSize> sendQueueName{};
    std::array<int32_t, kQueueSize> transferId{};

private:
    using PeerPaths = std::array<std::string, kMaxStations>;
    // The walk of the name space for these station names; no member is touched.
    static PeerPaths findPeers(CZRQInterface& component, const std::vector<std::string>& stations);
    void discoveryEnded(uint32_t generation);
    struct ComponentStart;
    void componentStarted();
    void finishDiscovery();
    std::vector<std::string> stationNames() const;
    void startComponent();
    void turnOff();
    void clearSendQueue();
    void clearReceiveMarks();
    int32_t sendQueued(int position);
    void onFileTransfer(int32_t id, uint32_t code);
    void receive(int32_t id);
    int rows() const;

    VendeloHost& host_;
    ulvo::ui::Messages& messages_;
    VendeloPlace place_;
    p2p::Window window_;
    uint32_t nodeChangeMessage_, lookupMessage_, transferMessage_, discoveryMessage_, startedMessage_;
    // The component's start, the walks and the closes, in the order they were asked for.
    ulvo::plat::SerialWorker worker_;
    std::shared_ptr<ComponentStart> starting_;  // the start awaited, else null
    bool discoverWhenStarted_ = false;
    bool discoveryRunning_ = false;
    std::shared_ptr<std::mutex> discoveryMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<PeerPaths> discovered_ = std::make_shared<PeerPaths>();  // under discoveryMutex_
    std::vector<std::string> discoveryStations_;  // the rows the running walk is for
    bool discoveryAgain_ = false;
    uint32_t discoveryGeneration_ = 0;  // of the walk whose end is awaited
};

}  // namespace wlumora::share
