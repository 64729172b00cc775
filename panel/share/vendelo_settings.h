// The shared-folder feature's settings: the file ddsetup.set in the program folder, the
// free-space test, and the rules of the settings dialog (no Qt here; setup_dialog.h shows
// them).
//
// ddsetup.set holds two lines: the parent folder of the shared folder, then three
// characters "1"/"0" for sharing on, confirm before sending, overwrite a file of the same
// name. The shared folder is the parent + "/WirelessVendelo"; by default the parent is the
// root of the program's drive, which on this system is the machine folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/folder.h"

namespace wlumora::share {

constexpr char kSettingsFileName[] = "ddsetup.set";
constexpr char kSharedFolderName[] = "WirelessVendelo";
constexpr char kFolderSeparator = '/';
constexpr int kSettingsFileMode = 0666;  // less the umask, as any file the user makes
constexpr int kSharedFolderMode = 0777;  // less the umask, as any folder the user makes
// The free space the feature needs, in bytes; exactly this much is too little.
constexpr uint64_t kMinimumFreeSpace = 183'500'800;

struct VendeloSettings {
    std::string sharedFolder;
    int32_t sharingEnabled = 1;
    int32_t confirmBeforeSend = 1;
    int32_t overwriteSameName = 1;
};

// Where one panel keeps its settings: the program folder holding ddsetup.set and the
// program's drive (the default parent of the shared folder).
struct VendeloPlace {
    std::filesystem::path programFolder;
    std::string programDrive;

    std::filesystem::path settingsFile() const { return programFolder / kSettingsFileName; }
    // The program folder's handle: beneath the drive's, without following a link, where it
    // lies on the drive (as on the machine); else opened as it stands.
    ulvo::plat::Folder programHandle() const;
    std::string defaultFolder() const { return programDrive + kFolderSeparator + kSharedFolderName; }
};

// The machine's program folder and drive.
VendeloPlace machinePlace();

// Reads ddsetup.set into *settings (characters other than "1"/"0", and a missing line,
// leave that member as it was); without the file, or with anything but a regular file in
// its place, the defaults. A first line that is not the program's drive or a folder in it,
// once made canonical, gives the default folder. Creates the shared folder
// (one level) when sharing is on. Always 1.
int LoadVendeloSettings(const VendeloPlace& place, VendeloSettings* settings);
// 1, or 0 when the file cannot be written.
int SaveVendeloSettings(const VendeloPlace& place, const VendeloSettings& settings);
// The parent folder that line 1 holds for a shared folder.
std::string parentOfSharedFolder(const std::string& sharedFolder);

// True when the volume of folder can be measured and has more than kMinimumFreeSpace free.
bool CheckVendeloDiskSpace(const std::string& folder);

// The shared folder's handle, the folder made first (one level, mode 0777 less the umask)
// when missing. Every folder from the program's drive down to it is reached beneath the
// drive's handle without following a link, so a link or a swap there leads nowhere else.
// Invalid when it lies off the drive or cannot be reached or made.
ulvo::plat::Folder openSharedFolder(const VendeloPlace& place, const std::string& folder);

// The settings dialog's state and rules.
class VendeloSetupForm {
public:
    explicit VendeloSetupForm(VendeloPlace place);

    // Fills the controls from ddsetup.set (or the defaults when it cannot be read).
    void load();

    bool enable = true;
    bool confirm = true;
    bool overwrite = true;  // false: save with a different name
    std::string folder;     // the parent folder

    // The confirm box, both radio buttons, the folder edit and the browse button.
    bool detailsEnabled() const { return enable; }
    // The browser's pick, shown without a trailing separator (the root gives "").
    void folderPicked(const std::string& path);
    // OK: writes ddsetup.set anew; false when it cannot be written (nothing is written).
    bool ok();

private:
    VendeloPlace place_;
};

}  // namespace wlumora::share
