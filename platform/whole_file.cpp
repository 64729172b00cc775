#include "platform/whole_file.h"

#include "platform/blocking.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace ulvo::plat {
namespace {

constexpr int kNameTries = 100;
constexpr mode_t kUsualUmask = 022;
constexpr size_t kStatusBound = 16384;  // /proc/self/status is a few hundred bytes

int kindError(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISLNK(mode)) return ELOOP;
    return EINVAL;
}

bool writeAll(int fd, std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return true;
}

std::string prefixFor(std::string_view name, const std::string& temporaryPrefix) {
    return temporaryPrefix.empty() ? std::string(name) : temporaryPrefix;
}

std::string temporaryName(const std::string& prefix, pid_t pid, uint64_t number) {
    return prefix + "." + std::to_string(pid) + "." + std::to_string(number);
}

// A new file in folder, opened for writing; -1 when none could be made.
int createTemporary(const Folder& folder, const std::string& prefix, mode_t mode, std::string* name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int tries = 0; tries < kNameTries; ++tries) {
        // The process id keeps apart the names of a forked child, which inherits the sequence,
        // and tells a later save whose temporary a leftover was.
        *name = temporaryName(prefix, ::getpid(), random() % 1'000'000);
        const int fd = folder.openBeneath(*name, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The process id of name when it is prefix.<digits>.<digits>, the form of our temporaries.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() + 1 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '.') {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size() + 1);
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size() || dot > 9) return std::nullopt;
    pid_t pid = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == dot) continue;
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        if (i < dot) pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// A save killed between creating its temporary and the rename leaves the temporary; the next
// save of the same file clears them. One whose process still runs may be a save under way.
void removeLeftovers(const Folder& folder, const std::string& prefix) {
    const int dirFd = folder.openBeneath(".", O_RDONLY | O_DIRECTORY);
    if (dirFd < 0) return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<pid_t> owner = temporaryOwner(entry->d_name, prefix);
        if (!owner || *owner == self || *owner <= 0) continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        folder.remove(entry->d_name);
    }
    ::closedir(dir);
}

// Refuses what a caller gave as a file's name but is none.
bool plainOrRefused(std::string_view name) {
    if (isPlainName(name)) return true;
    errno = EINVAL;
    return false;
}

// Looked at before it is opened, so that a device is not even opened; and once opened,
// since the place may have changed meanwhile. open gives the descriptor of flags.
template <typename Look, typename Open>
int openChecked(int flags, Look look, Open open) {
    struct stat st {};
    if (look(&st) == 0) {
        if (const int e = kindError(st.st_mode)) {
            errno = e;
            return -1;
        }
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        return -1;
    }
    const int fd = open(flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int e = ::fstat(fd, &st) == 0 ? kindError(st.st_mode) : errno;
    if (e == 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        e = errno;
    }
    if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The folder of a file named by a path, opened as a root, and the file's name in it.
Folder folderOf(const std::filesystem::path& file) { return Folder::open(file.parent_path()); }

}  // namespace

int openRegularFile(const std::filesystem::path& file, int flags, Links links, mode_t mode) {
    if (links == Links::kRefused) return openRegularFile(folderOf(file), file.filename().string(), flags, mode);
    return openChecked(flags, [&](struct stat* st) { return ::stat(file.c_str(), st); },
                       [&](int opening) { return ::open(file.c_str(), opening, mode); });
}

int openRegularFile(const Folder& folder, std::string_view name, int flags, mode_t mode) {
    if (!plainOrRefused(name)) return -1;
    if (!folder.valid()) {
        errno = ENOENT;
        return -1;
    }
    const std::string text(name);
    return openChecked(flags, [&](struct stat* st) { return ::fstatat(folder.fd(), text.c_str(), st, AT_SYMLINK_NOFOLLOW); },
                       [&](int opening) { return folder.openBeneath(text, opening, mode); });
}

std::optional<std::string> readOpenedFile(int fd, size_t bound) {
    // Read in steps, so that a small file of a large bound costs only its own size.
    std::string got;
    constexpr size_t kStep = 65536;
    while (got.size() < bound) {
        const size_t at = got.size();
        got.resize(at + std::min(kStep, bound - at));
        const ssize_t n = ::read(fd, got.data() + at, got.size() - at);
        if (n < 0 && errno == EINTR) {
            got.resize(at);
            continue;
        }
        got.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
    }
    return got;
}

namespace {

std::optional<std::string> readFrom(int fd, size_t bound, int* error) {
    int failure = 0;
    std::optional<std::string> bytes;
    if (fd < 0) {
        failure = errno;
    } else {
        bytes = readOpenedFile(fd, bound);
        if (!bytes) failure = errno;
        ::close(fd);
    }
    if (error != nullptr) *error = failure;
    return bytes;
}

}  // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& file, size_t bound, Links links,
                                           int* error) {
    return readFrom(openRegularFile(file, O_RDONLY, links), bound, error);
}

std::optional<std::string> readRegularFile(const Folder& folder, std::string_view name, size_t bound, int* error) {
    return readFrom(openRegularFile(folder, name, O_RDONLY), bound, error);
}

