// Sending and receiving: peer discovery, the drop and its send queue, the component's
// transfer codes, and receiving into the shared folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "panel/share/vendelo.h"
#include "ui/messages.h"
#include "platform/blocking.h"

namespace wlumora::share {
namespace {

struct Item {
    std::filesystem::path path;
    bool folder = false;  // a folder, or an item whose attributes cannot be read
    uint64_t size = 0;    // 0 for folders and items that do not open for reading
};

Item examine(const std::filesystem::path& path) {
    Item item{path};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        item.folder = true;
        return item;
    }
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0) item.size = static_cast<uint64_t>(st.st_size);
    return item;
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string doubledAmpersands(const std::string& name) {
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// A directory of the name space opened without a window, waited for and closed again.
struct ReadyDir {
    ReadyDir(CZRQInterface& component, const std::string& path)
        : dir(OpenLookupDir(component, path, 0)), ready(dir && dir->WaitDirReady(kReadyTries)) {}
    std::unique_ptr<CZRQLookupDir> dir;
    bool ready;
};

// The first row that holds the computer name takes the application path when it was found;
// false once a row took it, else found.
bool assignPath(std::array<std::string, kMaxStations>* paths, const std::vector<std::string>& stations,
                const std::string& computerName, const std::string& applicationPath, bool found) {
    const size_t rows = std::min(stations.size(), paths->size());
    for (size_t row = 0; row < rows; ++row) {
        if (stations[row] != computerName) continue;
        if (!found) return false;
        (*paths)[row] = applicationPath;
        return false;
    }
    return found;
}

}  // namespace

std::string plainFileName(const std::string& nickname) {
    const size_t cut = nickname.find_last_of("/\\:");
    const std::string base = cut == std::string::npos ? nickname : nickname.substr(cut + 1);
    std::string name;
    for (unsigned char c : base) {
        if (c >= 0x20 && c != 0x7F) name += static_cast<char>(c);
    }
    if (name.size() > kNicknameLimit) {
        size_t end = kNicknameLimit;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    if (name == "." || name == "..") return {};
    return name;
}

int Vendelo::NextPeerRow(int row) const {
    for (int r = row + 1; r < rows(); ++r) {
        if (!peerPath[r].empty()) return r;
    }
    return -1;
}

bool Vendelo::AssignPeerPath(const std::string& computerName, const std::string& applicationPath, bool found) {
    return assignPath(&peerPath, stationNames(), computerName, applicationPath, found);
}

// Every directory of a peer is read at most kPeerEntryLimit entries far.
Vendelo::PeerPaths Vendelo::findPeers(CZRQInterface& component, const std::vector<std::string>& stations) {
    PeerPaths found{};
    const int rows = static_cast<int>(std::min(stations.size(), static_cast<size_t>(kMaxStations)));
    const auto bounded = [](int32_t count) { return std::min(count, kPeerEntryLimit); };
    std::unique_ptr<CZRQLookupDir> root = OpenLookupDir(component, kRootPath, 0);
    const int32_t nodes = root ? root->GetEntryCount() : -1;
    if (root && nodes >= 1 && nodes <= kMaxStations) {
        for (int32_t n = 0; n < nodes; ++n) {
            const std::string node = root->GetEntryName(n);
            if (node.empty()) break;
            const std::string nodePath = std::string("\\") + node + "\\";
            ReadyDir info(component, nodePath + kComputerInformation);
            if (!info.ready) continue;
            const int32_t count = bounded(info.dir->GetEntryCount());
            for (int32_t e = 0; e < count; ++e) {
                const std::string entry = info.dir->GetEntryName(e);
                if (entry.empty()) break;
                if (entry != kComputerNameEntry) continue;
                // A node has one name: a peer that lists more is taken at its first.
                std::string computerName;
                info.dir->GetEntryValueString(e, &computerName);
                const std::string appsPath = nodePath + kApplicationsFolder;
                ReadyDir apps(component, appsPath);
                if (!apps.ready) break;
                std::string applicationPath;
                bool appFound = false;
                bool complete = true;
                const int32_t appCount = bounded(apps.dir->GetEntryCount());
                for (int32_t a = 0; a < appCount; ++a) {
                    const std::string app = apps.dir->GetEntryName(a);
                    if (app.empty()) {
                        complete = false;
                        break;
                    }
                    if (!appFound && equalsNoCase(app, kApplicationName)) {
                        applicationPath = appsPath + "\\" + app;
                        appFound = true;
                    }
                }
                if (complete) assignPath(&found, stations, computerName, applicationPath, appFound);
                break;
            }
        }
    }
    if (root) root->Close();
    for (int row = 0; row < rows; ++row) {
        std::string& path = found[static_cast<size_t>(row)];
        if (path.empty()) continue;
        // A station whose panel has no instance to send to is no peer.
        ReadyDir instances(component, path);
        const std::string instance =
            instances.ready && instances.dir->GetEntryCount() > 0 ? instances.dir->GetEntryName(0) : std::string();
        if (instance.empty()) path.clear();
        else path += "\\" + instance;
    }
    return found;
}

std::vector<std::string> Vendelo::stationNames() const {
    std::vector<std::string> names;
    for (int row = 0; row < rows(); ++row) names.push_back(host_.stationName(row));
    return names;
}

void Vendelo::DiscoverPeers() {
    for (std::string& path : peerPath) path.clear();
    host_.waitCursor(true);
    peerPath = findPeers(*peerComponent, stationNames());
    host_.waitCursor(false);
}

void Vendelo::startDiscovery() {
    if (discoveryRunning()) {
        discoveryAgain_ = true;
        return;
    }
    discoveryAgain_ = false;
    discoveryStations_ = stationNames();
    // Without the component nothing can be found, and nothing need wait for it.
    if (!componentReady) {
        for (std::string& path : peerPath) path.clear();
        return;
    }
    const uint32_t generation = ++discoveryGeneration_;
    discoveryRunning_ = true;
    worker_.post([component = peerComponent, lock = discoveryMutex_, discovered = discovered_,
                  stations = discoveryStations_, window = window_.handle(), message = discoveryMessage_, generation] {
        PeerPaths found = findPeers(*component, stations);
        {
            const std::lock_guard hold(*lock);
            *discovered = std::move(found);
        }
        p2p::Window::post(window, {message, generation, 0});
    });
}

// A row whose station changed while the walk ran gets nothing from it: the path found
// belongs to the station the row held, and the change asks for a walk of its own.
void Vendelo::discoveryEnded(uint32_t generation) {
    if (!discoveryRunning() || generation != discoveryGeneration_) return;
    discoveryRunning_ = false;
    PeerPaths found;
    {
        const std::lock_guard lock(*discoveryMutex_);
        found = std::move(*discovered_);
    }
    const std::vector<std::string> now = stationNames();
    for (size_t row = 0; row < peerPath.size(); ++row) {
        const bool same = row < now.size() && row < discoveryStations_.size() && now[row] == discoveryStations_[row];
        peerPath[row] = same ? found[row] : std::string();
    }
    if (discoveryAgain_) startDiscovery();
}

// The walk under way is let go: its end finds no walk awaited.
void Vendelo::finishDiscovery() {
    discoveryRunning_ = false;
    ++discoveryGeneration_;
    discoveryAgain_ = false;
}

void Vendelo::drop(const std::vector<std::filesystem::path>& items, int hoverCode, int scrollOffset) {
    host_.bringToFront();
    if (hoverCode < kBroadcastCode || hoverCode > kLastStationCode) return;
    const int row = hoverCode == kBroadcastCode ? -1 : scrollOffset + hoverCode - kFirstStationCode;
    if (row == 0) return;
    if (sendInProgress) {
        ShowVendeloMessage(VendeloMessage::kBusySending);
        return;
    }
    if (items.size() > kMaxDropItems) {
        ShowVendeloMessage(VendeloMessage::kTooMany);
        return;
    }
    std::vector<Item> examined;
    uint64_t total = 0;
    for (const std::filesystem::path& path : items) {
        examined.push_back(examine(path));
        total += examined.back().size;
    }
    if (total >= kDropByteLimit) {
        ShowVendeloMessage(VendeloMessage::kTooLarge);
        return;
    }
    if (NextPeerRow(0) == -1) return;
    if (row > 0 && (row >= rows() || peerPath[row].empty())) return;

    SendConfirmation confirmation;
    confirmation.recipient = row < 0 ? kBroadcastRecipient : doubledAmpersands(host_.stationName(row));
    for (const Item& item : examined) {
        confirmation.fileList += item.path.filename().string() + "\r\n";
        confirmation.folder = item.path.parent_path().string();
    }
    sendTarget = row;
    // A drop that sends nothing leaves no target behind: the panel's poll refreshes the
    // station list only while no send has a target.
    if (settings.confirmBeforeSend == 1 && !host_.confirmSend(confirmation)) {
        sendTarget = -1;
        return;
    }

    std::string folders;
    for (const Item& item : examined) {
        if (item.folder) folders += item.path.string() + "\r\n";
    }
    if (!folders.empty()) host_.folderNotice(text::kFoldersNotSent, folders);
    if (row < 0) sendToAll = 1;

    sendCurrent = 0;
    int taken = 0;
    for (const Item& item : examined) {
        if (item.folder) continue;
        if (sendToAll) {
            sendTarget = NextPeerRow(0);
            if (sendTarget == -1) {
                sendToAll = 0;
                sendTarget = rows() - 1;
            }
        }
        if (sendTarget < 0 || sendTarget >= rows() || peerPath[sendTarget].empty()) continue;
        sendQueuePath[taken] = item.path;
        sendQueueName[taken] = item.path.filename().string();
        if (taken == 0) {
            transferId[0] = sendQueued(0);
            if (transferId[0] == 0) {
                ShowVendeloMessage(VendeloMessage::kSendFailed);
                ResetSendQueue();
                return;
            }
        }
        ++taken;
        sendInProgress = 1;
    }
    if (taken == 0) {
        sendTarget = -1;
        sendToAll = 0;
    }
}

int32_t Vendelo::sendQueued(int position) {
    if (!appDir || sendTarget < 0 || sendTarget >= kMaxStations) return 0;
    return appDir->SendFile(sendQueuePath[position], sendQueueName[position], peerPath[sendTarget], window_.handle());
}

void Vendelo::SendNextFile() {
    const int c = sendCurrent;
    sendCurrent = c + 1;
    if (c + 1 < kQueueSize && !sendQueuePath[c + 1].empty()) {
        // the next file to the same row
    } else {
        const int next = sendTarget >= 0 ? NextPeerRow(sendTarget) : -1;
        if (!sendToAll || next == -1) {
            ResetSendQueue();
            return;
        }
        sendTarget = next;
        sendCurrent = 0;
    }
    transferId[sendCurrent] = sendQueued(sendCurrent);
    if (transferId[sendCurrent] == 0) {
        ShowVendeloMessage(VendeloMessage::kTransferError);
        ResetSendQueue();
    }
}

void Vendelo::ResendCurrentFile(int32_t id) {
    if (id == 0 || id != transferId[sendCurrent]) return;
    transferId[sendCurrent] = sendQueued(sendCurrent);
    if (transferId[sendCurrent] == 0) {
        ShowVendeloMessage(VendeloMessage::kTransferError);
        ResetSendQueue();
    }
}

void Vendelo::clearSendQueue() {
    transferId.fill(0);
    for (auto& path : sendQueuePath) path.clear();
    for (auto& name : sendQueueName) name.clear();
    sendTarget = -1;
    sendCurrent = 0;
    sendInProgress = 0;
    sendToAll = 0;
}

void Vendelo::ResetSendQueue() {
    clearSendQueue();
    host_.refreshStationList();
}

// Codes about our own sends count only for the file in transfer: a late answer for a
// transfer of a queue that was reset must not move or end a later queue.
void Vendelo::onFileTransfer(int32_t id, uint32_t code) {
    const bool current = sendInProgress == 1 && id != 0 && id == transferId[sendCurrent];
    switch (code) {
    case p2p::kTransferDelivered:
        if (current) SendNextFile();
        break;
    case p2p::kTransferIncoming: {
        if (!appDir) break;
        const std::string sender = appDir->GetSenderName(id);
        for (int row = 0; row < rows(); ++row) {
            if (!sender.empty() && peerPath[row] == sender) receivingFrom[row] = 1;
        }
        break;
    }
    case p2p::kTransferArrived: receive(id); break;
    case p2p::kTransferRetry: ResendCurrentFile(id); break;
    case p2p::kTransferAborted:
        if (!current) break;
        ResetSendQueue();
        clearReceiveMarks();
        ShowVendeloMessage(VendeloMessage::kTransferError);
        break;
    default: break;
    }
}

// The nickname comes from the peer: only its plain base name is used, and only as a
// name directly inside the shared folder.
void Vendelo::receive(int32_t id) {
    for (int row = 0; row < rows(); ++row) receivingFrom[row] = 0;
    if (!appDir) return;
    const std::string nickname = plainFileName(appDir->GetFileNickname(id));
    // Opened once: the check below and the move look at this folder, whatever its path
    // leads to meanwhile.
    const ulvo::plat::Folder shared = openSharedFolder(place_, settings.sharedFolder);
    struct stat st {};
    const bool named = shared.valid() && ulvo::plat::isPlainName(nickname);
    const bool exists = named && ::fstatat(shared.fd(), nickname.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // Nothing can be made of the file, or a folder holds its name: every way out that
    // keeps no file ends the transfer, so the component need not keep it.
    if (!named || (exists && S_ISDIR(st.st_mode))) {
        appDir->DropFile(id);
        return;
    }
    if (settings.overwriteSameName == 1 || !exists) {
        appDir->RecvFile(id, shared, nickname);
        return;
    }
    const std::string extension = std::filesystem::path(nickname).extension().string();
    const std::optional<std::filesystem::path> chosen =
        host_.saveAs(settings.sharedFolder, nickname, extension.empty() ? extension : extension.substr(1));
    if (chosen) appDir->RecvFile(id, *chosen);
    else appDir->DropFile(id);
}

}  // namespace wlumora::share
