// The one way every program of the suite opens, reads, rewrites and appends to a file.
//
// What lies at a file's place may be anything a file system holds: a FIFO that would stop
// the reader for good, a link to /dev/zero or to another user's file, a folder, a file of
// gigabytes. So:
// - only a regular file is opened; anything else is refused at once, without waiting;
// - a link in the file's place is refused, unless the user picked this very file
//   (Links::kFollowed), and then only its target's kind counts;
// - a read takes at most the bound its caller names, the most the file's format can hold;
// - a rewrite never touches the old file until the new one is whole on the disk: readers,
//   and a kill at any moment, see the old contents or the new, never a mix, and never
//   write through a link in its place.
//
// The suite's own files are named by their folder's handle and a plain name (folder.h): the
// kernel resolves them beneath it, so a link, `..` or swap on the way leads nowhere else. The
// forms that take a path open its folder as a root, as the system finds it: for the files
// the user picks, and the user's own current folder.
//
// Errors are errno values, for the log and for the callers that tell missing from unusable.
#pragma once

#include "platform/folder.h"
#include "platform/plat_api.h"

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo::plat {

enum class Links {
    kRefused,   // the suite's own files: a link in their place is not theirs
    kFollowed,  // a file the user picked (LOAD, SAVE CONFIG, a file to send)
};

// Opens file with flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_EXCL, O_APPEND as
// needed; O_CLOEXEC is always added) when it is, or O_CREAT makes, a regular file. The
// descriptor returned blocks as usual. -1 with errno: ELOOP for a refused link, EISDIR for a
// folder, EINVAL for a FIFO, a device or a socket, or open's own error.
ULVO_PLAT_API int openRegularFile(const std::filesystem::path& file, int flags, Links links = Links::kRefused,
                                  mode_t mode = 0600);
// The same for the file name of folder; a link in its place is refused.
ULVO_PLAT_API int openRegularFile(const Folder& folder, std::string_view name, int flags, mode_t mode = 0600);

// At most bound bytes from fd's position, read until its end; nullopt with errno set when a
// read fails. For a caller that must look at what it opened (its owner, its identity) first.
ULVO_PLAT_API std::optional<std::string> readOpenedFile(int fd, size_t bound);

// At most bound bytes from the start of the regular file; nullopt with *error (when given)
// set as openRegularFile sets errno, or to read's error. Pass the most the format holds, plus
// one where a longer file must be told from a full one.
ULVO_PLAT_API std::optional<std::string> readRegularFile(const std::filesystem::path& file, size_t bound,
                                                         Links links = Links::kRefused, int* error = nullptr);
ULVO_PLAT_API std::optional<std::string> readRegularFile(const Folder& folder, std::string_view name, size_t bound,
                                                         int* error = nullptr);

enum class WholeWrite {
    kWritten,
    kNoTemporary,  // no temporary file could be made beside it: nothing changed
    kFailed,       // it could not be written whole or take the file's place: nothing changed
};

// Replaces file with bytes: a temporary beside it, named temporaryPrefix (the file's own name
// when empty) + "." + process id + "." + a number, created with mode (less the umask), written,
// synced and renamed over it; then the folder is synced. A link or FIFO in the file's place is
// replaced, never written through. With modified, the new file carries that modification
// time. Temporaries of this name left by a process that was killed are removed first; those of
// a process still running are left alone. On failure errno tells why.
ULVO_PLAT_API WholeWrite writeWholeFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                                        const std::string& temporaryPrefix = {},
                                        const struct timespec* modified = nullptr);
ULVO_PLAT_API WholeWrite writeWholeFile(const Folder& folder, std::string_view name, std::string_view bytes,
                                        mode_t mode, const std::string& temporaryPrefix = {},
                                        const struct timespec* modified = nullptr);

// The same with the contents copied from source, a regular file open for reading, from where
// it stands to its end. On failure errno tells why.
ULVO_PLAT_API WholeWrite copyWholeFile(const std::filesystem::path& file, int source, mode_t mode,
                                       const std::string& temporaryPrefix = {});
ULVO_PLAT_API WholeWrite copyWholeFile(const Folder& folder, std::string_view name, int source, mode_t mode,
                                       const std::string& temporaryPrefix = {});

// The same as copyWholeFile, but neither the copy nor its folder is synced: for a copy only in
// transit (the sender's file in the peer-to-peer component's spool), which is copied on to
// where it rests, and which a kill still leaves whole or not at all. On failure errno tells why.
ULVO_PLAT_API WholeWrite copyInTransit(const Folder& folder, std::string_view name, int source, mode_t mode,
                                       const std::string& temporaryPrefix = {});

// The same as writeWholeFile, but the new file takes the place only while nothing stands
// there: of two processes that write the same file at once, the first one's stays. kFailed
// with errno EEXIST when the place was taken.
ULVO_PLAT_API WholeWrite writeNewFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode);
ULVO_PLAT_API WholeWrite writeNewFile(const Folder& folder, std::string_view name, std::string_view bytes,
                                      mode_t mode);

// Removes what the writer's first step removes: the temporaries of file that killed saves
// left. For a file written once and then only read.
ULVO_PLAT_API void removeLeftoverTemporaries(const std::filesystem::path& file,
                                             const std::string& temporaryPrefix = {});
ULVO_PLAT_API void removeLeftoverTemporaries(const Folder& folder, std::string_view name,
                                             const std::string& temporaryPrefix = {});

// Adds bytes at the end of the regular file, creating it with mode (less the umask) when
// missing; never through a link, never waiting on a FIFO. 0, or an errno value: then the file
// is as it was (a file this call created is removed again).
ULVO_PLAT_API int appendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode);
ULVO_PLAT_API int appendToFile(const Folder& folder, std::string_view name, std::string_view bytes, mode_t mode);

// The mode an ordinary file of the user's is made with; the umask takes from it.
inline constexpr mode_t kOrdinaryFileMode = 0644;

// kOrdinaryFileMode less the process's umask: what an ordinary file the user makes gets.
ULVO_PLAT_API mode_t ordinaryFileMode();

}  // namespace ulvo::plat
