/*
 * Wraps the peer-to-peer component for the panel. CZRQInterface creates and starts the component,
 * takes its database lock and registers instances of an application. CZRQLookupDir reads the
 * entries of one name-space path through a lookup handle. CZRQAPDir sends and receives files
 * through the component's spool. Initialize must succeed before the other classes get a component;
 * until then their calls fail with kPointer. Each failure is passed to ReportComError, and the
 * method returns false, -1, 0 or an empty text.
 */
#include "panel/share/zrq.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/whole_file.h"
#include "platform/winerror.h"

namespace wlumora::share {
namespace {

namespace plat = ulvo::plat;

// Pause between the tries of WaitDirReady.
constexpr std::chrono::milliseconds kReadyPause{100};

// A file named by its folder's handle and its name there.
struct Place {
    plat::Folder folder;
    std::string name;
};

// A path from the component or the user's pick: its folder as the system finds it.
Place placeOf(const std::filesystem::path& file) {
    // The parent folder is opened when this is called; for example "/home/u/a.txt" gives the
    // folder "/home/u" and the name "a.txt".
    return Place{plat::Folder::open(file.parent_path()), file.filename().string()};
}

// Moves the component's file from its spool to to as an ordinary file of the user's: the
// sender's mode bits (set-id, execute, open to all) do not come with it. The move goes from
// handle to handle, so no path is looked up again between the check and the move. 0 or an
// errno value.
int moveAsOrdinaryFile(const Place& from, const Place& to) {
    const int fd = plat::openRegularFile(from.folder, from.name, O_RDONLY);
    if (fd < 0) return errno;
    // The mode is reset on the open descriptor before the move, so the file that is moved already
    // has ordinary bits; the descriptor is closed whether or not fchmod worked.
    int err = ::fchmod(fd, plat::ordinaryFileMode()) != 0 ? errno : 0;
    ::close(fd);
    // The move is only tried after the mode change succeeds; an EXDEV here makes RecvFile fall
    // back to copying.
    if (err == 0) err = from.folder.moveTo(from.name, to.folder, to.name);
    return err;
}

// Turns an errno into a component result, so file failures reach the last error the same way
// component failures do.
p2p::Result fileError(int err) { return p2p::fromWin32(plat::win32FileError(err)); }

std::string userName() {
    std::string name;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // Uses a fixed 1024-byte buffer; if the lookup fails or finds no entry, the name stays empty.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_name) {
        name = found->pw_name;
    }
    // Cuts the name to kUserNameLimit (259) bytes before it is stored.
    if (name.size() > kUserNameLimit) name.resize(kUserNameLimit);
    return name;
}

// The platform's whole copy: plat::copyWholeFile for a file that rests where it is put,
// plat::copyInTransit for the sender's file in the component's spool, which the component
// copies on to the receiver.
using WholeCopy = plat::WholeWrite (*)(const plat::Folder&, std::string_view, int, mode_t, const std::string&);

// Copies the open file in (closed here; -1 with errno set by its opening) into a new file
// beside to and renames it over to; 0 or an errno value. The copy is an ordinary file of the
// user's, whatever mode the source has. Its temporary has a name no received file is given by
// the sender's own name alone.
int copyReplacing(int in, const Place& to, WholeCopy copy = plat::copyWholeFile) {
    // A negative in means the caller's open failed, so its errno is returned and there is nothing
    // to close.
    if (in < 0) return errno;
    const plat::WholeWrite written =
        copy(to.folder, to.name, in, plat::kOrdinaryFileMode, ".wlumora-" + to.name + ".part");
    // A failed write that left errno at 0 still reports EIO, so a failure never comes back as 0.
    const int err = written == plat::WholeWrite::kWritten ? 0 : errno != 0 ? errno : EIO;
    ::close(in);
    return err;
}

// A text the component answers; empty, with the last error set, when it fails.
template <typename Call>
std::string textAnswer(p2p::Component* component, Call call) {
    std::string text;
    // A null component counts as a kPointer failure.
    const p2p::Result r = component ? call(*component, &text) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        return {};
    }
    return text;
}

}  // namespace

