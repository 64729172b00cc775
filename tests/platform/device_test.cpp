/*
 * Tests the device layer: DOS names that map to device targets, and device handles whose I/O
 * controls travel over Unix sockets to a driver listening under the machine folder's devices
 * folder. TinyDriver is that driver. It runs on its own thread, takes one connection at a time,
 * and records each request's code and input bytes under a mutex so the test thread can read them
 * later. DeviceTest gives each test a fresh machine folder, builds socket paths inside it and
 * rewrites the machine facts when a case needs another Windows family. A DOS name must be defined
 * before createFile on its `\\.\` path can reach a driver.
 */
#include "platform/device.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "children.h"
#include "machine_folder.h"
#include "platform/card_wire.h"
#include "platform/machine.h"
#include "platform/winerror.h"

namespace dev = ulvo::plat::dev;
namespace wire = ulvo::wire;
using namespace ulvo::plat;

namespace {

// Loops until all of size has arrived, because a stream socket may hand over fewer bytes per read.
// A read of 0 (the peer closed) or -1 returns false. A size of 0 returns true at once, which
// matters for requests with an empty input or output buffer.
bool readFull(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A device driver in miniature: answers each I/O control by inverting the output buffer
// and reporting how many bytes came in, or hangs up on the first request.
class TinyDriver {
public:
    enum Behaviour { kAnswer, kHangUp };

    // The parent folder is created first so that bind has a folder to put the socket file in. The
    // thread starts even when binding failed; bound() is how the test learns of that.
    TinyDriver(const std::filesystem::path& socketPath, Behaviour behaviour)
        : behaviour_(behaviour) {
        std::filesystem::create_directories(socketPath.parent_path());
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most sizeof sun_path - 1 bytes. The value-initialised address keeps the final
        // byte zero, so a longer path is cut short here rather than overrunning.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        // bound_ is true only when both bind and listen succeed, with a backlog of 4 pending
        // connections.
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 4) == 0;
        thread_ = std::thread([this] { run(); });
    }
    // run() checks stop_ between polls, so the join waits at most about one 20 ms poll when idle,
    // longer while a client still holds a connection open. Only the listener is closed, and the
    // socket file stays on disk: the test of an ended driver relies on that leftover file.
    ~TinyDriver() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    bool bound() const { return bound_; }
    // Returns a copy taken under the lock, because the driver thread appends to codes_ while the
    // test reads.
    std::vector<uint32_t> codes() {
        std::lock_guard lock(mutex_);
        return codes_;
    }
    std::vector<char> lastIn() {
        std::lock_guard lock(mutex_);
        return lastIn_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms timeout stops the loop from blocking in accept forever, so it can notice
            // stop_.
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // One connection at a time: a second client waits in the backlog until serve returns
            // for the first.
            serve(fd);
            close(fd);
        }
    }
    void serve(int fd) {
        wire::IoctlRequest request{};
        // Each request is a fixed IoctlRequest header followed by inSize input bytes and outSize
        // output bytes. The client sends both buffers, and only the output comes back, inverted.
        while (readFull(fd, &request, sizeof request)) {
            std::vector<char> in(request.inSize), out(request.outSize);
            if (!readFull(fd, in.data(), in.size()) || !readFull(fd, out.data(), out.size())) return;
            {
                std::lock_guard lock(mutex_);
                // The code and input are recorded before the behaviour check, so a hang-up driver
                // still shows what it was sent.
                codes_.push_back(request.code);
                lastIn_ = in;
            }
            if (behaviour_ == kHangUp) return;
            // Bitwise NOT of every byte. For example, the test fills byte 0 with 0, which comes
            // back as 0xFF, and byte 8203 with 8203 mod 256 = 11, which comes back as ~11 = 0xF4.
            for (char& c : out) c = static_cast<char>(~c);
            // The reply carries the request's inSize, and the test sees that value as the returned
            // byte count: 4 for the 4-byte oid.
            wire::IoctlReply reply{wire::kReplyMagic, 1, request.inSize, request.outSize};
            if (write(fd, &reply, sizeof reply) != sizeof reply) return;
            if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return;
        }
    }

