// Panels' shared-folder cores exchanging files through the lab's component: discovery, the
// drop and its limits, the send queue and the broadcast, receiving with overwrite or Save
// As, the codes of failed transfers, hostile nicknames, and the feature's start and close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/blocking.h"
#include "platform/whole_file.h"
#include "tests/share/panel_peer.h"
#include "tests/share/share_fixture.h"

namespace wlumora::share {
namespace {

constexpr char kPlenty[] = "1000000000000";

std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename());
    return names;
}

class TransferTest : public ShareLabTest {
protected:
    void SetUp() override {
        const char* before = std::getenv("ULVO_DISK_FREE");
        if (before) savedFree_ = before;
        ::setenv("ULVO_DISK_FREE", kPlenty, 1);
        ShareLabTest::SetUp();
    }
    void TearDown() override {
        peers.clear();
        if (savedFree_) ::setenv("ULVO_DISK_FREE", savedFree_->c_str(), 1);
        else ::unsetenv("ULVO_DISK_FREE");
        ShareLabTest::TearDown();
    }

    PanelPeer& add(const std::string& name, const std::string& settings = {}) {
        peers.push_back(std::make_unique<PanelPeer>(name, folder, settings));
        return *peers.back();
    }

    // Starts every panel, gives each the station list (its own name first, then names),
    // and lets it find its peers; started runs between the start and the discovery.
    void startAll(const std::vector<std::string>& stations, const std::function<void()>& started = {}) {
        for (auto& p : peers) {
            p->start();
            ASSERT_EQ(p->core->settings.sharingEnabled, 1) << p->host.stations[0];
        }
        if (started) started();
        for (auto& p : peers) {
            const std::string own = p->host.stations[0];
            p->host.stations = {own};
            for (const std::string& s : stations) {
                if (s != own) p->host.stations.push_back(s);
            }
            p->core->DiscoverPeers();
        }
    }

    // Hands every panel its messages until done() holds (up to limit); observe runs after
    // each message.
    bool pumpUntil(const std::function<bool()>& done,
                   const std::function<void(const p2p::WindowMessage&)>& observe = {},
                   std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (auto& p : peers) {
                p->core->window().waitMessage(std::chrono::milliseconds(5));
                p->core->window().dispatch([&](const p2p::WindowMessage& m) {
                    p->core->handleMessage(m);
                    if (observe) observe(m);
                });
            }
            if (done()) return true;
        }
        return false;
    }

    std::filesystem::path file(const std::string& name, const std::string& content) {
        const std::filesystem::path path = folder / "outbox" / name;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, content);
        return path;
    }

    int slotCalls(int slot) {
        std::istringstream in(lab().ctl("p2p log"));
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find(" slot=" + std::to_string(slot) + " ") != std::string::npos) ++n;
        }
        return n;
    }

    // The calls of a slot the lab has seen, once at least `least` have come (within a bound):
    // the closes and the end run on the core's worker, after the core has gone on.
    int slotCallsReaching(int slot, int least) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int n = slotCalls(slot);
        for (; n < least && std::chrono::steady_clock::now() < end; n = slotCalls(slot)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return n;
    }

    std::vector<std::unique_ptr<PanelPeer>> peers;

private:
    std::optional<std::string> savedFree_;
};

constexpr int kRow1 = 31;  // the hover code of station row 1 while the list is not scrolled

TEST_F(TransferTest, TwoFilesReachThePeerOneAfterTheOther) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    startAll({"ALPHA", "BETA", "CHARLIE"});
    EXPECT_TRUE(a.host.acceptingDrops);
    ASSERT_FALSE(a.core->peerPath[1].empty());
    EXPECT_EQ(a.core->peerPath[1], "\\" + b.core->peerComponent->guid() + "\\Applications\\WLumora2.exe\\" +
                                       std::to_string(b.core->appDir->id()));
    EXPECT_EQ(a.core->NextPeerRow(0), 1);
    EXPECT_EQ(a.core->NextPeerRow(1), -1);

    a.core->drop({file("a.txt", "first file"), file("b.txt", "second")}, kRow1, 0);
    ASSERT_EQ(a.host.confirmations.size(), 1u);
    EXPECT_EQ(a.host.confirmations[0].recipient, "BETA");
    EXPECT_EQ(a.host.confirmations[0].fileList, "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(a.host.confirmations[0].folder, (folder / "outbox").string());
    EXPECT_EQ(a.core->sendInProgress, 1);
    EXPECT_EQ(a.core->sendTarget, 1);

    // At BETA, row 1 is ALPHA; row 0 is BETA itself and row 2 a station without the panel.
    std::set<int> marked;
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2; },
                          [&](const p2p::WindowMessage&) {
                              for (int row = 0; row < 3; ++row) {
                                  if (b.core->receivingFrom[row] == 1) marked.insert(row);
                              }
                          }));
    EXPECT_EQ(marked, std::set<int>{1}) << "the sender's row alone is marked while its file comes in";
    EXPECT_EQ(b.core->receivingFrom[1], 0);
    EXPECT_EQ(readFile(b.sharedFolder() / "a.txt"), "first file");
    EXPECT_EQ(readFile(b.sharedFolder() / "b.txt"), "second");
    EXPECT_EQ(a.core->sendTarget, -1);
    EXPECT_GE(a.host.refreshes, 1) << "the end of the queue refreshes the station list";
    EXPECT_TRUE(a.boxes.shown.empty());
    EXPECT_TRUE(b.boxes.shown.empty());
}

