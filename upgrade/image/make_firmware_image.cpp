// Builds the firmware image that the upgrade utility carries, from this source alone, so
// that every build carries the same bytes:
//   make_firmware_image OUTPUT
// The image is the new firmware's default configuration image (the header and makers'
// texts, the option words of this build, its interfaces and factory network), then the
// firmware's code area: the version text where the utility reads it, then a body of
// reproducible filler that stands for the code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"
#include "upgrade/firmware_image.h"

namespace {

namespace img = dorvex::img;

constexpr char kVersionText[] = "V3.83 Ulvo Station firmware, base boot V2.2";

// What this firmware build offers (byte 74 bits 0-5: the interface count minus one).
// word 74: three interfaces, the Ethernet port (bit 12) and the modem (bit 9);
// word 78: WEP (bit 0) and the record's written mark (bit 2); word 80: the LAN's DHCP
// server (bit 4).
constexpr uint16_t kOptionWord74 = 0x1202, kOptionWord76 = 0, kOptionWord78 = 0x0005, kOptionWord80 = 0x0010,
                   kOptionWord82 = 0, kOptionWord84 = 0;

// Row 0: the Ethernet port, the 802.11 interface with its key slots, the modem.
constexpr uint16_t kTypeEthernet = 1, kType80211 = 12, kTypeModem = 2;
constexpr size_t kKeySlotRows = 29;

uint32_t dotted(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

void putText(std::vector<uint8_t>& image, size_t offset, const char* text) {
    std::memcpy(&image[offset], text, std::strlen(text));
}

std::vector<uint8_t> defaultConfiguration() {
    std::vector<uint8_t> config(dorvex::kImageSize, 0);
    std::span<uint8_t, dorvex::kImageSize> whole(config.data(), dorvex::kImageSize);
    dorvex::putHeaderSignature(whole);
    const uint16_t options[] = {kOptionWord74, kOptionWord76, kOptionWord78, kOptionWord80, kOptionWord82, kOptionWord84};
    for (size_t i = 0; i < 6; ++i) dorvex::putWord(config, img::kOptionWords + 2 * i, options[i]);

    dorvex::putWord(config, img::rowWord(0, img::kIfEthernet), kTypeEthernet);
    dorvex::putWord(config, img::rowWord(0, img::kIfWireless), kType80211);
    dorvex::putWord(config, img::rowWord(0, img::kIfModem), kTypeModem);
    for (size_t slot = 0; slot < 4; ++slot) {
        dorvex::putWord(config, img::rowWord(kKeySlotRows + slot, img::kIfWireless),
                        static_cast<uint16_t>(0x01 + 0x10 * slot));
    }
    // The factory community; the reset mode's upload keeps it.
    putText(config, img::kCommunitySlot, "ravelk");

    // The factory network: local PCs only, 10.0.1.1/24, a pool of 16 addresses for an hour,
    // channel 11 of all eleven.
    dorvex::putWord(config, img::kChannel, 11);
    dorvex::putWord(config, img::kChannelMask, 0x07FF);
    dorvex::putAddress(config, img::kIfAddress, dotted(10, 0, 1, 1));
    dorvex::putAddress(config, img::kIfMask, dotted(255, 255, 255, 0));
    dorvex::putAddress(config, img::kLanAddress, dotted(10, 0, 1, 1));
    dorvex::putAddress(config, img::kLanMask, dotted(255, 255, 255, 0));
    dorvex::putAddress(config, img::kDhcpServerAddress, dotted(10, 0, 1, 1));
    dorvex::putAddress(config, img::kDhcpServerMask, dotted(255, 255, 255, 0));
    dorvex::putAddress(config, img::kPoolFirst, dotted(10, 0, 1, 2));
    dorvex::putAddress(config, img::kPoolLast, dotted(10, 0, 1, 17));
    dorvex::putU32BigEndian(config, img::kLeaseTime, 3600);
    dorvex::putBit(config, img::kModeFlags, img::kBridgedBit, true);
    dorvex::putBit(config, img::kModeFlags, img::kLanServerBit, true);
    dorvex::putBit(config, img::kModeFlags, img::kLocalOnlyBit, true);
    dorvex::storeImageChecksum(whole);
    return config;
}

// The code area's filler: a fixed 32-bit xorshift sequence, so the body has every byte
// value and its sum means something.
void fillBody(std::vector<uint8_t>& firmware, size_t from) {
    uint32_t state = 0x5EED1DEA;
    for (size_t i = from; i < firmware.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        firmware[i] = static_cast<uint8_t>(state >> 24);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> firmware(fennick::kFirmwareSize, 0);
    const std::vector<uint8_t> config = defaultConfiguration();
    std::copy(config.begin(), config.end(), firmware.begin());
    const size_t versionAt = fennick::versionTextOffset(firmware);
    fillBody(firmware, versionAt + fennick::kVersionTextSize);
    std::memcpy(&firmware[versionAt], kVersionText, sizeof kVersionText);  // NUL-padded to 80 bytes

    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(firmware.data(), 1, firmware.size(), out) != firmware.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
