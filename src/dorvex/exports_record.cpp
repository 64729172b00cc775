// The mode and record exports: they work on the library's image copy only.
#include <cstring>

#include "src/dorvex/dorvex.h"
#include "src/dorvex/library_state.h"
#include "src/dorvex/modes.h"
#include "src/dorvex/record.h"

using namespace dorvex;

namespace {

// The mode in the caller's variable without CountryPrefixFlag, and the country setting
// the flag selects.
struct ModeArgument {
    int mode;
    int countrySetting;
};

ModeArgument splitMode(uint16_t value) {
    return {value & ~CountryPrefixFlag, (value & CountryPrefixFlag) ? 0 : 1};
}

}  // namespace

DORVEX_API uint16_t GetConfigMode(uint16_t* mode) {
    if (mode == nullptr) return DORVEX_RECORD_REFUSED;
    LibraryState& s = libraryState();
    std::lock_guard<std::mutex> lock(s.lock);
    *mode = configModeOf(s.image);
    return 0;
}

DORVEX_API uint16_t SetConfigMode(uint16_t* mode) {
    if (mode == nullptr) return DORVEX_RECORD_REFUSED;
    const ModeArgument arg = splitMode(*mode);
    // An unknown mode would leave the image in no mode's defaults: refused, nothing changed.
    if (!validMode(arg.mode)) return DORVEX_RECORD_REFUSED;
    LibraryState& s = libraryState();
    std::lock_guard<std::mutex> lock(s.lock);
    s.countrySetting = arg.countrySetting;
    *mode = static_cast<uint16_t>(arg.mode);
    writeModeDefaults(s.image, arg.mode);
    return 0;
}

DORVEX_API uint16_t GetAccessPointConfig(uint16_t* mode, AccessPointConfig* config) {
    if (mode == nullptr || config == nullptr) return DORVEX_RECORD_REFUSED;
    LibraryState& s = libraryState();
    std::lock_guard<std::mutex> lock(s.lock);
    readRecord(s.image, *mode, *config);
    return 0;
}

DORVEX_API uint16_t SetAccessPointConfig(uint16_t* mode, AccessPointConfig* config) {
    if (mode == nullptr || config == nullptr) return DORVEX_RECORD_REFUSED;
    const ModeArgument arg = splitMode(*mode);
    LibraryState& s = libraryState();
    std::lock_guard<std::mutex> lock(s.lock);
    // Written into copies, so that a refused record changes neither the image nor the
    // caller's record.
    Image image = s.image;
    AccessPointConfig record;
    std::memcpy(&record, config, sizeof record);
    if (!writeRecord(image, arg.mode, WriteContext{arg.countrySetting}, record)) return DORVEX_RECORD_REFUSED;
    s.image = image;
    s.countrySetting = arg.countrySetting;
    std::memcpy(config, &record, sizeof record);
    *mode = static_cast<uint16_t>(arg.mode);
    return 0;
}
