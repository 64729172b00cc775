// The wrappers of the peer-to-peer component against the lab's stand-in: every failure is
// a plain failure value and the thread's last error, the database lock is given back on
// every road, and files arrive whole, never through a link.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "panel/share/zrq.h"
#include "platform/clock.h"
#include "platform/winerror.h"
#include "tests/share/share_fixture.h"

namespace wlumora::share {
namespace {

using ulvo::plat::lastError;
using ulvo::plat::setLastError;

constexpr long kPointer = static_cast<long>(p2p::kPointer);

TEST(ZrqWithoutComponent, EveryOperationFailsWithPointerError) {
    CZRQInterface none("ALPHA");
    CZRQLookupDir dir("\\", &none);
    CZRQAPDir app(5, kApplicationName, &none);
    std::string text = "old";
    // Each lambda returns true only on what would count as success for its return shape: a
    // non-empty string, a non-null pointer, a count other than -1, a nonzero transfer id, or true.
    // GetEntryValueString also counts as success if it leaves "old" in place, so it must clear the
    // output as well as return false.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"Uninitialize", [&] { return none.Uninitialize(); }},
        {"RegisterWnd", [&] { return none.RegisterWnd(1); }},
        {"DeregisterWnd", [&] { return none.DeregisterWnd(1); }},
        {"GetGUIDString", [&] { return !none.GetGUIDString().empty(); }},
        {"UnlockDB", [&] { return none.UnlockDB(1); }},
        {"OpenAPDir", [&] { return none.OpenAPDir(kApplicationName, 1) != nullptr; }},
        {"Initialize(dir)", [&] { return dir.Initialize(0); }},
        {"GetEntryCount", [&] { return dir.GetEntryCount() != -1; }},
        {"GetEntryName", [&] { return !dir.GetEntryName(0).empty(); }},
        {"GetEntryValueString", [&] { return dir.GetEntryValueString(0, &text) || !text.empty(); }},
        {"Close(app)", [&] { return app.Close(); }},
        {"SendFile", [&] { return app.SendFile("/nonexistent", "x", "\\y", 1) != 0; }},
        {"RecvFile", [&] { return app.RecvFile(1, "/tmp/never"); }},
        {"DropFile", [&] { return app.DropFile(1); }},
        {"GetSenderName", [&] { return !app.GetSenderName(1).empty(); }},
        {"GetFileNickname", [&] { return !app.GetFileNickname(1).empty(); }},
    };
    for (const auto& [name, operation] : operations) {
        // Cleared before each call so a code left by an earlier operation cannot pass the check
        // below.
        setLastError(0);
        EXPECT_FALSE(operation()) << name;
        EXPECT_EQ(lastError(), kPointer) << name;
    }
    // Kept outside the loop because it is the one call expected to succeed with no component
    // behind it.
    EXPECT_TRUE(none.UnlockDB(0)) << "a lock result of 0 asks for nothing";
}

TEST(ZrqWithoutComponent, InitializeWithoutTheServiceFails) {
    // With serve off, the component cannot be created, so Initialize has nothing to connect to.
    ulvo::test::LabMachine machine({.serve = false});
    CZRQInterface component("ALPHA");
    EXPECT_FALSE(component.Initialize());
    EXPECT_EQ(lastError(), static_cast<long>(p2p::kClassNotRegistered));
    // A failed Initialize leaves no component behind, so later calls on it take the pointer-error
    // path tested above.
    EXPECT_EQ(component.component(), nullptr);
}

// Every test here starts with node "ALPHA" already initialized and an empty call log.
class ZrqTest : public ShareLabTest {
protected:
    void SetUp() override {
        ShareLabTest::SetUp();
        ASSERT_TRUE(component.Initialize());
        // Cleared after Initialize so that slotsCalled reports only the calls made by the test
        // body.
        lab().ctl("p2p log-clear");
    }

    // The slots the lab saw called, in order.
    std::vector<int> slotsCalled() {
        std::vector<int> slots;
        std::istringstream in(lab().ctl("p2p log"));
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("slot=");
            // "slot=" is five characters long, so the number starts at at + 5. stoi stops at the
            // first non-digit, so text after the number is ignored, but a "slot=" with no digits
            // after it makes stoi throw.
            if (at != std::string::npos) slots.push_back(std::stoi(line.substr(at + 5)));
        }
        return slots;
    }

    CZRQInterface component{"ALPHA"};
};

