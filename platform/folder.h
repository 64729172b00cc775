// A folder of the suite, opened once as a handle; every name inside it is resolved beneath
// that handle by the kernel.
//
// A path looked up again for each step can lead elsewhere than the check before it saw: a
// link swapped in for a folder, a `..`, an absolute name, a link higher up. So the roots (the
// machine folder, the user's data folder, a folder the user picked) are opened once, as the
// system finds them; every folder below a root, and every file, is reached from its folder's
// handle without following any link (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or a
// walk of one name at a time with O_NOFOLLOW where the kernel lacks openat2); a file moves
// from one folder's handle to another's.
//
//   const Folder machine = Folder::make(machinePath, 0700);
//   const Folder program = machine.makeSub("Program Files/Ulvo", 0700);
//   readRegularFile(program, "ddsetup.set", bound);
#pragma once

#include "platform/plat_api.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo::plat {

// The most bytes a path read from a file or the environment may hold.
constexpr size_t kPathTextBound = 4095;

// A path read from a file or the environment, when it can be one: not empty, at most
// kPathTextBound bytes, no NUL (which would cut it where it is used) and no control
// character (C0 or DEL). nullopt otherwise: the caller takes its default.
ULVO_PLAT_API std::optional<std::string> checkedPathText(std::string_view text);

// One name inside a folder: not empty, no '/', not "." or "..".
ULVO_PLAT_API bool isPlainName(std::string_view name);

class ULVO_PLAT_API Folder {
public:
    // No folder: every call on it fails with EBADF.
    Folder() = default;

    // A root: the existing folder at path, as the system resolves it (links on the way are
    // the user's own). Invalid when there is none.
    static Folder open(const std::filesystem::path& path);
    // A root, made when missing: the part of path that exists is opened as open() does, the
    // missing folders below it are made with mode as makeSub() makes them.
    static Folder make(const std::filesystem::path& path, mode_t mode);

    // The folder at relative (one name or several) beneath this one; invalid when it is
    // missing, is not a folder, or the way to it holds a link, a `..` that leaves this folder
    // or an absolute name.
    Folder sub(const std::filesystem::path& relative) const;
    // The same, making each missing folder on the way with mode (less the umask) beneath its
    // parent's handle; a link in the way is neither followed nor replaced.
    Folder makeSub(const std::filesystem::path& relative, mode_t mode) const;

    bool valid() const { return handle_ != nullptr; }
    // The handle (O_PATH), or -1.
    int fd() const;
    // The path it was reached by: for messages and for a library that takes only a path.
    const std::filesystem::path& path() const;

    // open(2) of name beneath this folder (flags as open's; O_CLOEXEC and O_NOCTTY added,
    // mode used only with O_CREAT). -1 with errno: ELOOP for a link on the way, EXDEV for a
    // way out, or open's own error.
    int openBeneath(const std::filesystem::path& name, int flags, mode_t mode = 0) const;
    // Removes the file name of this folder; 0 or an errno value.
    int remove(std::string_view name) const;
    // Moves the file name of this folder to toName in the folder to, replacing what stands
    // there (never through a link); 0 or an errno value.
    int moveTo(std::string_view name, const Folder& to, std::string_view toName) const;
    // Gives the file name of this folder the second name toName of the folder to, only while
    // nothing stands there; 0 or an errno value (EEXIST when the place was taken).
    int linkTo(std::string_view name, const Folder& to, std::string_view toName) const;
    // Makes the folder name (one level) with mode; an existing folder counts as made. 0 or an
    // errno value.
    int makeFolder(std::string_view name, mode_t mode) const;

private:
    struct Handle;
    explicit Folder(std::shared_ptr<const Handle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<const Handle> handle_;
};

namespace detail {

// The two ways of resolving name beneath the folder descriptor dir, for the tests: the
// kernel's (openat2; -1 with ENOSYS where the kernel lacks it) and the walk of one name at a
// time. Flags as Folder::openBeneath.
ULVO_PLAT_API int openBeneathByKernel(int dir, const std::filesystem::path& name, int flags, mode_t mode);
ULVO_PLAT_API int openBeneathByWalk(int dir, const std::filesystem::path& name, int flags, mode_t mode);

}  // namespace detail

}  // namespace ulvo::plat
