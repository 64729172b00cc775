/*
 * A Folder wraps a shared O_PATH directory descriptor and the path it was reached by; copies share
 * one Handle, which closes the descriptor when the last copy goes. Opens below a folder use
 * openat2 confined beneath it with no symlinks, or a component-by-component openat walk with
 * O_NOFOLLOW once the kernel reports ENOSYS. makeSub makes and opens each level through the
 * previous level's handle. sub and makeSub set errno; remove, moveTo, linkTo and makeFolder return
 * it, 0 meaning success.
 */
#include "platform/folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace ulvo::plat {

// Owns the descriptor; path is only the text it was reached by and is never used to reach the
// folder here.
struct Folder::Handle {
    Handle(int descriptor, std::filesystem::path at) : fd(descriptor), path(std::move(at)) {}
    ~Handle() { ::close(fd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const int fd;
    const std::filesystem::path path;
};

namespace {

// openat2 gives up when a rename or a mount elsewhere raced with its walk; a few more tries
// settle it.
constexpr int kRacedTries = 16;
constexpr int kFolderFlags = O_PATH | O_DIRECTORY;

// Once set by an ENOSYS, every later open in the process walks instead.
std::atomic<bool> kernelLacksOpenat2{false};

// The -1 with EBADF that an open through an invalid Folder gives.
int withoutHandle() {
    errno = EBADF;
    return -1;
}

}  // namespace

// Rejects empty text, text over kPathTextBound, and any control byte or DEL: "a\tb" fails on 0x09,
// while bytes from 0x80 up pass.
std::optional<std::string> checkedPathText(std::string_view text) {
    if (text.empty() || text.size() > kPathTextBound) return std::nullopt;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    }
    return std::string(text);
}

// One path component: "a.b" passes, while "..", "a/b" and "" fail.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

namespace detail {

int openBeneathByKernel(int dir, const std::filesystem::path& name, int flags, mode_t mode) {
    open_how how{};
    // openat2 refuses with O_PATH any flag that O_PATH leaves without meaning.
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | ((flags & O_PATH) != 0 ? 0 : O_NOCTTY));
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    // The kernel fails a path that is absolute or climbs out with EXDEV, and one that meets any
    // symlink, the last part included, with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    for (int tries = 0;; ++tries) {
        const long fd = ::syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // 17 tries at most; the last errno stands.
        if ((errno != EAGAIN && errno != EINTR) || tries == kRacedTries) return -1;
    }
}

// Stricter than the kernel: absolute names and every ".." fail with EXDEV, and empty or "." parts
// are dropped, so "a/./b" opens a as a folder and then b with the caller's flags.
int openBeneathByWalk(int dir, const std::filesystem::path& name, int flags, mode_t mode) {
    if (name.empty() || name.is_absolute()) {
        errno = EXDEV;
        return -1;
    }
    std::vector<std::string> parts;
    for (const auto& part : name) {
        const std::string text = part.string();
        if (text.empty() || text == ".") continue;
        if (text == "..") {
            errno = EXDEV;
            return -1;
        }
        parts.push_back(text);
    }
    // A name of "." parts only opens the folder itself.
    if (parts.empty()) parts.push_back(".");
    int at = dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(at, parts[i].c_str(), kFolderFlags | O_NOFOLLOW | O_CLOEXEC);
        // Saved before fstatat and close can overwrite it.
        int e = errno;
        struct stat st {};
        // O_PATH with O_NOFOLLOW opens a link itself, which then is no folder.
        if (next < 0 && e == ENOTDIR && ::fstatat(at, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode)) {
            e = ELOOP;
        }
        // Each step's descriptor is closed once the next is open; the caller's dir is never
        // closed.
        if (at != dir) ::close(at);
        if (next < 0) {
            errno = e;
            return -1;
        }
        at = next;
    }
    const int fd = ::openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                            (flags & O_CREAT) != 0 ? mode : 0);
    const int e = errno;
    if (at != dir) ::close(at);
    errno = e;
    return fd;
}

}  // namespace detail

Folder Folder::open(const std::filesystem::path& path) {
    // Unlike sub, follows links; an empty path opens the current directory.
    const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags | O_CLOEXEC);
    if (fd < 0) return Folder();
    return Folder(std::make_shared<const Handle>(fd, path));
}