TEST_F(ZrqTest, ComponentFailuresBecomeTheLastError) {
    struct Case {
        const char* result;
        long lastError;
    };
    // A result of the Win32 facility gives its Win32 code; any other result stays whole.
    const Case cases[] = {
        {"0x80070005", 5},
        {"0x800703E4", 996},
        {"0x80004005", static_cast<long>(p2p::kFail)},
        {"0x80040154", static_cast<long>(p2p::kClassNotRegistered)},
    };
    for (const Case& c : cases) {
        // Arms slot 24, which GetGUIDString reaches, to fail with the case's result. Because the
        // call after the loop succeeds, each armed failure is used up by one call.
        lab().ctl("p2p fail 24 1", c.result);
        setLastError(0);
        EXPECT_EQ(component.GetGUIDString(), "") << c.result;
        // The low 16 bits of a Win32-facility result become the code: 0x800703E4 gives 0x3E4,
        // which is 996.
        EXPECT_EQ(lastError(), c.lastError) << c.result;
    }
    EXPECT_EQ(component.GetGUIDString(), component.guid());
    EXPECT_FALSE(component.guid().empty());
}

TEST_F(ZrqTest, ApplicationDirectoryRegistersAnInstanceUnderTheLock) {
    p2p::Window window;
    std::unique_ptr<CZRQAPDir> app = component.OpenAPDir(kApplicationName, window.handle());
    ASSERT_NE(app, nullptr);
    // The path keeps the given spelling. The lookup below uses "wlumora2.exe" in lower case and
    // must still find one entry, so lookups are expected to ignore case.
    EXPECT_EQ(app->path(), "\\Applications\\WLumora2.exe\\");
    // lock, new id, user name, open, lock query, unlock
    EXPECT_EQ(slotsCalled(), (std::vector<int>{27, 25, 15, 36, 31, 28}));

    std::unique_ptr<CZRQLookupDir> instances =
        OpenLookupDir(component, "\\" + component.guid() + "\\Applications\\wlumora2.exe", 0);
    ASSERT_NE(instances, nullptr);
    ASSERT_TRUE(instances->WaitDirReady(kReadyTriesForTests));
    ASSERT_EQ(instances->GetEntryCount(), 1);
    // The instance registers under its numeric id as a decimal string.
    EXPECT_EQ(instances->GetEntryName(0), std::to_string(app->id()));
    ASSERT_TRUE(instances->Close());
    // Close sets the handle back to 0.
    EXPECT_EQ(instances->handle(), 0);

    // The instance tells its peers the user it runs for.
    std::unique_ptr<CZRQLookupDir> instance = OpenLookupDir(
        component, "\\" + component.guid() + "\\Applications\\WLumora2.exe\\" + std::to_string(app->id()), 0);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->WaitDirReady(kReadyTriesForTests));
    ASSERT_EQ(instance->GetEntryCount(), 1);
    EXPECT_EQ(instance->GetEntryName(0), "User Name");
    std::string user;
    EXPECT_TRUE(instance->GetEntryValueString(0, &user));
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(user, me->pw_name);
    instance->Close();

    lab().ctl("p2p log-clear");
    EXPECT_TRUE(app->Close());
    // Close zeroes the id. That makes the second Close a no-op that still reports success and adds
    // no calls to the log.
    EXPECT_EQ(app->id(), 0);
    EXPECT_TRUE(app->Close()) << "closed already: nothing to do";
    // Closing also starts with the lock (27) and ends with the lock query and unlock (31, 28), as
    // opening does.
    EXPECT_EQ(slotsCalled(), (std::vector<int>{27, 37, 26, 26, 31, 28}));
    std::unique_ptr<CZRQLookupDir> apps = OpenLookupDir(component, "\\Applications", 0);
    ASSERT_NE(apps, nullptr);
    // Once the instance is closed, nothing is left under \Applications.
    EXPECT_EQ(apps->GetEntryCount(), 0);
}

