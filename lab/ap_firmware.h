// What an access point does with the firmware it took (lab/ap_firmware.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/world.h"

namespace lab {

// Runs the firmware when it carries a configuration of its own format and a version text:
// the access point takes that configuration and version and leaves its reset mode. Empty
// when it does; else why it keeps running what it ran.
std::string runFirmware(AccessPoint& ap, const std::vector<uint8_t>& firmware);

}  // namespace lab