// For "/h/u/a/b" with a missing: the loop drops parts until "/h/u" opens, then makes "a/b" beneath
// it.
Folder Folder::make(const std::filesystem::path& path, mode_t mode) {
    // The part that exists is the user's (a home folder may well lie behind a link); what is
    // made below it is the suite's.
    std::filesystem::path existing = path.lexically_normal();
    std::filesystem::path missing;
    for (;;) {
        if (Folder root = open(existing); root.valid()) {
            return missing.empty() ? root : root.makeSub(missing, mode);
        }
        // Ends at the root, or on any error but ENOENT.
        if (errno != ENOENT || !existing.has_relative_path()) return Folder();
        std::filesystem::path last = existing.filename();
        // A trailing slash gives an empty last part, which is skipped.
        if (last.empty()) {
            existing = existing.parent_path();
            continue;
        }
        missing = missing.empty() ? last : last / missing;
        existing = existing.parent_path();
    }
}

int Folder::fd() const { return handle_ ? handle_->fd : -1; }

const std::filesystem::path& Folder::path() const {
    static const std::filesystem::path none;
    return handle_ ? handle_->path : none;
}

int Folder::openBeneath(const std::filesystem::path& name, int flags, mode_t mode) const {
    if (!handle_) return withoutHandle();
    if (!kernelLacksOpenat2.load(std::memory_order_relaxed)) {
        const int fd = detail::openBeneathByKernel(handle_->fd, name, flags, mode);
        if (fd >= 0 || errno != ENOSYS) return fd;
        kernelLacksOpenat2.store(true, std::memory_order_relaxed);
    }
    return detail::openBeneathByWalk(handle_->fd, name, flags, mode);
}

Folder Folder::sub(const std::filesystem::path& relative) const {
    const int fd = openBeneath(relative, kFolderFlags);
    if (fd < 0) return Folder();
    return Folder(std::make_shared<const Handle>(fd, path() / relative));
}

// A part that exists is accepted only as a real folder, and mode applies only to folders made
// here; "a/../b" fails with EXDEV.
Folder Folder::makeSub(const std::filesystem::path& relative, mode_t mode) const {
    Folder at = *this;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (!isPlainName(name)) {
            errno = EXDEV;
            return Folder();
        }
        if (const int e = at.makeFolder(name, mode); e != 0) {
            errno = e;
            return Folder();
        }
        at = at.sub(name);
        if (!at.valid()) return at;
    }
    return at;
}

// Flag 0: removes files, not folders.
int Folder::remove(std::string_view name) const {
    if (!handle_) return EBADF;
    if (!isPlainName(name)) return EINVAL;
    return ::unlinkat(handle_->fd, std::string(name).c_str(), 0) == 0 ? 0 : errno;
}

int Folder::moveTo(std::string_view name, const Folder& to, std::string_view toName) const {
    if (!handle_ || !to.handle_) return EBADF;
    // renameat replaces an existing toName.
    if (!isPlainName(name) || !isPlainName(toName)) return EINVAL;
    return ::renameat(handle_->fd, std::string(name).c_str(), to.handle_->fd, std::string(toName).c_str()) == 0
               ? 0
               : errno;
}

int Folder::linkTo(std::string_view name, const Folder& to, std::string_view toName) const {
    if (!handle_ || !to.handle_) return EBADF;
    if (!isPlainName(name) || !isPlainName(toName)) return EINVAL;
    // Without AT_SYMLINK_FOLLOW a link is linked itself; an existing toName gives EEXIST.
    return ::linkat(handle_->fd, std::string(name).c_str(), to.handle_->fd, std::string(toName).c_str(), 0) == 0
               ? 0
               : errno;
}

int Folder::makeFolder(std::string_view name, mode_t mode) const {
    if (!handle_) return EBADF;
    if (!isPlainName(name)) return EINVAL;
    const std::string text(name);
    if (::mkdirat(handle_->fd, text.c_str(), mode) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st {};
    if (::fstatat(handle_->fd, text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // An existing folder counts as made; a link gives ELOOP, anything else ENOTDIR.
    return S_ISDIR(st.st_mode) ? 0 : S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
}

}  // namespace ulvo::plat
