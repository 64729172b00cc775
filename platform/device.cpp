#include "platform/device.h"

#include "platform/blocking.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/card_wire.h"
#include "platform/machine.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"
#include "platform/winerror.h"

namespace ulvo::plat::dev {
namespace {

static_assert(std::endian::native == std::endian::little, "the device wire is little-endian");

constexpr size_t kMaxDeviceName = 200;
constexpr int kPrivateFolderMode = 0700;
// A driver that stops answering must not hang the program for ever.
constexpr int kIoTimeoutSeconds = 15;
constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::string_view kRawDevicePrefix = "\\device\\";

// A name becomes a file name: nothing that could leave its folder or hide in it.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDeviceName || name.front() == '.') return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || c == '\n') return false;
    }
    return true;
}

bool validTarget(const std::string& target) {
    return !target.empty() && target.find_first_of(std::string_view("\n\0", 2)) == std::string::npos;
}

// Reading the table creates nothing: a missing folder holds no definitions. Its changes
// create it (TableLock).
constexpr char kDosFolder[] = "dosdevices";
constexpr char kTableLockFile[] = ".lock";

// A name's file in the table's folder, by the folder's handle.
struct DosFile {
    ::ulvo::plat::Folder folder;
    std::string name;
    std::string key() const { return (folder.path() / name).string(); }
};

DosFile dosFile(const std::string& name) {
    return DosFile{machineFolderHandle().sub(kDosFolder), ::ulvo::plat::detail::asciiLower(name)};
}

std::vector<std::string> parseDefinitions(const std::string& content) {
    std::vector<std::string> targets;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        if (end > start) targets.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return targets;
}

// A table file is only ever replaced whole, never changed in place, and each version has a
// later modification time than the one it replaced (writeDefinitions): while the same file
// (device, inode, size and modification time) stands at a path, so do the definitions read
// from it. The card is opened every second, each time with a lookup of its name by the library
// and another by the open: so a lookup is one stat, and a read only after a change.
struct TableRead {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::vector<std::string> targets;

    bool sameFile(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
               st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
    }
};

// A name's definitions are a few paths; a file this long is none of ours, and only its
// start is read.
constexpr size_t kTableFileBound = 64 * 1024;
constexpr size_t kMaxTableReads = 64;  // names this process looked up; forgotten all at once
std::mutex g_tableReadsLock;
std::map<std::string, TableRead> g_tableReads;  // by the file's path