TEST_F(TransferTest, BroadcastSendsTheQueueToEachPeerInTurn) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    PanelPeer& d = add("DELTA");
    PanelPeer& g = add("GAMMA");
    // CHARLIE is a station without the panel. DELTA's panel lists its application but its
    // instances cannot be read, as when it ends in the middle of the walk: no peer either.
    startAll({"ALPHA", "BETA", "CHARLIE", "DELTA", "GAMMA"}, [&] {
        const std::string instances = "\\" + d.core->peerComponent->guid() + "\\Applications\\WLumora2.exe";
        lab().ctl("p2p fail 16 always 0x80070003", instances);
    });
    ASSERT_EQ(a.core->NextPeerRow(0), 1);
    ASSERT_EQ(a.core->NextPeerRow(1), 4);
    EXPECT_TRUE(a.core->peerPath[2].empty());
    EXPECT_TRUE(a.core->peerPath[3].empty());

    a.core->drop({file("one.txt", "1"), file("two.txt", "22")}, kBroadcastCode, 0);
    ASSERT_EQ(a.host.confirmations.size(), 1u);
    EXPECT_EQ(a.host.confirmations[0].recipient, "BroadCast");
    EXPECT_EQ(a.core->sendToAll, 1);
    // The sender's row and queue position at each step: a file goes out only when the one
    // before it was delivered, and the second peer's turn starts only after the first
    // peer's last delivery. Seen from the sender, as the receivers take their arrivals in
    // their own time.
    using Step = std::pair<int, int>;
    std::vector<Step> steps{{a.core->sendTarget, a.core->sendCurrent}};
    ASSERT_TRUE(pumpUntil(
        [&] {
            return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2 &&
                   filesIn(g.sharedFolder()).size() == 2;
        },
        [&](const p2p::WindowMessage&) {
            const Step now{a.core->sendTarget, a.core->sendCurrent};
            if (a.core->sendInProgress == 1 && now != steps.back()) steps.push_back(now);
        }));
    EXPECT_EQ(steps, (std::vector<Step>{{1, 0}, {1, 1}, {4, 0}, {4, 1}}));
    EXPECT_EQ(a.core->sendTarget, -1);
    EXPECT_EQ(filesIn(b.sharedFolder()), (std::set<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(readFile(b.sharedFolder() / "two.txt"), "22");
    EXPECT_EQ(readFile(g.sharedFolder() / "two.txt"), "22");
    EXPECT_TRUE(filesIn(d.sharedFolder()).empty());
    EXPECT_EQ(a.core->sendToAll, 0);
}

TEST_F(TransferTest, OverwriteOffAsksForAnotherName) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA", "110");
    startAll({"ALPHA", "BETA"});
    writeFile(b.sharedFolder() / "a.txt", "old");

    a.core->drop({file("a.txt", "new")}, kRow1, 0);
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && !b.host.saveAsAsked.empty(); }));
    ASSERT_EQ(b.host.saveAsAsked.size(), 1u);
    EXPECT_EQ(b.host.saveAsAsked[0].folder, std::filesystem::canonical(b.sharedFolder()));
    EXPECT_EQ(b.host.saveAsAsked[0].name, "a.txt");
    EXPECT_EQ(b.host.saveAsAsked[0].extension, "txt");
    EXPECT_EQ(filesIn(b.sharedFolder()), std::set<std::string>{"a.txt"}) << "cancel leaves the folder as it was";
    EXPECT_EQ(readFile(b.sharedFolder() / "a.txt"), "old");

    b.host.saveAsAnswers.push_back(b.sharedFolder() / "a (2).txt");
    a.core->drop({file("a.txt", "new")}, kRow1, 0);
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2; }));
    EXPECT_EQ(readFile(b.sharedFolder() / "a (2).txt"), "new");
    EXPECT_EQ(readFile(b.sharedFolder() / "a.txt"), "old");

    // With overwrite on, the file is replaced without a question.
    PanelPeer& c = add("CHARLIE");
    c.start();
    c.host.stations = {"CHARLIE", "ALPHA"};
    a.host.stations = {"ALPHA", "BETA", "CHARLIE"};
    a.core->DiscoverPeers();
    writeFile(c.sharedFolder() / "a.txt", "old");
    a.core->drop({file("a.txt", "newer")}, kRow1 + 1, 0);
    ASSERT_TRUE(pumpUntil([&] { return readFile(c.sharedFolder() / "a.txt") == "newer"; }));
    EXPECT_TRUE(c.host.saveAsAsked.empty());
}