void ReportComError(p2p::Result result) {
    // For a Win32-facility result only the low 16 bits become the last error; any other result is
    // stored whole.
    if (p2p::facility(result) == p2p::kWin32Facility) {
        plat::setLastError(static_cast<long>(static_cast<uint32_t>(result) & 0xFFFF));
    } else {
        plat::setLastError(static_cast<long>(result));
    }
}

// ---- the component ----

CZRQInterface::CZRQInterface(std::string computerName) : computerName_(std::move(computerName)) {}

CZRQInterface::~CZRQInterface() = default;

bool CZRQInterface::Initialize() {
    // The old component is dropped first, so a failed re-Initialize leaves none.
    component_.reset();
    std::unique_ptr<p2p::Component> created;
    p2p::Result r = p2p::createComponent({computerName_}, &created);
    // The component is kept only if both creating and starting it succeed.
    if (!p2p::failed(r)) {
        r = created->startWork();
        if (!p2p::failed(r)) component_ = std::move(created);
    }
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    // The GUID is read once here; guid() returns this copy.
    guid_ = GetGUIDString();
    return component_ != nullptr;
}

bool CZRQInterface::Uninitialize() {
    if (!component_) {
        ReportComError(p2p::kPointer);
        return false;
    }
    const p2p::Result r = component_->endWork();
    // The component is released even when endWork fails.
    component_.reset();
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    return true;
}

bool CZRQInterface::RegisterWnd(p2p::WindowHandle window) {
    const p2p::Result r = component_ ? component_->registerWindow(window) : p2p::kPointer;
    if (p2p::failed(r)) ReportComError(r);
    return !p2p::failed(r);
}

bool CZRQInterface::DeregisterWnd(p2p::WindowHandle window) {
    const p2p::Result r = component_ ? component_->deregisterWindow(window) : p2p::kPointer;
    if (p2p::failed(r)) ReportComError(r);
    return !p2p::failed(r);
}

std::string CZRQInterface::GetGUIDString() {
    return textAnswer(component_.get(), [](p2p::Component& c, std::string* t) { return c.nodeGuid(t); });
}

bool CZRQInterface::UnlockDB(p2p::Result lock) {
    // A lock value of 0 means nothing to undo. Any other value, such as the retry with 1 in
    // OpenAPDir and Close, checks the lock and unlocks only if it is held.
    if (lock == 0) return true;
    int32_t locked = 0;
    p2p::Result r = component_ ? component_->databaseLocked(&locked) : p2p::kPointer;
    if (!p2p::failed(r) && locked != 0) r = component_->unlockDatabase();
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    return true;
}

std::unique_ptr<CZRQAPDir> CZRQInterface::OpenAPDir(const std::string& name, p2p::WindowHandle window) {
    p2p::Result lock = 0;
    // If the first unlock fails, it is tried once more with a forced check.
    const auto unlock = [&] {
        if (!UnlockDB(lock)) UnlockDB(1);
    };
    const auto fail = [&](p2p::Result r) -> std::unique_ptr<CZRQAPDir> {
        ReportComError(r);
        const long error = plat::lastError();
        unlock();
        // The error of the failed step is restored after unlock, so an unlock error cannot replace
        // it.
        plat::setLastError(error);
        return nullptr;
    };
    if (!component_) return fail(p2p::kPointer);
    p2p::Result r = component_->lockDatabase();
    if (p2p::failed(r)) return fail(r);
    // The lock call's own result is what unlock later passes to UnlockDB.
    lock = r;
    int32_t id = 0;
    r = component_->newInstance(&id);
    if (p2p::failed(r)) return fail(r);
    const std::string appPath = std::string("\\") + kApplicationsFolder + "\\" + name;
    // For name "Share" and id 7 the user name goes to "\Applications\Share\7\User Name".
    r = component_->storeValue(-1, appPath + "\\" + std::to_string(id) + "\\" + kUserNameEntry, userName());
    if (p2p::failed(r)) return fail(r);
    r = component_->openApplication(id, window, appPath);
    if (p2p::failed(r)) return fail(r);
    // The directory is built while the lock is still held; its destructor later closes the
    // instance.
    auto dir = std::make_unique<CZRQAPDir>(id, name, this);
    unlock();
    return dir;
}