    Behaviour behaviour_;
    int listener_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<uint32_t> codes_;
    std::vector<char> lastIn_;
};

class DeviceTest : public MachineFolderTest {
protected:
    // Each driver listens at folder()/devices/<name>, the socket a device path is expected to
    // connect to.
    std::filesystem::path deviceSocket(const char* name) { return folder() / "devices" / name; }
    // Changes only the Windows version in the stored facts, keeping the rest, so the next
    // createFile sees the chosen family.
    void setWindows(const char* name) {
        MachineFacts facts = machineFacts();
        ASSERT_TRUE(factsForWindows(name, &facts));
        writeMachineFacts(facts);
    }
};

TEST_F(DeviceTest, DosNamesDefineQueryAndRemoveExactly) {
    std::string target;
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorFileNotFound);
    ASSERT_EQ(dev::defineDosDevice("TSLAN411", "\\Device\\TSLAN411"), kErrorSuccess);
    // Queried in lower case, the name still matches the upper-case definition.
    EXPECT_EQ(dev::queryDosDevice("tslan411", &target), kErrorSuccess) << "names ignore case";
    EXPECT_EQ(target, "\\Device\\TSLAN411");

    // A later definition hides the earlier one until it goes.
    ASSERT_EQ(dev::defineDosDevice("TSLAN411", "\\Device\\Other"), kErrorSuccess);
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorSuccess);
    EXPECT_EQ(target, "\\Device\\Other");
    EXPECT_EQ(dev::removeDosDevice("TSLAN411", "\\Device\\other"), kErrorFileNotFound)
        << "only an exact target removes";
    EXPECT_EQ(dev::removeDosDevice("TSLAN411", "\\Device\\Other"), kErrorSuccess);
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorSuccess);
    EXPECT_EQ(target, "\\Device\\TSLAN411");
    EXPECT_EQ(dev::removeDosDevice("Tslan411", "\\Device\\TSLAN411"), kErrorSuccess);
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorFileNotFound);
    // Both definitions are gone, so a further removal finds nothing.
    EXPECT_EQ(dev::removeDosDevice("TSLAN411", "\\Device\\TSLAN411"), kErrorFileNotFound);

    // Names that would leave the table's folder are no names.
    for (const char* bad : {"", "../registry.db", "a/b", ".lock", "a\\b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(dev::defineDosDevice(bad, "\\Device\\X"), kErrorInvalidParameter);
        EXPECT_EQ(dev::queryDosDevice(bad, &target), kErrorInvalidParameter);
    }
    // A target may not hold a newline either.
    EXPECT_EQ(dev::defineDosDevice("X", "two\nlines"), kErrorInvalidParameter);
}

TEST_F(DeviceTest, ProgramsDefiningOneNameAtOnceKeepEachOthersDefinitions) {
    // Three processes define, query and remove the same name 60 times each. A query may see
    // another child's definition on top, so only the common prefix is checked.
    ASSERT_TRUE(runInChildren(3, [](int child) {
        const std::string mine = "\\Device\\P" + std::to_string(child);
        for (int round = 0; round < 60; ++round) {
            std::string target;
            if (dev::defineDosDevice("TSLAN411", mine) != kErrorSuccess ||
                dev::queryDosDevice("TSLAN411", &target) != kErrorSuccess ||
                target.rfind("\\Device\\P", 0) != 0 ||
                dev::removeDosDevice("TSLAN411", mine) != kErrorSuccess) {
                return false;
            }
        }
        return true;
    }));
    std::string target;
    // Every define was paired with a removal of that same target, so nothing may be left once all
    // the children have ended.
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorFileNotFound);
}

