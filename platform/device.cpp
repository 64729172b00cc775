#include "platform/device.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/card_wire.h"
#include "platform/machine.h"
#include "platform/text_file.h"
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

std::filesystem::path dosFolder() {
    std::filesystem::path folder = machineFolder() / "dosdevices";
    ::ulvo::plat::detail::makeFolders(folder, kPrivateFolderMode);
    return folder;
}

std::filesystem::path dosFile(const std::string& name) {
    return dosFolder() / ::ulvo::plat::detail::asciiLower(name);
}

// A name's definitions, oldest first: as on Windows, a later definition hides an earlier
// one until it is removed.
std::vector<std::string> readDefinitions(const std::filesystem::path& file) {
    std::vector<std::string> targets;
    std::optional<std::string> content = ::ulvo::plat::detail::readWholeFile(file);
    if (!content) return targets;
    size_t start = 0;
    while (start < content->size()) {
        size_t end = content->find('\n', start);
        if (end == std::string::npos) end = content->size();
        if (end > start) targets.push_back(content->substr(start, end - start));
        start = end + 1;
    }
    return targets;
}

// Serialises the changes of the table between processes; readers need no lock since a
// file is only ever replaced whole.
class TableLock {
public:
    TableLock() : fd_(::open((dosFolder() / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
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
    int fd_;
};

bool writeDefinitions(const std::filesystem::path& file, const std::vector<std::string>& targets) {
    if (targets.empty()) return ::unlink(file.c_str()) == 0 || errno == ENOENT;
    std::string content;
    for (const std::string& target : targets) content += target + "\n";
    return ::ulvo::plat::detail::replaceFile(file, content, 0600);
}

// The socket of a device; device names are case-insensitive, the socket's spelling is
// whatever the driver chose.
std::filesystem::path deviceSocket(const std::string& device) {
    const std::filesystem::path folder = machineFolder() / "devices";
    std::filesystem::path exact = folder / device;
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    const std::string folded = ::ulvo::plat::detail::asciiLower(device);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return exact;
    std::filesystem::path found = exact;
    while (dirent* entry = ::readdir(dir)) {
        if (::ulvo::plat::detail::asciiLower(entry->d_name) == folded) {
            found = folder / entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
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

bool receiveAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // closed by the driver, or it stopped answering
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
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
    const std::filesystem::path file = dosFile(name);
    std::vector<std::string> targets = readDefinitions(file);
    targets.push_back(rawTarget);
    return writeDefinitions(file, targets) ? kErrorSuccess : kErrorAccessDenied;
}

long removeDosDevice(const std::string& name, const std::string& exactTarget) {
    if (!validName(name)) return kErrorInvalidParameter;
    TableLock lock;
    if (!lock.ok()) return kErrorAccessDenied;
    const std::filesystem::path file = dosFile(name);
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
    const std::string socketPath = deviceSocket(device).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return kInvalidHandle;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kInvalidHandle;
    timeval timeout{kIoTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return kInvalidHandle;
    }
    return fd;
}

bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* returned) {
    if (handle < 0 || inSize > wire::kMaxIoctlIn || outSize > wire::kMaxIoctlOut ||
        (in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
        return false;
    }
    const wire::IoctlRequest request{wire::kIoctlMagic, code, inSize, outSize};
    std::vector<char> message(sizeof request + inSize + outSize);
    std::memcpy(message.data(), &request, sizeof request);
    if (inSize > 0) std::memcpy(message.data() + sizeof request, in, inSize);
    if (outSize > 0) std::memcpy(message.data() + sizeof request + inSize, out, outSize);

    wire::IoctlReply reply{};
    std::vector<char> answer(outSize);
    // A reply of another shape means the two ends no longer agree on the framing.
    if (!sendAll(handle, message.data(), message.size()) ||
        !receiveAll(handle, &reply, sizeof reply) || reply.magic != wire::kReplyMagic ||
        reply.outSize != outSize || !receiveAll(handle, answer.data(), answer.size())) {
        // Half an exchange leaves bytes that the next request would take for its answer:
        // the handle fails from now on instead.
        ::shutdown(handle, SHUT_RDWR);
        return false;
    }
    if (outSize > 0) std::memcpy(out, answer.data(), outSize);
    if (returned != nullptr) *returned = reply.returned < outSize ? reply.returned : outSize;
    return reply.success == 1;
}

bool closeHandle(Handle handle) { return handle >= 0 && ::close(handle) == 0; }

}  // namespace ulvo::plat::dev