// ---- lookup directories ----

CZRQLookupDir::CZRQLookupDir(std::string path, CZRQInterface* owner) : path_(std::move(path)), owner_(owner) {}

CZRQLookupDir::~CZRQLookupDir() {
    // Only an open handle is closed.
    if (handle_ != 0) Close();
}

bool CZRQLookupDir::Initialize(p2p::WindowHandle window) {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    int32_t handle = 0;
    const p2p::Result r = c ? c->openLookup(path_, window, &handle) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        handle_ = 0;
        return false;
    }
    handle_ = handle;
    // A zero handle from the component also counts as failure.
    return handle_ != 0;
}

bool CZRQLookupDir::Close() {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    const p2p::Result r = c ? c->closeLookup(handle_) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    // On failure handle_ is kept, so the destructor tries again.
    handle_ = 0;
    return true;
}

int32_t CZRQLookupDir::GetEntryCount() {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    int32_t count = 0;
    const p2p::Result r = c ? c->entryCount(handle_, &count) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        // -1 marks failure; WaitDirReady relies on it.
        return -1;
    }
    return count;
}

std::string CZRQLookupDir::GetEntryName(int32_t index) {
    return textAnswer(owner_ ? owner_->component() : nullptr,
                      [&](p2p::Component& c, std::string* t) { return c.entryName(handle_, index, t); });
}

bool CZRQLookupDir::GetEntryValueString(int32_t index, std::string* text) {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    text->clear();
    const p2p::Result r = c ? c->entryValue(handle_, index, text) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        // On failure the text is left empty.
        text->clear();
        return false;
    }
    return true;
}

bool CZRQLookupDir::WaitDirReady(int tries) {
    plat::ClockWaiter waiter;
    // Each failed try is followed by a pause, so 5 tries wait about 500 ms in all; 0 tries or a
    // closed handle returns false at once.
    for (int i = 0; i < tries && handle_ != 0; ++i) {
        if (GetEntryCount() != -1) return true;
        // Only the not-ready error keeps it waiting; any other error ends the wait.
        if (plat::lastError() != plat::kErrorIoIncomplete) return false;
        waiter.wait({}, kReadyPause);
    }
    return false;
}

std::unique_ptr<CZRQLookupDir> OpenLookupDir(CZRQInterface& owner, const std::string& path,
                                             p2p::WindowHandle window) {
    auto dir = std::make_unique<CZRQLookupDir>(path, &owner);
    // A directory that fails to open has handle 0, so its destructor does not call Close.
    if (!dir->Initialize(window)) return nullptr;
    return dir;
}

// ---- the application directory ----

CZRQAPDir::CZRQAPDir(int32_t id, const std::string& name, CZRQInterface* owner)
    : path_(std::string("\\") + kApplicationsFolder + "\\" + name + "\\"), id_(id), owner_(owner) {}

CZRQAPDir::~CZRQAPDir() {
    // id_ is 0 after a successful Close.
    if (id_ != 0) Close();
}

bool CZRQAPDir::Close() {
    if (id_ == 0) return true;
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    p2p::Result lock = 0;
    p2p::Result r = c ? c->lockDatabase() : p2p::kPointer;
    if (!p2p::failed(r)) {
        lock = r;
        r = c->closeApplication(id_);
    }
    // Removes the instance under the application path and the entry that OpenAPDir stored under
    // the instance id.
    if (!p2p::failed(r)) r = c->remove(id_, path_);
    if (!p2p::failed(r)) r = c->remove(-1, path_ + std::to_string(id_));
    // id_ is cleared only when every step succeeds, so a failed close can be retried.
    if (!p2p::failed(r)) id_ = 0;
    if (p2p::failed(r)) ReportComError(r);
    // The step's error is saved so that unlocking cannot overwrite it.
    const long error = plat::lastError();
    if (owner_ && !owner_->UnlockDB(lock)) owner_->UnlockDB(1);
    if (p2p::failed(r)) {
        plat::setLastError(error);
        return false;
    }
    return true;
}