TEST_F(ZrqTest, FailedApplicationOpenGivesTheLockBack) {
    // Slots 25, 15 and 36 are the new-id, user-name and open steps, and all three run after the
    // lock is taken. Whichever one fails, the log must still end with the lock query and unlock.
    for (const int slot : {25, 15, 36}) {
        lab().ctl("p2p log-clear");
        lab().ctl("p2p fail " + std::to_string(slot) + " 1 0x80070008");
        setLastError(0);
        EXPECT_EQ(component.OpenAPDir(kApplicationName, 1), nullptr) << slot;
        // 0x80070008 maps to 8. Giving the lock back must not overwrite this code.
        EXPECT_EQ(lastError(), 8) << "the component's error, not the unlock's: " << slot;
        const std::vector<int> slots = slotsCalled();
        // Guarantees that the end() - 2 range below is valid.
        ASSERT_GE(slots.size(), 3u);
        EXPECT_EQ(std::vector<int>(slots.end() - 2, slots.end()), (std::vector<int>{31, 28})) << slot;
    }
    // A lock that cannot be taken is no lock to give back.
    lab().ctl("p2p log-clear");
    lab().ctl("p2p fail 27 1");
    EXPECT_EQ(component.OpenAPDir(kApplicationName, 1), nullptr);
    // When the lock itself fails, the log holds only that one call, with no query or unlock after
    // it.
    EXPECT_EQ(slotsCalled(), (std::vector<int>{27}));
}

TEST_F(ZrqTest, LookupDirectoryWaitsUntilReady) {
    lab().ctl("p2p ready-after 3");
    std::unique_ptr<CZRQLookupDir> root = OpenLookupDir(component, "\\", 0);
    ASSERT_NE(root, nullptr);
    // Before the directory is ready, the count is -1 and the last error says the I/O is not
    // complete yet.
    EXPECT_EQ(root->GetEntryCount(), -1);
    EXPECT_EQ(lastError(), ulvo::plat::kErrorIoIncomplete);
    ClockMover mover;
    EXPECT_TRUE(root->WaitDirReady(kReadyTriesForTests));
    ASSERT_EQ(root->GetEntryCount(), 1);
    EXPECT_EQ(root->GetEntryName(0), component.guid());
    std::string value = "stale";
    // Index 7 is past the single entry. The call fails and also clears the output instead of
    // leaving "stale" in it.
    EXPECT_FALSE(root->GetEntryValueString(7, &value));
    EXPECT_EQ(value, "");
    // A node path that does not exist makes the open itself fail, returning null rather than a
    // directory that never becomes ready.
    EXPECT_EQ(OpenLookupDir(component, "\\{00000000-0000-4000-8000-000000000000}\\Applications", 0), nullptr);
    EXPECT_EQ(lastError(), ulvo::plat::kErrorPathNotFound);
}

TEST_F(ZrqTest, DirectoryThatNeverGetsReadyEndsAfterItsTries) {
    lab().ctl("p2p ready-after never");
    std::unique_ptr<CZRQLookupDir> root = OpenLookupDir(component, "\\", 0);
    ASSERT_NE(root, nullptr);
    lab().ctl("p2p log-clear");
    ClockMover mover;
    EXPECT_FALSE(root->WaitDirReady(100));
    EXPECT_EQ(lastError(), ulvo::plat::kErrorIoIncomplete);
    // Each try makes exactly one slot-18 call, so 100 tries give 100 calls and the wait makes none
    // after that.
    EXPECT_EQ(slotsCalled(), std::vector<int>(100, 18));
    // Any other error ends the wait at once.
    lab().ctl("p2p log-clear");
    lab().ctl("p2p fail 18 1 0x80070005");
    EXPECT_FALSE(root->WaitDirReady(100));
    // 0x80070005 maps to 5. The single logged call shows that the wait does not retry after it.
    EXPECT_EQ(lastError(), 5);
    EXPECT_EQ(slotsCalled(), std::vector<int>{18});
}