TEST_F(TransferTest, DropLimitsOnCountAndSize) {
    PanelPeer& a = add("ALPHA");
    add("BETA");
    startAll({"ALPHA", "BETA"});
    a.host.confirmAnswer = false;  // a drop that passes its checks stops at the confirmation

    std::vector<std::filesystem::path> many;
    for (int i = 0; i < 257; ++i) many.push_back(file("f" + std::to_string(i), "x"));
    const auto sized = [&](const std::string& name, uint64_t size) {
        const std::filesystem::path path = file(name, "");
        std::filesystem::resize_file(path, size);
        return path;
    };
    // An item whose attributes cannot be read: a link to nothing.
    const std::filesystem::path unreadable = folder / "outbox" / "gone";
    std::filesystem::create_symlink(folder / "nothing-here", unreadable);
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> items;
        int box;  // 0: accepted
    };
    const Case cases[] = {
        {"256 items", std::vector<std::filesystem::path>(many.begin(), many.begin() + 256), 0},
        {"257 items", many, 61285},
        {"one byte below the limit", {sized("big1", 104'857'598), file("one", "1")}, 0},
        {"the limit itself", {sized("big2", 104'857'599), file("one", "1")}, 61284},
        {"beyond 32 bits", {sized("huge", 4'294'967'396ULL)}, 61284},
        {"folders and unreadable files count nothing", {sized("big3", 104'857'599), folder, unreadable}, 0},
    };
    for (const Case& c : cases) {
        a.host.confirmations.clear();
        a.boxes.clear();
        a.core->drop(c.items, kRow1, 0);
        if (c.box == 0) {
            EXPECT_EQ(a.host.confirmations.size(), 1u) << c.name;
            EXPECT_TRUE(a.boxes.shown.empty()) << c.name;
        } else {
            EXPECT_TRUE(a.host.confirmations.empty()) << c.name;
            EXPECT_EQ(a.boxes.textNumbers(), std::vector<int>{c.box}) << c.name;
        }
        EXPECT_EQ(a.core->sendInProgress, 0) << c.name;
        EXPECT_EQ(a.core->sendTarget, -1) << c.name << ": a cancelled drop leaves no target";
    }
}

TEST_F(TransferTest, DropTargetsThatSendNothing) {
    PanelPeer& a = add("ALPHA");
    add("BETA");
    startAll({"ALPHA", "BETA", "CHARLIE"});
    const std::filesystem::path one = file("one.txt", "1");
    struct Case {
        const char* name;
        int hoverCode, scrollOffset;
    };
    const Case cases[] = {
        {"this computer's own row", 30, 0},
        {"a station without the panel", 32, 0},
        {"below the station list", 35, 0},
        {"no label", 28, 0},
        {"past the labels", 38, 0},
        {"scrolled onto this computer", 31, -1},
    };
    for (const Case& c : cases) {
        a.core->drop({one}, c.hoverCode, c.scrollOffset);
        EXPECT_TRUE(a.host.confirmations.empty()) << c.name;
        EXPECT_TRUE(a.boxes.shown.empty()) << c.name;
        EXPECT_EQ(a.core->sendInProgress, 0) << c.name;
    }

    // While a send runs, a drop is refused and the send goes on.
    a.core->drop({one, file("two.txt", "2")}, kRow1, 0);
    ASSERT_EQ(a.core->sendInProgress, 1);
    a.core->drop({file("three.txt", "3")}, kRow1, 0);
    EXPECT_EQ(a.boxes.textNumbers(), std::vector<int>{61307});
    EXPECT_TRUE(a.core->sendQueuePath[2].empty());
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(peers[1]->sharedFolder()).size() == 2; }));
    EXPECT_EQ(filesIn(peers[1]->sharedFolder()), (std::set<std::string>{"one.txt", "two.txt"}));
}

TEST_F(TransferTest, FolderInTheDropIsListedAndNotSent) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    startAll({"ALPHA", "BETA"});
    const std::filesystem::path sub = folder / "outbox" / "pictures";
    std::filesystem::create_directories(sub);
    a.core->settings.confirmBeforeSend = 0;
    a.core->drop({file("a.txt", "a"), sub, file("b.txt", "b")}, kRow1, 0);
    EXPECT_TRUE(a.host.confirmations.empty()) << "confirmation off";
    ASSERT_EQ(a.host.notices.size(), 1u);
    EXPECT_EQ(a.host.notices[0].first, 61293);
    EXPECT_EQ(a.host.notices[0].second, sub.string() + "\r\n");
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2; }));
    EXPECT_EQ(filesIn(b.sharedFolder()), (std::set<std::string>{"a.txt", "b.txt"}));

    // Only folders: nothing to send, no target left behind.
    a.host.notices.clear();
    a.core->drop({sub}, kRow1, 0);
    EXPECT_EQ(a.host.notices.size(), 1u);
    EXPECT_EQ(a.core->sendInProgress, 0);
    EXPECT_EQ(a.core->sendTarget, -1);
}