int32_t CZRQAPDir::SendFile(const std::filesystem::path& source, const std::string& nickname,
                            const std::string& destination, p2p::WindowHandle window) {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    int32_t transfer = 0;
    p2p::Result r = p2p::kPointer;
    if (c != nullptr) {
        // With GUID G, name "Share" and id 7 this is "\G\Applications\Share\7".
        const std::string ownPath = "\\" + owner_->GetGUIDString() + path_ + std::to_string(id_);
        r = c->prepareSend(destination, ownPath, nickname, window, &transfer);
    }
    std::string local;
    // The component names the spool file, and the source is copied into it, following a link at
    // the source.
    if (!p2p::failed(r)) r = c->transferFile(transfer, &local);
    if (!p2p::failed(r)) {
        const int err =
            copyReplacing(plat::openRegularFile(source, O_RDONLY, plat::Links::kFollowed), placeOf(local),
                          plat::copyInTransit);
        if (err != 0) r = fileError(err);
    }
    // The send starts only after the spool file is fully written.
    if (!p2p::failed(r)) r = c->startSend(transfer);
    if (!p2p::failed(r)) return transfer;
    ReportComError(r);
    // A transfer that was prepared is ended after any later failure; the first error is restored
    // unless ending it fails too.
    if (transfer != 0) {
        const long error = plat::lastError();
        const p2p::Result finished = c->finishTransfer(transfer);
        if (p2p::failed(finished)) ReportComError(finished);
        else plat::setLastError(error);
    }
    return 0;
}

bool CZRQAPDir::RecvFile(int32_t transferId, const std::filesystem::path& newPath) {
    return RecvFile(transferId, plat::Folder::open(newPath.parent_path()), newPath.filename().string());
}

bool CZRQAPDir::RecvFile(int32_t transferId, const plat::Folder& folder, const std::string& name) {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    std::string local;
    p2p::Result r = c ? c->transferFile(transferId, &local) : p2p::kPointer;
    if (!p2p::failed(r)) {
        const Place spool = placeOf(local);
        const Place to{folder, name};
        struct stat st {};
        int err = 0;
        // Four cases: a missing folder gives ENOENT; an existing entry at the name, not followed
        // if it is a link, is replaced by a copy; otherwise the spool file is moved; a
        // cross-device move falls back to a copy.
        if (!folder.valid()) {
            err = ENOENT;
        } else if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Over an existing file the component's copy stays where it is.
            err = copyReplacing(plat::openRegularFile(spool.folder, spool.name, O_RDONLY), to);
        } else if ((err = moveAsOrdinaryFile(spool, to)) == EXDEV) {
            // Copying across file systems leaves the spool file behind.
            err = copyReplacing(plat::openRegularFile(spool.folder, spool.name, O_RDONLY), to);
            // The spool file is removed only after the copy succeeded.
            if (err == 0) spool.folder.remove(spool.name);
        }
        if (err != 0) r = fileError(err);
        // A file that could not be placed is ended all the same: the component would keep
        // it for nobody.
        const p2p::Result finished = c->finishTransfer(transferId);
        // The result of ending the transfer counts only if the file was placed, so a placing error
        // is the one reported.
        if (!p2p::failed(r)) r = finished;
    }
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    return true;
}

bool CZRQAPDir::DropFile(int32_t transferId) {
    p2p::Component* c = owner_ ? owner_->component() : nullptr;
    // Only ends the transfer; the spool file is not touched here.
    const p2p::Result r = c ? c->finishTransfer(transferId) : p2p::kPointer;
    if (p2p::failed(r)) {
        ReportComError(r);
        return false;
    }
    return true;
}

std::string CZRQAPDir::GetSenderName(int32_t transferId) {
    // An empty name is also what a failure returns; on failure the last error is set.
    return textAnswer(owner_ ? owner_->component() : nullptr,
                      [&](p2p::Component& c, std::string* t) { return c.senderName(transferId, t); });
}

std::string CZRQAPDir::GetFileNickname(int32_t transferId) {
    return textAnswer(owner_ ? owner_->component() : nullptr,
                      [&](p2p::Component& c, std::string* t) { return c.fileNickname(transferId, t); });
}

}  // namespace wlumora::share
