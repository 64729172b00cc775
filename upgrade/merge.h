// The checks of the access point's configuration against the image's, and its merge into
// the image's configuration area: the header check, migration, password slots, option
// pruning, interface repair, the checks, interface preparation and the merge with its
// pruning passes. Nothing is written into the firmware until every step has passed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"

namespace fennick {

struct MergeInput {
    bool resetMode = false;
    double accessPointVersion = 0;  // the version text after the model name, read as a number
    double imageVersion = 0;
    std::string setupPassword;      // what the user typed: the community of an empty slot
    std::string accessPointId;      // six characters: the reset mode's identity
};

enum class MergeResult {
    kMerged,
    kRefused,  // a check failed: the configuration does not suit the image
    kFailed,   // the merge itself failed
};

// Checks config (the access point's, or in the reset mode the image's own default) and
// merges it; on kMerged the first 17,336 bytes of firmware are the merged configuration
// with its checksum. Any other result leaves firmware as it was. config is the working
// copy and changes either way.
MergeResult checkAndMerge(dorvex::Image& config, std::span<uint8_t> firmware, const MergeInput& input);

// The password slots: text slots of 32 bytes, counted slots (a length byte and its bytes).
inline constexpr size_t kTextSlots[] = {86, 118, 150};
inline constexpr size_t kCountedSlots[] = {182, 214};
// The mark of a slot that holds no password.
inline constexpr uint8_t kNoPasswordByte = 0xFE;
inline constexpr size_t kNoPasswordLength = 8;

}  // namespace fennick