TEST_F(TransferTest, FailedTransfersAbortOrRepeat) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    startAll({"ALPHA", "BETA"});
    // A repeat asked for no transfer, while nothing is sent, repeats nothing.
    const uint32_t transfer = p2p::registerWindowMessage(p2p::kMessageFileTransfer);
    const int idleRefreshes = a.host.refreshes;
    a.core->handleMessage({transfer, 0, p2p::kTransferRetry});
    EXPECT_TRUE(a.boxes.shown.empty());
    EXPECT_EQ(a.host.refreshes, idleRefreshes);
    lab().ctl("p2p fail-transfers 1");
    a.core->drop({file("a.txt", "a"), file("b.txt", "b")}, kRow1, 0);
    const int refreshes = a.host.refreshes;
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0; }));
    EXPECT_EQ(a.boxes.textNumbers(), std::vector<int>{61306});
    EXPECT_EQ(a.host.refreshes, refreshes + 1);
    EXPECT_TRUE(a.core->sendQueuePath[1].empty());
    EXPECT_TRUE(filesIn(b.sharedFolder()).empty());

    a.boxes.clear();
    lab().ctl("p2p fail-transfers 1 retry");
    a.core->drop({file("a.txt", "a"), file("b.txt", "b")}, kRow1, 0);
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2; }));
    EXPECT_TRUE(a.boxes.shown.empty()) << "a repeated transfer goes through";
    EXPECT_EQ(filesIn(b.sharedFolder()), (std::set<std::string>{"a.txt", "b.txt"}));

    // A transfer that cannot start gives the first file's message.
    a.boxes.clear();
    lab().ctl("p2p fail 34 1");
    a.core->drop({file("c.txt", "c")}, kRow1, 0);
    EXPECT_EQ(a.boxes.textNumbers(), std::vector<int>{61305});
    EXPECT_EQ(a.core->sendInProgress, 0);
}

TEST_F(TransferTest, LateAnswerOfAResetQueueLeavesTheNextOneAlone) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    startAll({"ALPHA", "BETA"});
    lab().ctl("p2p fail-transfers 1");
    a.core->drop({file("lost.txt", "x")}, kRow1, 0);
    a.core->restarted();  // a profile switch resets the queue while the file is on its way
    EXPECT_EQ(a.core->sendInProgress, 0);
    a.core->drop({file("y.txt", "y"), file("z.txt", "z")}, kRow1, 0);
    ASSERT_TRUE(pumpUntil([&] { return a.core->sendInProgress == 0 && filesIn(b.sharedFolder()).size() == 2; }));
    EXPECT_TRUE(a.boxes.shown.empty()) << "the old transfer's failure is not this queue's";
    EXPECT_EQ(filesIn(b.sharedFolder()), (std::set<std::string>{"y.txt", "z.txt"}));
}