namespace {

enum class Rest {
    kOnDisk,     // synced before it takes the place, and the folder after
    kInTransit,  // only ever copied on: no sync
};

// A sync of a file the writer opened: regular and local, so bounded.
int syncFile(int fd) {
    BlockingCall mark("fsync", Blocking::kLocalFile);
    return ::fsync(fd);
}

// The writer's one way: fill writes the contents to the temporary's descriptor.
// With onlyNew, the file takes the place only while nothing stands there.
template <typename Fill>
WholeWrite replaceWhole(const Folder& folder, std::string_view name, mode_t mode, const std::string& temporaryPrefix,
                        const struct timespec* modified, bool onlyNew, Fill fill, Rest rest = Rest::kOnDisk) {
    AllowBlocking wholeWrite(Blocking::kLocalFile);
    if (!plainOrRefused(name)) return WholeWrite::kNoTemporary;
    const std::string prefix = prefixFor(name, temporaryPrefix);
    removeLeftovers(folder, prefix);
    std::string temporary;
    const int fd = createTemporary(folder, prefix, mode, &temporary);
    if (fd < 0) return WholeWrite::kNoTemporary;
    bool written = fill(fd);
    if (written && modified != nullptr) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, *modified};
        written = ::futimens(fd, times) == 0;
    }
    written = written && (rest == Rest::kInTransit || syncFile(fd) == 0);
    int e = errno;
    written = ::close(fd) == 0 && written;
    if (written) {
        if (const int moved = onlyNew ? folder.linkTo(temporary, folder, name) : folder.moveTo(temporary, folder, name);
            moved != 0) {
            written = false;
            e = moved;
        }
    }
    if (!written || onlyNew) folder.remove(temporary);
    if (!written) {
        errno = e;
        return WholeWrite::kFailed;
    }
    if (rest == Rest::kInTransit) return WholeWrite::kWritten;
    // The rename itself reaches the disk only with the folder.
    if (const int dir = folder.openBeneath(".", O_RDONLY | O_DIRECTORY); dir >= 0) {
        syncFile(dir);
        ::close(dir);
    }
    return WholeWrite::kWritten;
}

bool copyAll(int from, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        break;
    }
    // A file system that cannot copy in the kernel: the plain way.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t r = ::read(from, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r == 0;
        if (!writeAll(to, std::string_view(chunk, static_cast<size_t>(r)))) return false;
    }
}

}  // namespace

WholeWrite writeWholeFile(const Folder& folder, std::string_view name, std::string_view bytes, mode_t mode,
                          const std::string& temporaryPrefix, const struct timespec* modified) {
    return replaceWhole(folder, name, mode, temporaryPrefix, modified, false,
                        [&](int fd) { return writeAll(fd, bytes); });
}

WholeWrite writeWholeFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                          const std::string& temporaryPrefix, const struct timespec* modified) {
    return writeWholeFile(folderOf(file), file.filename().string(), bytes, mode, temporaryPrefix, modified);
}

WholeWrite writeNewFile(const Folder& folder, std::string_view name, std::string_view bytes, mode_t mode) {
    return replaceWhole(folder, name, mode, {}, nullptr, true, [&](int fd) { return writeAll(fd, bytes); });
}

WholeWrite writeNewFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    return writeNewFile(folderOf(file), file.filename().string(), bytes, mode);
}

void removeLeftoverTemporaries(const Folder& folder, std::string_view name, const std::string& temporaryPrefix) {
    if (isPlainName(name)) removeLeftovers(folder, prefixFor(name, temporaryPrefix));
}

void removeLeftoverTemporaries(const std::filesystem::path& file, const std::string& temporaryPrefix) {
    removeLeftoverTemporaries(folderOf(file), file.filename().string(), temporaryPrefix);
}

WholeWrite copyWholeFile(const Folder& folder, std::string_view name, int source, mode_t mode,
                         const std::string& temporaryPrefix) {
    return replaceWhole(folder, name, mode, temporaryPrefix, nullptr, false,
                        [&](int fd) { return copyAll(source, fd); });
}

WholeWrite copyInTransit(const Folder& folder, std::string_view name, int source, mode_t mode,
                         const std::string& temporaryPrefix) {
    return replaceWhole(folder, name, mode, temporaryPrefix, nullptr, false,
                        [&](int fd) { return copyAll(source, fd); }, Rest::kInTransit);
}

WholeWrite copyWholeFile(const std::filesystem::path& file, int source, mode_t mode,
                         const std::string& temporaryPrefix) {
    return copyWholeFile(folderOf(file), file.filename().string(), source, mode, temporaryPrefix);
}

int appendToFile(const Folder& folder, std::string_view name, std::string_view bytes, mode_t mode) {
    AllowBlocking record(Blocking::kLocalFile);
    bool created = false;
    int fd = openRegularFile(folder, name, O_WRONLY | O_APPEND);
    if (fd < 0 && errno == ENOENT) {
        fd = openRegularFile(folder, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, mode);
        created = fd >= 0;
    }
    if (fd < 0) return errno;
    struct stat st {};
    int e = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (e == 0 && !(writeAll(fd, bytes) && syncFile(fd) == 0)) {
        e = errno;
        // A disk that filled half way through leaves no half record behind.
        if (created) {
            folder.remove(name);
        } else {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, st.st_size);
        }
    }
    ::close(fd);
    return e;
}

int appendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    return appendToFile(folderOf(file), file.filename().string(), bytes, mode);
}

// The umask is read where the kernel states it, since setting it to learn it would change
// it for every thread meanwhile.
mode_t ordinaryFileMode() {
    const std::optional<std::string> status = readRegularFile("/proc/self/status", kStatusBound);
    mode_t umask = kUsualUmask;
    if (status) {
        const size_t at = status->find("\nUmask:");
        if (at != std::string::npos) {
            umask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8));
        }
    }
    return kOrdinaryFileMode & ~umask & 0777;
}

}  // namespace ulvo::plat