// A name's definitions, oldest first: as on Windows, a later definition hides an earlier
// one until it is removed.
std::vector<std::string> readDefinitions(const DosFile& file) {
    struct stat st {};
    if (!file.folder.valid() || ::fstatat(file.folder.fd(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    {
        std::lock_guard lock(g_tableReadsLock);
        const auto known = g_tableReads.find(file.key());
        if (known != g_tableReads.end() && known->second.sameFile(st)) return known->second.targets;
    }
    const int fd = ::ulvo::plat::openRegularFile(file.folder, file.name, O_RDONLY);
    if (fd < 0) return {};
    // The identity of what is read, which may be newer than what was looked at above.
    TableRead read;
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0) content = ::ulvo::plat::readOpenedFile(fd, std::min(static_cast<size_t>(st.st_size), kTableFileBound));
    ::close(fd);
    if (!content || content->size() != std::min(static_cast<size_t>(st.st_size), kTableFileBound)) return {};
    read.device = st.st_dev;
    read.inode = st.st_ino;
    read.size = st.st_size;
    read.modified = st.st_mtim;
    read.targets = parseDefinitions(*content);
    std::lock_guard lock(g_tableReadsLock);
    if (g_tableReads.size() >= kMaxTableReads) g_tableReads.clear();
    g_tableReads[file.key()] = read;
    return read.targets;
}

// Serialises the changes of the table between processes; readers need no lock since a
// file is only ever replaced whole.
class TableLock {
public:
    TableLock() : fd_(openLockFile()) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TableLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    static int openLockFile() {
        const ::ulvo::plat::Folder folder = machineFolderHandle().makeSub(kDosFolder, kPrivateFolderMode);
        return ::ulvo::plat::openRegularFile(folder, kTableLockFile, O_RDWR | O_CREAT);
    }

    int fd_;
};

// A name's file stays when its last definition goes, and each new version of it is given
// a modification time later than the one before, whatever the file system's clock
// granularity: so that no two versions look alike to readDefinitions.
bool writeDefinitions(const DosFile& file, const std::vector<std::string>& targets) {
    std::string content;
    for (const std::string& target : targets) content += target + "\n";
    timespec modified{};
    ::clock_gettime(CLOCK_REALTIME, &modified);
    struct stat st {};
    if (file.folder.valid() && ::fstatat(file.folder.fd(), file.name.c_str(), &st, 0) == 0 &&
        (modified.tv_sec < st.st_mtim.tv_sec ||
         (modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec <= st.st_mtim.tv_nsec))) {
        modified = st.st_mtim;
        if (++modified.tv_nsec == 1000000000L) {
            modified.tv_nsec = 0;
            ++modified.tv_sec;
        }
    }
    return ::ulvo::plat::detail::replaceFile(file.folder, file.name, content, 0600, &modified);
}

// Another spelling of a device's socket in devices/: device names are case-insensitive, the
// socket's spelling is whatever the driver chose. Empty when there is none.
std::filesystem::path otherSpelling(const std::filesystem::path& folder, const std::string& device) {
    const std::string folded = ::ulvo::plat::detail::asciiLower(device);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::filesystem::path found;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name != device && ::ulvo::plat::detail::asciiLower(entry->d_name) == folded) {
            found = folder / entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// A connection to the socket at path, or -1.
int connectTo(const std::filesystem::path& path) {
    BlockingCall mark("card driver connect");
    const std::string text = path.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (text.empty() || text.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval timeout{kIoTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool startsWithFolded(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           ::ulvo::plat::detail::asciiLower(text.substr(0, prefix.size())) == prefix;
}

// The device a "\\.\name" path reaches, or empty when none.
std::string deviceFor(const std::string& path) {
    if (path.compare(0, kDevicePrefix.size(), kDevicePrefix) != 0) return {};
    const std::string name = path.substr(kDevicePrefix.size());
    if (!validName(name)) return {};
    std::string target;
    const long rc = queryDosDevice(name, &target);
    if (rc == kErrorSuccess) {
        if (!startsWithFolded(target, kRawDevicePrefix)) return {};
        std::string device = target.substr(kRawDevicePrefix.size());
        return validName(device) ? device : std::string();
    }
    // The 9x family opens a VxD by its file name, with no DOS name in between.
    if (rc == kErrorFileNotFound && machineFacts().platformId == 1) return name;
    return {};
}

bool sendAll(int fd, const void* data, size_t size) {
    BlockingCall mark("card driver send");
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Adds what has arrived, up to size bytes, to *got; false when the driver closed the
// connection or stopped answering.
bool receiveSome(int fd, char* data, size_t size, size_t* got) {
    BlockingCall mark("card driver recv");
    for (;;) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *got += static_cast<size_t>(n);
        return true;
    }
}

}  // namespace

long queryDosDevice(const std::string& name, std::string* target) {
    if (!validName(name) || target == nullptr) return kErrorInvalidParameter;
    const std::vector<std::string> targets = readDefinitions(dosFile(name));
    if (targets.empty()) return kErrorFileNotFound;
    *target = targets.back();
    return kErrorSuccess;
}

long defineDosDevice(const std::string& name, const std::string& rawTarget) {
    if (!validName(name) || !validTarget(rawTarget)) return kErrorInvalidParameter;
    TableLock lock;
    if (!lock.ok()) return kErrorAccessDenied;
    const DosFile file = dosFile(name);
    std::vector<std::string> targets = readDefinitions(file);
    targets.push_back(rawTarget);
    return writeDefinitions(file, targets) ? kErrorSuccess : kErrorAccessDenied;
}

long removeDosDevice(const std::string& name, const std::string& exactTarget) {
    if (!validName(name)) return kErrorInvalidParameter;
    TableLock lock;
    if (!lock.ok()) return kErrorAccessDenied;
    const DosFile file = dosFile(name);
    std::vector<std::string> targets = readDefinitions(file);
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (*it != exactTarget) continue;
        targets.erase(std::next(it).base());
        return writeDefinitions(file, targets) ? kErrorSuccess : kErrorAccessDenied;
    }
    return kErrorFileNotFound;
}

Handle createFile(const std::string& path) {
    const std::string device = deviceFor(path);
    if (device.empty()) return kInvalidHandle;
    const std::filesystem::path folder = machineFolder() / "devices";
    // The name as the driver spelt it nearly always: another spelling is looked for only
    // when no socket has this one.
    int fd = connectTo(folder / device);
    if (fd < 0 && errno == ENOENT) {
        const std::filesystem::path other = otherSpelling(folder, device);
        if (!other.empty()) fd = connectTo(other);
    }
    return fd < 0 ? kInvalidHandle : fd;
}

bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    if (handle < 0 || inSize > wire::kMaxIoctlIn || outSize > wire::kMaxIoctlOut ||
        (in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
        return false;
    }
    // The card is asked several times a second: each thread keeps its message buffer.
    thread_local std::vector<char> message;
    const wire::IoctlRequest request{wire::kIoctlMagic, code, inSize, outSize};
    message.resize(sizeof request + inSize + outSize);
    std::memcpy(message.data(), &request, sizeof request);
    if (inSize > 0) std::memcpy(message.data() + sizeof request, in, inSize);
    if (outSize > 0) std::memcpy(message.data() + sizeof request + inSize, out, outSize);

    // The reply's head and the buffer arrive together as a rule, and are taken together;
    // a head of another shape means the two ends no longer agree on the framing.
    wire::IoctlReply reply{};
    std::vector<char>& answer = message;
    const size_t whole = sizeof reply + outSize;
    bool ok = sendAll(handle, message.data(), message.size());
    if (ok) answer.resize(whole);
    size_t got = 0;
    while (ok && got < whole) {
        const bool headRead = got >= sizeof reply;
        ok = receiveSome(handle, answer.data() + got, whole - got, &got);
        if (ok && !headRead && got >= sizeof reply) {
            std::memcpy(&reply, answer.data(), sizeof reply);
            ok = reply.magic == wire::kReplyMagic && reply.outSize == outSize;
        }
    }
    if (!ok) {
        // Half an exchange leaves bytes that the next request would take for its answer:
        // the handle fails from now on instead.
        ::shutdown(handle, SHUT_RDWR);
        return false;
    }
    if (outSize > 0) std::memcpy(out, answer.data() + sizeof reply, outSize);
    if (returned != nullptr) *returned = reply.returned < outSize ? reply.returned : outSize;
    return reply.success == 1;
}

bool closeHandle(Handle handle) { return handle >= 0 && ::close(handle) == 0; }

}  // namespace ulvo::plat::dev