// A peer of the lab that runs no panel: it sends what it likes, named as it likes, to one
// panel's instance.
struct HostileSender {
    explicit HostileSender(PanelPeer& target) : component("EVIL") {
        if (!component.Initialize()) return;
        dir = component.OpenAPDir(kApplicationName, window.handle());
        destination = "\\" + target.core->peerComponent->guid() + target.core->appDir->path() +
                      std::to_string(target.core->appDir->id());
    }
    // Sends source as the component's own calls allow, with the file in the component in
    // the given mode (what our own SendFile would never hand over); the transfer id, 0 on
    // failure.
    int32_t send(const std::filesystem::path& source, const std::string& nickname, mode_t mode) {
        p2p::Component* c = component.component();
        const std::string own = "\\" + component.guid() + dir->path() + std::to_string(dir->id());
        int32_t id = 0;
        std::string local;
        if (p2p::failed(c->prepareSend(destination, own, nickname, window.handle(), &id)) ||
            p2p::failed(c->transferFile(id, &local))) {
            return 0;
        }
        std::filesystem::copy_file(source, local, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(local, static_cast<std::filesystem::perms>(mode));
        return p2p::failed(c->startSend(id)) ? 0 : id;
    }

    CZRQInterface component;
    p2p::Window window;
    std::unique_ptr<CZRQAPDir> dir;
    std::string destination;
};

TEST_F(TransferTest, HostileNicknamesStayInsideTheSharedFolder) {
    PanelPeer& b = add("BETA");
    startAll({"BETA"});
    const std::filesystem::path shared = b.sharedFolder();
    const std::filesystem::path outside = folder / "outside.txt";
    writeFile(outside, "keep");
    std::filesystem::create_symlink(outside, shared / "link.txt");

    HostileSender evil(b);
    ASSERT_NE(evil.dir, nullptr);
    CZRQAPDir* sender = evil.dir.get();
    p2p::Window& window = evil.window;
    const std::string& destination = evil.destination;
    struct Case {
        std::string nickname;
        std::string arrivesAs;  // "": not received
    };
    const Case cases[] = {
        {"../../x1", "x1"},
        {"..\\x2", "x2"},
        {(folder / "x3").string(), "x3"},
        {"C:x4", "x4"},
        {"a\nb\x01\x7f.txt", "ab.txt"},
        {"caf\xc3\xa9 \xe2\x80\x94 1.txt", "caf\xc3\xa9 \xe2\x80\x94 1.txt"},
        {"link.txt", "link.txt"},
        {"..", ""},
        {"dir/..", ""},
        {"", ""},
        {std::string(300, 'n'), std::string(255, 'n')},
    };
    const std::filesystem::path source = file("payload", "payload");
    for (const Case& c : cases) {
        const std::set<std::string> before = filesIn(shared);
        ASSERT_NE(sender->SendFile(source, c.nickname, destination, window.handle()), 0);
        bool arrived = false;
        ASSERT_TRUE(pumpUntil([&] { return arrived; },
                              [&](const p2p::WindowMessage& m) { arrived = arrived || m.lparam == p2p::kTransferArrived; }))
            << c.nickname;
        ASSERT_FALSE(waitTransfer(window, p2p::kTransferDelivered).empty()) << c.nickname;
        std::set<std::string> added = filesIn(shared);
        for (const std::string& name : before) added.erase(name);
        if (c.arrivesAs.empty() || c.arrivesAs == "link.txt") {
            EXPECT_TRUE(added.empty()) << c.nickname;
        } else {
            EXPECT_EQ(added, std::set<std::string>{c.arrivesAs}) << c.nickname;
        }
    }
    EXPECT_FALSE(std::filesystem::is_symlink(shared / "link.txt")) << "the link is replaced, not written through";
    EXPECT_EQ(readFile(shared / "link.txt"), "payload");
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "x1"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x3") && readFile(folder / "x3") == "payload");

    // The shared folder itself a link out of the machine: nothing is received through it.
    const std::filesystem::path away = folder / "away";
    std::filesystem::create_directory(away);
    std::filesystem::rename(shared, folder / "shared-before");
    std::filesystem::create_symlink(away, shared);
    ASSERT_NE(sender->SendFile(source, "x5", destination, window.handle()), 0);
    bool arrived = false;
    ASSERT_TRUE(pumpUntil([&] { return arrived; },
                          [&](const p2p::WindowMessage& m) { arrived = arrived || m.lparam == p2p::kTransferArrived; }));
    ASSERT_FALSE(waitTransfer(window, p2p::kTransferDelivered).empty());
    EXPECT_TRUE(std::filesystem::is_empty(away));
    // Every transfer ended, also those whose name could not be used: the component keeps
    // no file of them.
    EXPECT_TRUE(std::filesystem::is_empty(lab().folder() / "p2p-spool"));
}

// The shared folder swapped for a link to a folder outside and back, again and again, while
// files arrive: the receive looks at the folder and moves the file into it through one
// handle, so none lands outside, whichever way each swap fell.
TEST_F(TransferTest, ASharedFolderSwappedForALinkDuringReceivesLeadsNowhereOutside) {
    constexpr int kArrivals = 120;
    PanelPeer& b = add("BETA");
    startAll({"BETA"});
    const std::filesystem::path shared = b.sharedFolder();
    const std::filesystem::path away = folder / "away";
    const std::filesystem::path swapped = folder / "swapped";
    std::filesystem::create_directory(away);
    std::filesystem::create_symlink(away, swapped);
    HostileSender sender(b);
    ASSERT_NE(sender.dir, nullptr);
    const std::filesystem::path source = file("payload", "payload");
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, shared.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int arrivals = 0;
    for (int i = 0; i < kArrivals; ++i) {
        const std::string name = "f" + std::to_string(i);
        ASSERT_NE(sender.dir->SendFile(source, name, sender.destination, sender.window.handle()), 0);
        bool arrived = false;
        ASSERT_TRUE(pumpUntil([&] { return arrived; },
                              [&](const p2p::WindowMessage& m) { arrived = arrived || m.lparam == p2p::kTransferArrived; }));
        ASSERT_FALSE(waitTransfer(sender.window, p2p::kTransferDelivered).empty());
        ++arrivals;
    }
    stop = true;
    swapper.join();
    if (std::filesystem::is_symlink(shared)) std::filesystem::rename(shared, folder / "link-last");
    std::printf("%d arrivals, %d swaps\n", arrivals, swaps.load());
    EXPECT_GT(swaps.load(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(away)) << filesIn(away).size() << " of " << kArrivals << " landed outside";
}

// What a peer sends arrives as an ordinary file of the receiving user's, whatever its
// mode; and every way a received file ends (placed, refused, not placed, not wanted) ends
// its transfer, so the component keeps nothing of it.
TEST_F(TransferTest, AHostilePeersFilesArrivePlainAndLeaveNothingBehind) {
    PanelPeer& b = add("BETA");
    startAll({"BETA"});
    const std::filesystem::path shared = b.sharedFolder();
    std::filesystem::create_directory(shared / "taken");
    writeFile(shared / "known.txt", "old");
    HostileSender evil(b);
    ASSERT_NE(evil.dir, nullptr);
    const std::filesystem::path spool = lab().folder() / "p2p-spool";
    const mode_t ordinary = ulvo::plat::ordinaryFileMode();
    ASSERT_EQ(ordinary, 0644 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());

    struct Case {
        const char* name;
        std::string nickname;
        mode_t sentMode;
        int overwrite;
        std::optional<std::filesystem::path> saveAs;  // the Save As answer, when one is asked
        std::string arrivesAs;                        // "": no file is added or changed
    };
    const Case cases[] = {
        {"open to all", "all.bin", 0777, 1, std::nullopt, "all.bin"},
        {"set-user-id", "suid.bin", 04755, 1, std::nullopt, "suid.bin"},
        {"set-user-id and set-group-id", "sgid.bin", 06777, 1, std::nullopt, "sgid.bin"},
        {"private to the sender", "private.bin", 0600, 1, std::nullopt, "private.bin"},
        {"over a file of the same name", "known.txt", 04777, 1, std::nullopt, "known.txt"},
        {"Save As to another name", "known.txt", 06755, 0, shared / "other.txt", "other.txt"},
        {"Save As cancelled", "known.txt", 0644, 0, std::nullopt, ""},
        {"Save As to a place that cannot take it", "known.txt", 0644, 0, shared / "no" / "such.txt", ""},
        {"a folder holds the name", "taken", 0644, 1, std::nullopt, ""},
        {"a folder holds the name, overwrite off", "taken", 0644, 0, std::nullopt, ""},
        {"an unusable name", "..", 0644, 1, std::nullopt, ""},
    };
    const std::filesystem::path source = file("payload", "payload");
    for (const Case& c : cases) {
        writeFile(shared / "known.txt", "old");
        b.core->settings.overwriteSameName = c.overwrite;
        b.host.saveAsAnswers = {c.saveAs};
        const std::set<std::string> before = filesIn(shared);
        ASSERT_NE(evil.send(source, c.nickname, c.sentMode), 0) << c.name;
        bool arrived = false;
        ASSERT_TRUE(pumpUntil([&] { return arrived; },
                              [&](const p2p::WindowMessage& m) { arrived = arrived || m.lparam == p2p::kTransferArrived; }))
            << c.name;
        // The sender hears of the delivery once the component dropped the sender's copy.
        ASSERT_FALSE(waitTransfer(evil.window, p2p::kTransferDelivered).empty()) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(spool)) << c.name << ": the component keeps nothing";
        if (c.arrivesAs.empty()) {
            EXPECT_EQ(filesIn(shared), before) << c.name;
            EXPECT_EQ(readFile(shared / "known.txt"), "old") << c.name;
            continue;
        }
        const std::filesystem::path arrivedFile = shared / c.arrivesAs;
        EXPECT_EQ(readFile(arrivedFile), "payload") << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(arrivedFile.c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, ordinary) << c.name;
        std::filesystem::remove(arrivedFile);
    }
}

TEST_F(TransferTest, TurningOffResetsTheQueueAndClosesOnce) {
    PanelPeer& a = add("ALPHA");
    add("BETA");
    startAll({"ALPHA", "BETA"});
    a.core->drop({file("a.txt", "a"), file("b.txt", "b")}, kRow1, 0);
    ASSERT_EQ(a.core->sendInProgress, 1);

    writeFile(a.place.settingsFile(), a.place.programDrive + "\n011");
    lab().ctl("p2p log-clear");
    a.core->applySettings();
    EXPECT_EQ(a.core->settings.sharingEnabled, 0);
    EXPECT_EQ(a.core->sendInProgress, 0);
    EXPECT_EQ(a.core->sendTarget, -1);
    EXPECT_TRUE(a.core->sendQueuePath[1].empty());
    EXPECT_FALSE(a.host.acceptingDrops);
    EXPECT_EQ(a.core->appDir, nullptr);
    EXPECT_EQ(a.core->rootDir, nullptr);
    EXPECT_TRUE(a.core->peerPath[1].empty());
    EXPECT_EQ(a.core->peerListChanged, 1);
    // The late delivery of the file in flight moves nothing.
    pumpUntil([] { return false; }, {}, std::chrono::milliseconds(500));
    EXPECT_EQ(a.core->sendInProgress, 0);

    peers.erase(peers.begin());
    EXPECT_EQ(slotCallsReaching(8, 1), 1) << "the component ends with the panel";
    EXPECT_EQ(slotCalls(37), 1) << "the application directory is closed once";
    EXPECT_EQ(slotCalls(17), 1) << "and the root directory";
}

// The component's start, a walk and the panel's end, each asked on a thread that may not
// wait, as the panel's window thread asks them: the calls run on the core's worker, in order.
TEST_F(TransferTest, TheComponentStartsWalksAndEndsOffTheWindowsThread) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    b.start();
    const ulvo::plat::MayNotWait windowThread;
    a.core->StartVendelo();
    EXPECT_TRUE(a.core->componentStarting());
    EXPECT_FALSE(a.core->componentReady) << "ready only once the start's reply is taken";
    {
        const ulvo::plat::AllowBlocking harness(ulvo::plat::Blocking::kTestHarness);
        a.awaitStart();
    }
    EXPECT_TRUE(a.core->componentReady);
    EXPECT_NE(a.core->appDir, nullptr);
    EXPECT_NE(a.core->rootDir, nullptr);
    EXPECT_EQ(a.core->settings.sharingEnabled, 1);

