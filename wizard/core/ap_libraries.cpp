/*
 * Opens three shared libraries on demand and calls their exports through members that keep each
 * export's name and signature. Each member goes through bound, which casts the address from bind
 * to a pointer of the export's declared function type. bind caches every address it finds in
 * exports_, so each name is looked up only once. Each library is opened at the first call that
 * needs it and stays in its opened_ slot.
 */
#include "wizard/core/ap_libraries.h"

namespace ulvo::wizard {

ApLibraries::ApLibraries(LibraryFiles files) : files_(std::move(files)) {}
ApLibraries::~ApLibraries() = default;

// The cache is checked before any library is touched, so a name found earlier returns without
// opening or looking up anything. The cache is keyed by the export's name alone.
void* ApLibraries::bind(Which which, const char* name) {
    // Looking up by string_view builds no std::string, because the map's std::less<> comparator
    // accepts it directly.
    const auto found = exports_.find(std::string_view(name));
    if (found != exports_.end()) return found->second;
    // A reference into the slot, so the open below fills opened_ in place; the three enum values
    // index the array's three slots.
    std::unique_ptr<ui::Library>& library = opened_[which];
    if (!library) {
        // kKavrel takes kavrel and kPellin takes pellin; any other value takes dorvex.
        const std::string& file = which == kKavrel ? files_.kavrel : which == kPellin ? files_.pellin : files_.dorvex;
        // A worker the wizard started (a ping, an upload) may outlive this object.
        library = std::make_unique<ui::Library>(file, ui::Library::Lifetime::kProcess);
    }
    void* address = library->symbol(name);
    // Stored under its own name, so the next call with this name returns at the cache check above.
    exports_.emplace(name, address);
    return address;
}

// Each member calls the export of its own name, typed as the library's header declares it.
#define ULVO_CALL(which, name, ...) return bound<decltype(::name)>(which, #name)(__VA_ARGS__)

// For example, this expands to return bound<decltype(::GetCurSSID)>(kKavrel, "GetCurSSID")(id):
// the global declaration supplies the function type, and the string supplies the export's name.
int32_t ApLibraries::GetCurSSID(char* id) { ULVO_CALL(kKavrel, GetCurSSID, id); }
int16_t ApLibraries::SetCardEncryptionKey(char* key) { ULVO_CALL(kKavrel, SetCardEncryptionKey, key); }
int16_t ApLibraries::SetCardWepAndEssid(int32_t setKey, char* key, char* networkName) {
    ULVO_CALL(kKavrel, SetCardWepAndEssid, setKey, key, networkName);
}
int32_t ApLibraries::LocalIPAddress(char* address) { ULVO_CALL(kKavrel, LocalIPAddress, address); }
int32_t ApLibraries::LocalIPAddressWithNetmask(char* address, char* mask) {
    ULVO_CALL(kKavrel, LocalIPAddressWithNetmask, address, mask);
}
int32_t ApLibraries::CheckRegistryAccess() { ULVO_CALL(kKavrel, CheckRegistryAccess); }
int32_t ApLibraries::CheckAdapterTVRAK290() { ULVO_CALL(kKavrel, CheckAdapterTVRAK290); }
int32_t ApLibraries::GetMacAddress(char* apAddress, char* macText) {
    ULVO_CALL(kKavrel, GetMacAddress, apAddress, macText);
}

// The first call in this group opens the pellin file, and later calls reuse it.
int32_t ApLibraries::PingAccessPointThread(int32_t* error) { ULVO_CALL(kPellin, PingAccessPointThread, error); }
int32_t ApLibraries::PingAccessPointStatusWithVersion(char* key, char* addressOut, char* versionOut,
                                                      int32_t* error) {
    ULVO_CALL(kPellin, PingAccessPointStatusWithVersion, key, addressOut, versionOut, error);
}
int32_t ApLibraries::ChangeAccessPointIP(char* key, char* newAddress, char* community, int32_t* error) {
    ULVO_CALL(kPellin, ChangeAccessPointIP, key, newAddress, community, error);
}
int32_t ApLibraries::LinkTestAccessPointThread(int32_t* error) {
    ULVO_CALL(kPellin, LinkTestAccessPointThread, error);
}
int32_t ApLibraries::LinkTestAccessPointStatus(int32_t* score, int32_t* error) {
    ULVO_CALL(kPellin, LinkTestAccessPointStatus, score, error);
}

// The first call in this group opens the dorvex file.
int32_t ApLibraries::LoadAccessPointConfigComm(const char* address, const char* community) {
    ULVO_CALL(kDorvex, LoadAccessPointConfigComm, address, community);
}
int32_t ApLibraries::SaveAccessPointConfigComm(const char* address, const char* community) {
    ULVO_CALL(kDorvex, SaveAccessPointConfigComm, address, community);
}
int32_t ApLibraries::GetSaveAPConfigStatus() { ULVO_CALL(kDorvex, GetSaveAPConfigStatus); }
uint16_t ApLibraries::GetConfigMode(uint16_t* mode) { ULVO_CALL(kDorvex, GetConfigMode, mode); }
uint16_t ApLibraries::SetConfigMode(uint16_t* mode) { ULVO_CALL(kDorvex, SetConfigMode, mode); }
uint16_t ApLibraries::GetAccessPointConfig(uint16_t* mode, AccessPointConfig* config) {
    ULVO_CALL(kDorvex, GetAccessPointConfig, mode, config);
}
uint16_t ApLibraries::SetAccessPointConfig(uint16_t* mode, AccessPointConfig* config) {
    ULVO_CALL(kDorvex, SetAccessPointConfig, mode, config);
}
int32_t ApLibraries::GetSystemNameAndDescr(const char* address, char* name, char* descr) {
    ULVO_CALL(kDorvex, GetSystemNameAndDescr, address, name, descr);
}
int32_t ApLibraries::GetInterfaceDescr(const char* address, int32_t index, char* descr) {
    ULVO_CALL(kDorvex, GetInterfaceDescr, address, index, descr);
}

#undef ULVO_CALL

}  // namespace ulvo::wizard
