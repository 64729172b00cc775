// The firmware image the build generated (FENNICK_FIRMWARE_FILE), carried by the program
// byte for byte.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global fennick_firmware_begin\n"
    ".hidden fennick_firmware_begin\n"
    "fennick_firmware_begin:\n"
    ".incbin \"" FENNICK_FIRMWARE_FILE "\"\n"
    ".global fennick_firmware_end\n"
    ".hidden fennick_firmware_end\n"
    "fennick_firmware_end:\n"
    ".previous\n");

#include "upgrade/firmware_image.h"

extern "C" const uint8_t fennick_firmware_begin[];
extern "C" const uint8_t fennick_firmware_end[];

namespace fennick {

std::span<const uint8_t> carriedFirmware() {
    return {fennick_firmware_begin, static_cast<size_t>(fennick_firmware_end - fennick_firmware_begin)};
}

}  // namespace fennick