    a.host.stations = {"ALPHA", "BETA"};
    a.core->startDiscovery();
    EXPECT_TRUE(a.core->discoveryRunning());
    lab().ctl("p2p log-clear");
    peers.erase(peers.begin());  // the panel ends while its walk runs
    const ulvo::plat::AllowBlocking harness(ulvo::plat::Blocking::kTestHarness);
    EXPECT_EQ(slotCallsReaching(8, 1), 1) << "the component ends after the walk, on the worker";
    EXPECT_EQ(slotCalls(37), 1) << "the application directory is closed";
}

// A component that answers nothing, at the start and at the end: the window's thread asks
// and goes on; the feature comes up once the component answers, and the panel's end waits
// for nothing.
TEST_F(TransferTest, ASilentComponentHoldsNeitherTheStartNorTheEnd) {
    PanelPeer& a = add("ALPHA");
    const ulvo::plat::MayNotWait windowThread;
    lab().ctl("p2p silent on");
    a.core->StartVendelo();
    {
        const ulvo::plat::AllowBlocking harness(ulvo::plat::Blocking::kTestHarness);
        pumpUntil([] { return false; }, {}, std::chrono::milliseconds(300));
        EXPECT_TRUE(a.core->componentStarting()) << "no answer: still starting";
        EXPECT_FALSE(a.core->componentReady);
        lab().ctl("p2p silent off");
        a.awaitStart();
    }
    EXPECT_TRUE(a.core->componentReady);
    EXPECT_NE(a.core->rootDir, nullptr);

    const ulvo::plat::AllowBlocking harness(ulvo::plat::Blocking::kTestHarness);
    lab().ctl("p2p silent on");
    lab().ctl("p2p log-clear");
    {
        const ulvo::plat::MayNotWait stillTheWindowsThread;
        peers.clear();  // the panel's end, every close of it unanswered
    }
    lab().ctl("p2p silent off");
    EXPECT_EQ(slotCallsReaching(8, 1), 1) << "the end reaches the component once it answers";
}