TEST_F(ZrqTest, FileTravelsBetweenTwoNodesAndArrivesThroughNoLink) {
    CZRQInterface other("BETA");
    ASSERT_TRUE(other.Initialize());
    p2p::Window senderWindow, receiverWindow;
    std::unique_ptr<CZRQAPDir> sender = component.OpenAPDir(kApplicationName, senderWindow.handle());
    std::unique_ptr<CZRQAPDir> receiver = other.OpenAPDir(kApplicationName, receiverWindow.handle());
    ASSERT_TRUE(sender && receiver);
    // The destination has the form "\" + node GUID + application path + instance id, for example
    // "\{guid}\Applications\WLumora2.exe\42".
    const std::string destination = "\\" + other.guid() + receiver->path() + std::to_string(receiver->id());
    const std::string senderPath = "\\" + component.guid() + sender->path() + std::to_string(sender->id());

    const std::filesystem::path source = folder / "report.txt";
    writeFile(source, "first");
    const int32_t sent = sender->SendFile(source, "report.txt", destination, senderWindow.handle());
    ASSERT_NE(sent, 0);
    // The first message announces the incoming transfer, and the last one carries the receiver's
    // transfer id in wparam.
    const std::vector<p2p::WindowMessage> got = waitTransfer(receiverWindow, p2p::kTransferArrived);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().lparam, p2p::kTransferIncoming);
    const int32_t incoming = static_cast<int32_t>(got.back().wparam);
    // The sender is named by its full instance path, built the same way as the destination.
    EXPECT_EQ(receiver->GetSenderName(incoming), senderPath);
    EXPECT_EQ(receiver->GetFileNickname(incoming), "report.txt");
    const std::vector<p2p::WindowMessage> delivered = waitTransfer(senderWindow, p2p::kTransferDelivered);
    ASSERT_FALSE(delivered.empty());
    // The sender is told of delivery under the same id that SendFile returned.
    EXPECT_EQ(static_cast<int32_t>(delivered.back().wparam), sent);

    // A link where the file goes is replaced; what it points at stays untouched.
    const std::filesystem::path outside = folder / "outside.txt";
    writeFile(outside, "keep");
    const std::filesystem::path target = folder / "in" / "report.txt";
    std::filesystem::create_directories(target.parent_path());
    // Before receiving, the target name is a link to outside.txt, so writing through the link
    // would change outside.txt.
    std::filesystem::create_symlink(outside, target);
    ASSERT_TRUE(receiver->RecvFile(incoming, target));
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readFile(target), "first");
    EXPECT_EQ(readFile(outside), "keep");
    // Only report.txt remains in "in", so nothing is left behind under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1)
        << "no temporary file is left beside it";
    // A transfer that has been received can't be received again.
    EXPECT_FALSE(receiver->RecvFile(incoming, target)) << "a finished transfer is gone";

    // A new name: the file moves there.
    writeFile(source, "second");
    ASSERT_NE(sender->SendFile(source, "b.txt", destination, senderWindow.handle()), 0);
    const std::vector<p2p::WindowMessage> second = waitTransfer(receiverWindow, p2p::kTransferArrived);
    ASSERT_FALSE(second.empty());
    // The receiver's id for the second transfer is read from the last arrival message.
    ASSERT_TRUE(receiver->RecvFile(static_cast<int32_t>(second.back().wparam), folder / "in" / "b.txt"));
    EXPECT_EQ(readFile(folder / "in" / "b.txt"), "second");
}

TEST_F(ZrqTest, FailedSendFinishesItsTransfer) {
    p2p::Window window;
    std::unique_ptr<CZRQAPDir> app = component.OpenAPDir(kApplicationName, window.handle());
    ASSERT_NE(app, nullptr);
    lab().ctl("p2p log-clear");
    setLastError(0);
    EXPECT_EQ(app->SendFile(folder / "missing.txt", "missing.txt", "\\x", window.handle()), 0);
    EXPECT_EQ(lastError(), ulvo::plat::kErrorFileNotFound);
    // The send fails on the missing source after its transfer has been started. The calls that
    // follow close it, so the lab reports no transfer open.
    EXPECT_EQ(slotsCalled(), (std::vector<int>{24, 32, 35, 33}));
    EXPECT_EQ(lab().ctl("p2p transfers"), "0\n");

    // A dropped item that is no regular file is refused at once: a FIFO is not waited on, a
    // device not copied without end.
    struct Case {
        const char* name;
        // Creates the item under test at the given path.
        std::function<void(const std::filesystem::path&)> make;
        long error;
    };
    const Case cases[] = {
        {"a FIFO", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, ulvo::plat::kErrorInvalidParameter},
        {"a link to /dev/zero", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
         ulvo::plat::kErrorInvalidParameter},
        {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, ulvo::plat::kErrorAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path item = folder / "dropped";
        // Clears the previous case's item, since mkfifo, create_symlink and create_directory would
        // fail or misbehave on an existing name.
        std::filesystem::remove_all(item);
        c.make(item);
        setLastError(0);
        EXPECT_EQ(app->SendFile(item, "dropped", "\\x", window.handle()), 0);
        EXPECT_EQ(lastError(), c.error);
        // A refused item leaves no transfer open, just as a missing file does.
        EXPECT_EQ(lab().ctl("p2p transfers"), "0\n");
    }
}

}  // namespace
}  // namespace wlumora::share