TEST_F(DeviceTest, ALookupSeesWhatAnotherProgramChangedJustBefore) {
    // Targets of one length, changed again and again: only the file's identity tells one
    // version of the name's definitions from the next.
    std::string target;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // round % 10 gives \Device\P0 to \Device\P9, all of the same length, so a lookup cannot
        // detect a change by size.
        const std::string next = "\\Device\\P" + std::to_string(round % 10);
        ASSERT_TRUE(runInChildren(1, [&](int) {
            std::string old;
            // In round 0 nothing is defined yet, so the query fails and the child only defines.
            if (dev::queryDosDevice("TSLAN411", &old) == kErrorSuccess &&
                dev::removeDosDevice("TSLAN411", old) != kErrorSuccess) {
                return false;
            }
            return dev::defineDosDevice("TSLAN411", next) == kErrorSuccess;
        }));
        ASSERT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorSuccess);
        EXPECT_EQ(target, next);
    }
    // After round 19 the target is \Device\P9. Another process removes it so that the parent's
    // lookup must notice the removal too.
    ASSERT_TRUE(runInChildren(1, [&](int) { return dev::removeDosDevice("TSLAN411", target) == kErrorSuccess; }));
    EXPECT_EQ(dev::queryDosDevice("TSLAN411", &target), kErrorFileNotFound);
}

TEST_F(DeviceTest, AnIoControlCarriesBothBuffersThereAndBack) {
    TinyDriver driver(deviceSocket("TSLAN413"), TinyDriver::kAnswer);
    ASSERT_TRUE(driver.bound());
    ASSERT_EQ(dev::defineDosDevice("TSLAN413", "\\Device\\tslan413"), kErrorSuccess);
    // In C++ source, "\\\\.\\TSLAN413" is the device path \\.\TSLAN413, which goes through the DOS
    // name just defined.
    dev::Handle handle = dev::createFile("\\\\.\\TSLAN413");
    ASSERT_NE(handle, dev::kInvalidHandle);

    const uint32_t oid = 0xFF020401u;
    for (int round = 0; round < 2; ++round) {
        // The same handle is used for two rounds, so the connection must still be usable after a
        // full exchange.
        std::vector<unsigned char> out(8204);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i);
        uint32_t returned = 0;
        ASSERT_TRUE(dev::deviceIoControl(handle, 0x00170002u, &oid, sizeof oid, out.data(),
                                         static_cast<uint32_t>(out.size()), &returned));
        EXPECT_EQ(returned, sizeof oid);
        EXPECT_EQ(out[0], 0xFF);
        EXPECT_EQ(out[8203], static_cast<unsigned char>(~static_cast<unsigned char>(8203)));
    }
    EXPECT_EQ(driver.codes(), (std::vector<uint32_t>{0x00170002u, 0x00170002u}));
    std::vector<char> in = driver.lastIn();
    ASSERT_EQ(in.size(), sizeof oid);
    EXPECT_EQ(std::memcmp(in.data(), &oid, sizeof oid), 0);

    // One byte over wire::kMaxIoctlOut must make the call fail. A null `returned` pointer is
    // accepted for this call.
    std::vector<char> tooBig(wire::kMaxIoctlOut + 1);
    EXPECT_FALSE(dev::deviceIoControl(handle, 1, nullptr, 0, tooBig.data(),
                                      static_cast<uint32_t>(tooBig.size()), nullptr));
    EXPECT_TRUE(dev::closeHandle(handle));
    // Closing kInvalidHandle reports failure instead of succeeding.
    EXPECT_FALSE(dev::closeHandle(dev::kInvalidHandle));
}

TEST_F(DeviceTest, ABrokenConnectionFailsTheIoControl) {
    TinyDriver driver(deviceSocket("TSLAN411"), TinyDriver::kHangUp);
    ASSERT_EQ(dev::defineDosDevice("TSLAN411", "\\Device\\TSLAN411"), kErrorSuccess);
    dev::Handle handle = dev::createFile("\\\\.\\TSLAN411");
    ASSERT_NE(handle, dev::kInvalidHandle);
    char out[64] = {};
    uint32_t returned = 0;
    // The hang-up driver reads the request and closes without a reply, so the client's read of the
    // reply fails.
    EXPECT_FALSE(dev::deviceIoControl(handle, 2, nullptr, 0, out, sizeof out, &returned));
    // The connection stays broken; writing to it must not kill the program.
    EXPECT_FALSE(dev::deviceIoControl(handle, 2, nullptr, 0, out, sizeof out, &returned));
    dev::closeHandle(handle);
}