TEST_F(TransferTest, TurningOnAgainFindsThePeers) {
    PanelPeer& a = add("ALPHA", "011");
    add("BETA");
    a.start();
    EXPECT_EQ(a.core->settings.sharingEnabled, 0);
    EXPECT_FALSE(a.core->componentReady);
    peers[1]->start();
    a.host.stations = {"ALPHA", "BETA"};
    writeFile(a.place.settingsFile(), a.place.programDrive + "\n111");
    a.core->applySettings();
    EXPECT_TRUE(a.host.acceptingDrops);
    a.awaitStart();
    ASSERT_TRUE(pumpUntil([&] { return !a.core->discoveryRunning(); }));
    EXPECT_FALSE(a.core->peerPath[1].empty());
    EXPECT_EQ(a.core->peerListChanged, 1);
}

TEST_F(TransferTest, LowSpaceTurnsTheFeatureOff) {
    PanelPeer& a = add("ALPHA");
    add("BETA");
    startAll({"ALPHA", "BETA"});
    a.core->drop({file("a.txt", "a")}, kRow1, 0);
    ::setenv("ULVO_DISK_FREE", "183500800", 1);
    a.core->stationListRefreshed(a.host.stations);
    EXPECT_EQ(a.boxes.textNumbers(), std::vector<int>{61283});
    EXPECT_EQ(a.core->settings.sharingEnabled, 0);
    EXPECT_EQ(readFile(a.place.settingsFile()).substr(a.place.programDrive.size()), "\n011");
    EXPECT_EQ(a.core->sendInProgress, 0);
    EXPECT_EQ(a.core->sendTarget, -1);
    EXPECT_FALSE(a.host.acceptingDrops);

    // At start: off and saved, without a message.
    PanelPeer& c = add("CHARLIE");
    c.start();
    EXPECT_EQ(c.core->settings.sharingEnabled, 0);
    EXPECT_TRUE(c.boxes.shown.empty());
    EXPECT_EQ(readFile(c.place.settingsFile()).substr(c.place.programDrive.size()), "\n011");
}

TEST_F(TransferTest, ChangedStationsBringDiscovery) {
    PanelPeer& a = add("ALPHA");
    add("BETA");
    startAll({"ALPHA"});
    a.core->peerListChanged = 0;
    EXPECT_EQ(a.core->NextPeerRow(0), -1);
    const std::vector<std::string> before = a.host.stations;
    a.host.stations = {"ALPHA", "BETA"};
    a.core->stationListRefreshed(before);
    EXPECT_EQ(a.core->peerListChanged, 0);
    ASSERT_TRUE(pumpUntil([&] { return !a.core->discoveryRunning(); }));
    EXPECT_EQ(a.core->NextPeerRow(0), 1);
}

