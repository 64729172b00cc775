// The three libraries as the wizards reach them: each export is bound by its plain name at
// its first call, and its library file is opened then (by its SONAME, so the one in the
// program's library folder is found). The members keep the exports' names and types,
// so the wizards' code reads like their calls.
//
// A library or an export that is not there throws std::runtime_error from the call that
// needs it; the program shows the reason and ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "src/dorvex/dorvex.h"
#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "ui/library.h"

namespace ulvo::wizard {

// The libraries' SONAMEs (libkavrel.so.1, ...), from the build: the program's run path finds
// them, in the build folder and installed alike.
struct LibraryFiles {
    std::string kavrel = ULVO_KAVREL_SONAME;
    std::string pellin = ULVO_PELLIN_SONAME;
    std::string dorvex = ULVO_DORVEX_SONAME;
};

class ApLibraries {
public:
    explicit ApLibraries(LibraryFiles files = {});
    ~ApLibraries();
    ApLibraries(const ApLibraries&) = delete;
    ApLibraries& operator=(const ApLibraries&) = delete;

    // ---- Kavrel: the card, the PC's address, the access point's MAC, rights ----
    int32_t GetCurSSID(char* id);
    int16_t SetCardEncryptionKey(char* key);
    int16_t SetCardWepAndEssid(int32_t setKey, char* key, char* networkName);
    int32_t LocalIPAddress(char* address);
    int32_t LocalIPAddressWithNetmask(char* address, char* mask);
    int32_t CheckRegistryAccess();
    int32_t CheckAdapterTVRAK290();
    int32_t GetMacAddress(char* apAddress, char* macText);

    // ---- Pellin: find, re-address and link-test the access point ----
    int32_t PingAccessPointThread(int32_t* error);
    int32_t PingAccessPointStatusWithVersion(char* key, char* addressOut, char* versionOut, int32_t* error);
    int32_t ChangeAccessPointIP(char* key, char* newAddress, char* community, int32_t* error);
    int32_t LinkTestAccessPointThread(int32_t* error);
    int32_t LinkTestAccessPointStatus(int32_t* score, int32_t* error);

    // ---- Dorvex: the configuration ----
    int32_t LoadAccessPointConfigComm(const char* address, const char* community);
    int32_t SaveAccessPointConfigComm(const char* address, const char* community);
    int32_t GetSaveAPConfigStatus();
    uint16_t GetConfigMode(uint16_t* mode);
    uint16_t SetConfigMode(uint16_t* mode);
    uint16_t GetAccessPointConfig(uint16_t* mode, AccessPointConfig* config);
    uint16_t SetAccessPointConfig(uint16_t* mode, AccessPointConfig* config);
    int32_t GetSystemNameAndDescr(const char* address, char* name, char* descr);
    int32_t GetInterfaceDescr(const char* address, int32_t index, char* descr);

private:
    enum Which { kKavrel, kPellin, kDorvex };
    void* bind(Which which, const char* name);
    template <typename F>
    F* bound(Which which, const char* name) {
        return reinterpret_cast<F*>(bind(which, name));
    }

    LibraryFiles files_;
    std::unique_ptr<ui::Library> opened_[3];
    std::map<std::string, void*, std::less<>> exports_;
};

}  // namespace ulvo::wizard
