#include "platform/single_instance.h"

#include "platform/blocking.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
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

bool socketAddress(const std::filesystem::path& file, sockaddr_un* address) {
    const std::string path = file.string();
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string SingleInstance::baseName(const std::string& name) {
    std::string base = std::filesystem::path(name).filename().string();
    return base.empty() ? std::string("program") : base;
}

SingleInstance::SingleInstance(const std::string& name) {
    const std::string base = baseName(name);
    const std::filesystem::path folder = machineFolder();
    lockFile_ = folder / (base + ".instance.lock");
    socketFile_ = folder / (base + ".instance");
    lock_ = openRegularFile(lockFile_, O_RDWR | O_CREAT);
    if (lock_ < 0) return;
    // flock belongs to the open file: it goes when the process goes, also on a crash.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        first_ = false;
        ::close(lock_);
        lock_ = -1;
        return;
    }
    sockaddr_un address;
    if (!socketAddress(socketFile_, &address)) return;
    ::unlink(socketFile_.c_str());  // a socket file left by a first start that died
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
        ::unlink(socketFile_.c_str());
    }
    if (lock_ >= 0) ::close(lock_);
}

bool SingleInstance::askFirstToComeForward() const {
    sockaddr_un address;
    if (first_ || !socketAddress(socketFile_, &address)) return false;
    BlockingCall mark("single instance ask");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool asked = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        asked = ::send(fd, &kRequest, 1, MSG_NOSIGNAL) == 1;
        // Waits until the first one has read the request (it closes its end), so that the
        // request is not lost when this process ends at once.
        pollfd watched{fd, POLLIN, 0};
        ::poll(&watched, 1, kAskTimeoutMs);
    }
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
