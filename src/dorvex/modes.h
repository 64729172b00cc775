// The connection mode as the image's flag bits give it, and the factory defaults of each
// mode.
#pragma once

#include <cstdint>

#include "src/dorvex/image_fields.h"

namespace dorvex {

// DORVEX_PLACEHOLDER_WAN_ADDRESS as a host-order number.
uint32_t placeholderWanAddress();

bool validMode(int mode);

// ModePhone .. ModePppoe, by the first of the mode bits that holds.
uint16_t configModeOf(ImageView image);

// The common defaults, then those of mode (1 to 5). Bits the defaults do not name keep
// their values.
void writeModeDefaults(ImageSpan image, int mode);

}  // namespace dorvex
