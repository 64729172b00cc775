// Free space of a volume, as the extended free-space query gives it: what the calling user
// may still write, in bytes. The emulated machine may state its drive's free space (the
// setting ULVO_DISK_FREE, in bytes), so that a program's low-space rules can be met
// without filling a real disk.
#pragma once

#include "platform/plat_api.h"

#include <cstdint>
#include <filesystem>

namespace ulvo::plat {

// False, with the thread's last error set, when the folder cannot be measured (it does not
// exist, or is no folder).
ULVO_PLAT_API bool freeDiskSpace(const std::filesystem::path& folder, uint64_t* bytes);

}  // namespace ulvo::plat
