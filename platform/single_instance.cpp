#include "platform/single_instance.h"

#include "platform/blocking.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine.h"
#include "platform/whole_file.h"

namespace ulvo::plat {
namespace {

constexpr char kRequest = 'F';  // "come forward"
constexpr int kAskTimeoutMs = 2000;

// A socket of the machine folder, addressed through the folder's handle: the kernel finds it
// in the very folder the handle holds, and the address stays short however long the path.
bool socketAddress(const Folder& folder, const std::string& name, sockaddr_un* address) {
    const std::string path = "/proc/self/fd/" + std::to_string(folder.fd()) + "/" + name;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (!folder.valid() || !isPlainName(name) || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected socket to the listener at name; -1 with errno when none answers.
int connectTo(const Folder& folder, const std::string& name) {
    sockaddr_un address;
    if (!socketAddress(folder, name, &address)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

std::string describe(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

std::string SingleInstance::baseName(const std::string& name) {
    std::string base = std::filesystem::path(name).filename().string();
    return base.empty() ? std::string("program") : base;
}

SingleInstance::SingleInstance(const std::string& name) : machine_(machineFolderHandle()) {
    const std::string base = baseName(name);
    lockName_ = base + ".instance.lock";
    socketName_ = base + ".instance";
    if (!machine_.valid()) {
        problem_ = describe("the machine folder cannot be opened", errno);
        return;
    }
    if (holdLock()) listen();
}

// Every start takes the folder's own lock while it opens, replaces and locks its lock file:
// so no start replaces a lock file that another start has opened and is about to lock, and
// two starts never each hold a lock of a file of the same name.
bool SingleInstance::holdLock() {
    const int guard = machine_.openBeneath(".", O_RDONLY | O_DIRECTORY);
    BlockingCall mark("single instance lock");
    while (guard >= 0 && ::flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    lock_ = openRegularFile(machine_, lockName_, O_RDWR | O_CREAT);
    if (lock_ < 0 && (errno == ELOOP || errno == EINVAL || errno == EISDIR)) {
        // Not a lock file of ours: removed (a link itself, never what it leads to; a folder
        // only while empty) and made anew.
        struct stat st {};
        const bool folder = ::fstatat(machine_.fd(), lockName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(st.st_mode);
        if (::unlinkat(machine_.fd(), lockName_.c_str(), folder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) {
            lock_ = openRegularFile(machine_, lockName_, O_RDWR | O_CREAT | O_EXCL);
        }
    }
    const int opened = errno;
    if (lock_ < 0) {
        problem_ = describe("the lock " + (machine_.path() / lockName_).string() + " cannot be made", opened);
    } else if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        // flock belongs to the open file: it goes when the process goes, also on a crash.
        first_ = true;
    } else {
        ::close(lock_);
        lock_ = -1;
    }
    if (guard >= 0) ::close(guard);
    return first_;
}

// The place of the socket is taken over only from a first start that is gone: a socket on
// which nobody answers. Anything else there is left alone, and this start listens to no one.
void SingleInstance::listen() {
    struct stat st {};
    if (::fstatat(machine_.fd(), socketName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return;
        BlockingCall mark("single instance socket check");
        const int answered = connectTo(machine_, socketName_);
        if (answered >= 0) {
            ::close(answered);
            return;
        }
        if (errno != ECONNREFUSED || ::unlinkat(machine_.fd(), socketName_.c_str(), 0) != 0) return;
    }
    sockaddr_un address;
    if (!socketAddress(machine_, socketName_, &address)) return;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (listener_ >= 0) {
        ::close(listener_);
        machine_.remove(socketName_);
    }
    if (lock_ >= 0) ::close(lock_);
}

bool SingleInstance::askFirstToComeForward() const {
    if (first_ || refused()) return false;
    BlockingCall mark("single instance ask");
    const int fd = connectTo(machine_, socketName_);
    if (fd < 0) return false;
    const bool asked = ::send(fd, &kRequest, 1, MSG_NOSIGNAL) == 1;
    // Waits until the first one has read the request (it closes its end), so that the
    // request is not lost when this process ends at once.
    pollfd watched{fd, POLLIN, 0};
    ::poll(&watched, 1, kAskTimeoutMs);
    ::close(fd);
    return asked;
}

int SingleInstance::takeRequests() {
    int requests = 0;
    for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR) continue;
            return requests;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        char request = 0;
        pollfd watched{peer, POLLIN, 0};
        BlockingCall mark("single instance request");
        const bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                              credentials.uid == ::getuid();
        if (sameUser && ::poll(&watched, 1, kAskTimeoutMs) == 1 && ::recv(peer, &request, 1, 0) == 1 &&
            request == kRequest) {
            ++requests;
        }
        ::close(peer);
    }
}

}  // namespace ulvo::plat
