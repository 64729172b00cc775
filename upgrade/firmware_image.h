// The firmware image the upgrade utility carries: the new firmware's default configuration
// image, then its code, which begins with its version text. The program holds it unchanged
// until the merge writes the configuration area of its working copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"

namespace fennick {

inline constexpr size_t kFirmwareSize = 237824;
inline constexpr int kFirmwareChunks = dorvex::chunkCount(kFirmwareSize);
static_assert(kFirmwareChunks == 930);

// Byte 0 jumps (0xE9, a signed 16-bit displacement at byte 1) over the configuration area;
// the version text lies 6 bytes after the displacement.
inline constexpr size_t kJumpDisplacementAt = 1;
inline constexpr size_t kVersionTextOffsetFromDisplacement = 6;
inline constexpr size_t kVersionTextSize = 80;

// Where the version text starts in a firmware image; kFirmwareSize when it would lie
// outside it.
size_t versionTextOffset(std::span<const uint8_t> firmware);

// The image this program carries, as the build gave it.
std::span<const uint8_t> carriedFirmware();

}  // namespace fennick
