// The panel's wrappers of the peer-to-peer component (platform/p2p.h): the component
// itself, a directory of its name space, and the panel's application directory, through
// which files are sent and received. Every failure of the component becomes the
// operation's plain failure value and the thread's last error (ulvo::plat::lastError): a
// Win32 error code for a result of the Win32 facility, the result itself otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/folder.h"

#include "platform/p2p.h"

namespace wlumora::share {

namespace p2p = ulvo::plat::p2p;

constexpr char kApplicationName[] = "WLumora2.exe";
constexpr char kApplicationsFolder[] = "Applications";
constexpr char kComputerInformation[] = "Computer Information";
constexpr char kComputerNameEntry[] = "Computer Name";
constexpr char kUserNameEntry[] = "User Name";
constexpr int kUserNameLimit = 259;

// Sets the thread's last error from a failed result.
void ReportComError(p2p::Result result);

class CZRQAPDir;

class CZRQInterface {
public:
    // The node announces computerName (empty: the machine's).
    explicit CZRQInterface(std::string computerName = {});
    virtual ~CZRQInterface();
    CZRQInterface(const CZRQInterface&) = delete;
    CZRQInterface& operator=(const CZRQInterface&) = delete;

    bool Initialize();
    bool Uninitialize();
    bool RegisterWnd(p2p::WindowHandle window);
    bool DeregisterWnd(p2p::WindowHandle window);
    std::string GetGUIDString();
    bool UnlockDB(p2p::Result lock);
    // Registers a new instance of application name, its messages going to window.
    std::unique_ptr<CZRQAPDir> OpenAPDir(const std::string& name, p2p::WindowHandle window);

    const std::string& guid() const { return guid_; }
    // None until Initialize succeeds.
    p2p::Component* component() { return component_.get(); }

private:
    std::string guid_;
    std::unique_ptr<p2p::Component> component_;
    std::string computerName_;
};

class CZRQLookupDir {
public:
    CZRQLookupDir(std::string path, CZRQInterface* owner);
    virtual ~CZRQLookupDir();
    CZRQLookupDir(const CZRQLookupDir&) = delete;
    CZRQLookupDir& operator=(const CZRQLookupDir&) = delete;

    bool Initialize(p2p::WindowHandle window);
    bool Close();
    int32_t GetEntryCount();
    std::string GetEntryName(int32_t index);
    bool GetEntryValueString(int32_t index, std::string* text);
    // Asks for the entry count up to tries times, 100 ms apart on the machine's clock,
    // while the directory answers that it is not ready yet.
    bool WaitDirReady(int tries);

    const std::string& path() const { return path_; }
    int32_t handle() const { return handle_; }

private:
    std::string path_;
    int32_t handle_ = 0;
    CZRQInterface* owner_;
};

// A lookup directory on path, initialised; none when it cannot be opened.
std::unique_ptr<CZRQLookupDir> OpenLookupDir(CZRQInterface& owner, const std::string& path,
                                             p2p::WindowHandle window);

class CZRQAPDir {
public:
    CZRQAPDir(int32_t id, const std::string& name, CZRQInterface* owner);
    virtual ~CZRQAPDir();
    CZRQAPDir(const CZRQAPDir&) = delete;
    CZRQAPDir& operator=(const CZRQAPDir&) = delete;

    bool Close();
    // The transfer id, 0 on failure.
    int32_t SendFile(const std::filesystem::path& source, const std::string& nickname,
                     const std::string& destination, p2p::WindowHandle window);
    // Puts the received file at newPath as an ordinary file of the user's (0644 less the
    // umask): written beside it under a temporary name and renamed over it, so a link at
    // newPath is replaced, never written through. The transfer ends also when the file
    // cannot be placed.
    bool RecvFile(int32_t transferId, const std::filesystem::path& newPath);
    // The same into the file name of the folder's handle (the shared folder).
    bool RecvFile(int32_t transferId, const ulvo::plat::Folder& folder, const std::string& name);
    // Ends a received transfer without keeping its file (a name that cannot be used, a Save
    // As cancelled).
    bool DropFile(int32_t transferId);
    std::string GetSenderName(int32_t transferId);
    std::string GetFileNickname(int32_t transferId);

    int32_t id() const { return id_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;  // "\Applications\<name>\"
    int32_t id_ = 0;
    CZRQInterface* owner_;
};

}  // namespace wlumora::share
