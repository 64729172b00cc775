/*
 * Moves values between record fields and the fixed-size image. Texts are cut and copied with a
 * guaranteed NUL, and dotted address texts are parsed and printed in host order through the socket
 * library. Split-column addresses and route entries are written byte by byte.
 */
#include "src/dorvex/image_fields.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace dorvex {

bool isPrintable(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c >= 0x80; }

void trailingCut(char* text, size_t n) {
    // Walks from n-1 down to 0 and passes through NULs as well. For n = 6 and "ab \t" followed by
    // two NULs, the tab and the space become NUL and the walk stops at 'b'.
    for (size_t i = n; i-- > 0;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isPrintable(c) && c != ' ') break;
        text[i] = '\0';
    }
}

size_t fieldLength(const char* text, size_t n) { return strnlen(text, n); }

void textToImage(char* text, size_t n, ImageSpan image, size_t offset) {
    trailingCut(text, n);
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(offset), n, 0);
    // Taking at most n-1 bytes keeps the last image byte NUL, so a 32-character SSID keeps 31
    // characters.
    std::memcpy(&image[offset], text, std::min(fieldLength(text, n), n - 1));
}

void textFromImage(ImageView image, size_t offset, size_t n, char* text) {
    const auto* field = reinterpret_cast<const char*>(&image[offset]);
    const size_t len = std::min(strnlen(field, n), n - 1);
    std::memcpy(text, field, len);
    text[len] = '\0';
}

uint32_t addressFromText(char* text16) {
    constexpr size_t kWidth = 16;
    for (size_t i = 0; i < kWidth; ++i) {
        const auto c = static_cast<unsigned char>(text16[i]);
        if (!isPrintable(c) || c == ' ') {
            text16[i] = '\0';
            break;
        }
    }
    // One byte wider than the field, so a 16-character text without a NUL still reaches inet_addr
    // terminated.
    char parsed[kWidth + 1] = {};
    std::memcpy(parsed, text16, strnlen(text16, kWidth));
    // inet_addr gives INADDR_NONE (255.255.255.255) for a text that does not parse.
    return ntohl(inet_addr(parsed));
}

void addressToText(uint32_t address, char* text16) {
    in_addr a{htonl(address)};
    char out[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, out, sizeof out);
    std::memset(text16, 0, 16);
    // The longest dotted text is 15 characters, so byte 15 of the field stays NUL.
    std::memcpy(text16, out, std::min<size_t>(std::strlen(out), 15));
}

void addressTextToImage(char* text16, ImageSpan image, size_t offset) {
    putAddress(image, offset, addressFromText(text16));
}

void addressTextFromImage(ImageView image, size_t offset, char* text16) {
    addressToText(getAddress(image, offset), text16);
}

uint32_t getSplitAddress(ImageView image, size_t low, size_t high, size_t i) {
    return (uint32_t{image[low + 2 * i]} << 24) | (uint32_t{image[low + 2 * i + 1]} << 16) |
           (uint32_t{image[high + 2 * i]} << 8) | uint32_t{image[high + 2 * i + 1]};
}

void putSplitAddress(ImageSpan image, size_t low, size_t high, size_t i, uint32_t address) {
    image[low + 2 * i] = static_cast<uint8_t>(address >> 24);
    image[low + 2 * i + 1] = static_cast<uint8_t>(address >> 16);
    image[high + 2 * i] = static_cast<uint8_t>(address >> 8);
    image[high + 2 * i + 1] = static_cast<uint8_t>(address);
}

void putRoute(ImageSpan image, size_t i, uint32_t destination, uint32_t mask, uint16_t kind) {
    putSplitAddress(image, img::kRouteDestLow, img::kRouteDestHigh, i, destination);
    putSplitAddress(image, img::kRouteMaskLow, img::kRouteMaskHigh, i, mask);
    putWord(image, img::kRouteKind + 2 * i, kind);
}

}  // namespace dorvex
