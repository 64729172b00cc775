/*
 * Measures a folder's free space in bytes: the path must exist and be a folder, then a
 * ULVO_DISK_FREE setting wins when it parses whole as an unsigned number, and otherwise statvfs
 * gives it. Each failure sets the thread's last error.
 */
#include "platform/disk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/settings.h"
#include "platform/winerror.h"

namespace ulvo::plat {

bool freeDiskSpace(const std::filesystem::path& folder, uint64_t* bytes) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        setLastError(win32FileError(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setLastError(kErrorPathNotFound);
        return false;
    }
    const std::string stated = setting("ULVO_DISK_FREE", "");
    if (!stated.empty()) {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(stated.data(), stated.data() + stated.size(), value);
        // A value such as "12k" or "-5" fails these checks and falls through to the real measure.
        if (ec == std::errc() && end == stated.data() + stated.size()) {
            *bytes = value;
            return true;
        }
    }
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0) {
        setLastError(win32FileError(errno));
        return false;
    }
    *bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    return true;
}

}  // namespace ulvo::plat
