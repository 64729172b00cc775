// Files that readers, and a process killed half way, never see half written: the new
// contents go to a temporary file beside the old one, reach the disk, and are renamed over
// it. And the mode the user's own new files get.
#pragma once

#include "platform/plat_api.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace ulvo::plat {

enum class WholeWrite {
    kWritten,
    kNoTemporary,  // no temporary file could be made beside it: nothing changed
    kFailed,       // it could not be written whole or take the file's place: nothing changed
};

// Writes bytes to file through a temporary named temporaryPrefix + a unique ending in the
// same folder, created with mode (less the umask). On failure the temporary is removed.
ULVO_PLAT_API WholeWrite writeWholeFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                                        const std::string& temporaryPrefix);

// 0644 less the process's umask: what an ordinary file the user makes gets.
ULVO_PLAT_API mode_t ordinaryFileMode();

}  // namespace ulvo::plat