TEST_F(DeviceTest, DevicesOpenByFamilyOnlyWhereADriverListens) {
    // Only this VxD name has a listener; wuhal48.vxd in the table below has none.
    TinyDriver vxd(deviceSocket("wutav48.vxd"), TinyDriver::kAnswer);
    struct Case {
        const char* story;
        const char* windows;
        const char* path;
        bool opens;
    } cases[] = {
        {"the 9x family opens a VxD without a DOS name", "98", "\\\\.\\wutav48.vxd", true},
        {"a VxD name ignores case", "me", "\\\\.\\WUTAV48.VXD", true},
        {"the NT family needs the DOS name", "2000", "\\\\.\\wutav48.vxd", false},
        {"no driver listens for the other VxD", "95", "\\\\.\\wuhal48.vxd", false},
        {"only device paths open", "98", "wutav48.vxd", false},
        {"a device path cannot climb out of the devices", "98", "\\\\.\\../devices/wutav48.vxd",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // Each case rewrites the facts first, since whether a VxD path opens without a DOS name
        // depends on the family.
        setWindows(c.windows);
        dev::Handle handle = dev::createFile(c.path);
        EXPECT_EQ(handle != dev::kInvalidHandle, c.opens);
        if (handle != dev::kInvalidHandle) dev::closeHandle(handle);
    }

    setWindows("xp");
    // A DOS name whose device has no listener, and one whose socket was left behind by a
    // driver that ended.
    ASSERT_EQ(dev::defineDosDevice("TSLAN412", "\\Device\\TSLAN412"), kErrorSuccess);
    // The name maps to a \Device target, but no socket exists at devices/TSLAN412, so opening
    // fails.
    EXPECT_EQ(dev::createFile("\\\\.\\TSLAN412"), dev::kInvalidHandle);
    { TinyDriver ended(deviceSocket("TSLAN412"), TinyDriver::kAnswer); }
    EXPECT_EQ(dev::createFile("\\\\.\\TSLAN412"), dev::kInvalidHandle);
    ASSERT_EQ(dev::defineDosDevice("C", "\\??\\C:"), kErrorSuccess);
    EXPECT_EQ(dev::createFile("\\\\.\\C"), dev::kInvalidHandle) << "not a device target";
}

TEST_F(DeviceTest, ASocketPathBeyondTheUnixLimitFailsCleanly) {
    // /tmp/upXXXXXX, 100 characters and devices/TSLAN411: beyond the 107 bytes Unix allows.
    const std::filesystem::path deep = folder() / std::string(100, 'd');
    std::filesystem::create_directories(deep / "devices");
    // A driver can still listen there, bound by a path relative to its working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // Binding by a relative path keeps the address within sun_path. The working folder is restored
    // before the ASSERT so that a failure does not leave it changed for later tests.
    std::filesystem::current_path(deep);
    TinyDriver driver("devices/TSLAN411", TinyDriver::kAnswer);
    std::filesystem::current_path(before);
    ASSERT_TRUE(driver.bound());
    // The machine folder now lies under the long path, so the absolute socket path the library
    // would build is about 131 bytes.
    setenv("ULVO_MACHINE", deep.c_str(), 1);
    ASSERT_EQ(dev::defineDosDevice("TSLAN411", "\\Device\\TSLAN411"), kErrorSuccess);
    // The driver does listen there, yet the open must return kInvalidHandle instead of reaching
    // it.
    EXPECT_EQ(dev::createFile("\\\\.\\TSLAN411"), dev::kInvalidHandle);
}

}  // namespace
