/*
 * Locates the version text in a firmware image by following the jump displacement at its start.
 */
#include "upgrade/firmware_image.h"

namespace fennick {

size_t versionTextOffset(std::span<const uint8_t> firmware) {
    if (firmware.size() < kJumpDisplacementAt + 2) return kFirmwareSize;
    const auto displacement = static_cast<int16_t>(dorvex::getWord(firmware, kJumpDisplacementAt));
    // For example, a displacement of 4096 gives offset 4102; a negative sum, a sum at or past the
    // end, or an image under 3 bytes gives kFirmwareSize.
    const long at = static_cast<long>(displacement) + static_cast<long>(kVersionTextOffsetFromDisplacement);
    return at < 0 || static_cast<size_t>(at) >= firmware.size() ? kFirmwareSize : static_cast<size_t>(at);
}

}  // namespace fennick