// The panel's discovery walks the name space on a thread of its own: the window's thread
// goes on with its messages, and takes the paths found when the walk's end reaches it, for
// the rows that still hold the stations walked for. A request meanwhile walks once more.
TEST_F(TransferTest, DiscoveryWalksAsideAndTheWindowTakesWhatItFound) {
    PanelPeer& a = add("ALPHA");
    PanelPeer& b = add("BETA");
    PanelPeer& g = add("GAMMA");
    startAll({"ALPHA"});
    const std::string bPath =
        "\\" + b.core->peerComponent->guid() + b.core->appDir->path() + std::to_string(b.core->appDir->id());
    const std::string gPath =
        "\\" + g.core->peerComponent->guid() + g.core->appDir->path() + std::to_string(g.core->appDir->id());

    a.host.stations = {"ALPHA", "BETA"};
    a.core->startDiscovery();
    EXPECT_TRUE(a.core->discoveryRunning());
    EXPECT_TRUE(a.core->peerPath[1].empty()) << "nothing is taken before the window's thread hears of it";
    ASSERT_TRUE(pumpUntil([&] { return !a.core->discoveryRunning(); }));
    EXPECT_EQ(a.core->peerPath[1], bPath);

    // The list changes while a walk runs: the walk for the old rows gives the changed rows
    // nothing, and the second request walks the new rows.
    a.host.stations = {"ALPHA", "GAMMA"};
    a.core->startDiscovery();
    a.host.stations = {"ALPHA", "GAMMA", "BETA"};
    a.core->startDiscovery();
    ASSERT_TRUE(pumpUntil([&] { return !a.core->discoveryRunning(); }));
    EXPECT_EQ(a.core->peerPath[1], gPath);
    EXPECT_EQ(a.core->peerPath[2], bPath);

    // The feature's own requests walk aside too.
    a.host.stations = {"ALPHA", "BETA"};
    a.core->restarted();
    EXPECT_TRUE(a.core->discoveryRunning());
    ASSERT_TRUE(pumpUntil([&] { return !a.core->discoveryRunning(); }));
    EXPECT_EQ(a.core->peerPath[1], bPath);
    EXPECT_TRUE(a.core->peerPath[2].empty());
}

// A peer that publishes thousands of applications is read only so far: discovery costs no
// more for it, and a panel among the first entries is still found. A crowded name space is
// not read at all.
TEST_F(TransferTest, DiscoveryReadsOnlySoFarIntoAPeer) {
    PanelPeer& a = add("ALPHA");
    startAll({"ALPHA"});
    CZRQInterface evil("EVIL");
    ASSERT_TRUE(evil.Initialize());
    p2p::Window window;
    const std::unique_ptr<CZRQAPDir> instance = evil.OpenAPDir(kApplicationName, window.handle());
    ASSERT_NE(instance, nullptr);
    constexpr int kPublished = 1000;
    for (int i = 0; i < kPublished; ++i) {
        ASSERT_FALSE(p2p::failed(evil.component()->storeValue(
            -1, "\\" + evil.guid() + "\\Applications\\junk" + std::to_string(i) + "\\1\\x", "y")));
    }
    a.host.stations = {"ALPHA", "EVIL"};
    lab().ctl("p2p log-clear");
    a.core->DiscoverPeers();
    EXPECT_FALSE(a.core->peerPath[1].empty()) << "its panel comes first";
    EXPECT_LE(slotCalls(19), kPeerEntryLimit + 8) << "entry names read";

    // A name space of more nodes than the station list has rows is not walked at all, not
    // even for a panel among its first nodes.
    PanelPeer& b = add("BETA");
    b.start();
    a.host.stations = {"ALPHA", "BETA"};
    std::vector<std::unique_ptr<CZRQInterface>> crowd;
    for (const int nodes : {kMaxStations, kMaxStations + 1}) {
        while (3 + static_cast<int>(crowd.size()) < nodes) {  // ALPHA, EVIL and BETA are nodes too
            crowd.push_back(std::make_unique<CZRQInterface>("NODE" + std::to_string(crowd.size())));
            ASSERT_TRUE(crowd.back()->Initialize());
        }
        a.core->DiscoverPeers();
        EXPECT_EQ(a.core->peerPath[1].empty(), nodes > kMaxStations) << nodes << " nodes";
    }
}

TEST_F(TransferTest, FailedStartTurnsTheFeatureOff) {
    struct Case {
        const char* name;
        const char* fault;  // a lab command, or "" to stop the component's service
        bool componentReady;
    };
    const Case cases[] = {
        {"no component", "", false},
        {"the component does not start", "p2p fail 7 1", false},
        {"the application directory does not open", "p2p fail 36 1", true},
        {"the root directory does not open", "p2p fail 16 1", true},
    };
    for (const Case& c : cases) {
        PanelPeer& p = add(std::string("P") + std::to_string(peers.size()));
        if (*c.fault) lab().ctl(c.fault);
        else lab().stop();
        p.start();
        EXPECT_EQ(p.boxes.textNumbers(), std::vector<int>{61291}) << c.name;
        EXPECT_EQ(p.core->settings.sharingEnabled, 0) << c.name;
        EXPECT_EQ(p.core->componentReady, c.componentReady) << c.name;
        EXPECT_EQ(p.core->appDir, nullptr) << c.name;
        EXPECT_EQ(p.core->rootDir, nullptr) << c.name;
        EXPECT_EQ(readFile(p.place.settingsFile()).substr(p.place.programDrive.size()), "\n011") << c.name;
        if (!lab().running()) lab().start();
    }
}

}  // namespace
}  // namespace wlumora::share
