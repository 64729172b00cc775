// The emulated Windows machine: one folder that every program and the lab share.
#pragma once

#include "platform/folder.h"
#include "platform/plat_api.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ulvo::plat {

// $ULVO_MACHINE, else $XDG_STATE_HOME/ulvo/machine, else ~/.local/state/ulvo/machine; a
// variable that holds no path (folder.h's checkedPathText) counts as unset. Created (mode
// 0700) on first use.
ULVO_PLAT_API std::filesystem::path machineFolder();

// Where the small settings files of the programs live.
ULVO_PLAT_API std::filesystem::path programFolder();

// The current user's own data, which Windows keeps beside a program or in the user's
// profile: $XDG_DATA_HOME/ulvo, else ~/.local/share/ulvo. Created (mode 0700) on first use.
ULVO_PLAT_API std::filesystem::path userDataFolder();

// The same folders as handles (folder.h): the machine folder and the user's data folder
// are roots, opened once each; the program folder lies beneath the machine folder's handle,
// made and reached without following a link. Invalid when a folder cannot be made or reached.
ULVO_PLAT_API Folder machineFolderHandle();
ULVO_PLAT_API Folder programFolderHandle();
ULVO_PLAT_API Folder userDataFolderHandle();

// The facts a Windows program would learn from the system. Kept in machine.conf of the
// machine folder as key=value lines; missing keys take the defaults below.
struct MachineFacts {
    // Platform ids as GetVersionEx reports them: 0 Win32s, 1 the 9x family, 2 the NT family.
    uint32_t platformId = 2;
    uint32_t major = 5;
    uint32_t minor = 0;
    // System default locale: 1041 Japanese, 1033 English (US). Default: from LANG/LC_ALL.
    uint32_t defaultLocale = 1033;
    // NetBIOS computer name, at most 15 characters. Default: the host name cut to 15.
    std::string computerName;
    // Whether the user may write under HKEY_LOCAL_MACHINE.
    bool localMachineWritable = true;

    bool ntFamily() const { return platformId == 2; }
};

// Reads machine.conf afresh on every call, so tests and the lab can change facts while a
// program runs.
ULVO_PLAT_API MachineFacts machineFacts();
ULVO_PLAT_API void writeMachineFacts(const MachineFacts& facts);

// The named Windows versions: "95", "98", "me", "nt4", "2000", "xp". Sets the platform and
// version of *facts and leaves its other facts alone; false for an unknown name.
ULVO_PLAT_API bool factsForWindows(const std::string& name, MachineFacts* facts);

}  // namespace ulvo::plat
