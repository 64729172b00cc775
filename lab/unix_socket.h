// Unix stream sockets of the machine folder, for the lab's services and its client.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lab {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

inline bool unixAddress(const std::filesystem::path& path, sockaddr_un* addr) {
    const std::string text = path.string();
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (text.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Listens on path, replacing a socket file left behind by a lab that is gone. Throws when
// the path is too long or another process still serves it.
inline Fd listenUnix(const std::filesystem::path& path) {
    sockaddr_un addr{};
    if (!unixAddress(path, &addr)) throw std::runtime_error("socket path too long: " + path.string());
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    std::filesystem::create_directories(path.parent_path());
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EADDRINUSE) {
        Fd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe && connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            throw std::runtime_error("already served: " + path.string());
        }
        ::unlink(path.c_str());
        if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            throw std::runtime_error("bind " + path.string() + ": " + std::strerror(errno));
        }
    }
    if (listen(fd.get(), 64) != 0) {
        throw std::runtime_error("listen " + path.string() + ": " + std::strerror(errno));
    }
    return fd;
}

// An invalid Fd when nobody listens there.
inline Fd connectUnix(const std::filesystem::path& path) {
    sockaddr_un addr{};
    if (!unixAddress(path, &addr)) return Fd();
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return Fd();
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fd();
    return fd;
}

inline bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool writeAll(int fd, const std::string& text) { return writeAll(fd, text.data(), text.size()); }

// Reads exactly size bytes; false at end of stream or on an error.
inline bool readExact(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads until the peer closes, waiting at most timeoutMs for each piece.
inline bool readToEnd(int fd, std::string* text, int timeoutMs) {
    char chunk[4096];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text->append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace lab
