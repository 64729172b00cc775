#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>

namespace ulvo::plat {
namespace {

constexpr int kNameTries = 100;
constexpr mode_t kOrdinaryMode = 0644;
constexpr mode_t kUsualUmask = 022;

// A new file beside file, opened for writing; -1 when none could be made.
int createTemporary(const std::filesystem::path& file, const std::string& prefix, mode_t mode,
                    std::string* name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int tries = 0; tries < kNameTries; ++tries) {
        // The process id keeps apart the names of a forked child, which inherits the sequence.
        *name = (file.parent_path() /
                 (prefix + "." + std::to_string(::getpid()) + "." + std::to_string(random() % 1'000'000)))
                    .string();
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WholeWrite writeWholeFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                          const std::string& temporaryPrefix) {
    std::string temporary;
    const int fd = createTemporary(file, temporaryPrefix, mode, &temporary);
    if (fd < 0) return WholeWrite::kNoTemporary;
    bool written = writeAll(fd, bytes);
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return WholeWrite::kFailed;
    }
    // The rename itself reaches the disk only with the folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return WholeWrite::kWritten;
}

// The umask is read where the kernel states it, since setting it to learn it would change
// it for every thread meanwhile.
mode_t ordinaryFileMode() {
    std::ifstream status("/proc/self/status");
    mode_t umask = kUsualUmask;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        umask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        break;
    }
    return kOrdinaryMode & ~umask & 0777;
}

}  // namespace ulvo::plat
