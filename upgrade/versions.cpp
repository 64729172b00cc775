/*
 * Reads version numbers and version texts out of an access point's description and a firmware
 * image for the checks before an upgrade. Every fixed-width field is first cut to its limit and
 * then at its first NUL, so nothing past a terminator is read. The numbers come from readNumber,
 * and compareVersions orders two of them.
 */
#include "upgrade/versions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "upgrade/firmware_image.h"

namespace fennick {
namespace {

constexpr size_t kDescriptionLimit = 255;
constexpr size_t kVersionDigits = 4;
constexpr size_t kModelToVersion = 10;

// A fixed-width field as a text: up to its first NUL, at most limit characters.
std::string_view fieldText(std::string_view field, size_t limit) {
    field = field.substr(0, std::min(field.size(), limit));
    // find gives npos when the field holds no NUL, and the min then keeps the whole cut field.
    return field.substr(0, std::min(field.find('\0'), field.size()));
}

}  // namespace

double readNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    // The sign is handled here because from_chars does not accept a leading '+'. For example, "
    // -2.5x" skips the blank, notes the minus, parses 2.5 and stops at x, giving -2.5.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Only digits, a point and an exponent are read: no hexadecimal, infinity or NaN.
    if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value,
                                              std::chars_format::general);
    // A lone "." fails to parse and gives 0.
    if (error != std::errc() || end == text.data() + at) return 0;
    return negative ? -value : value;
}

double baseVersion(std::string_view description) {
    description = fieldText(description, kDescriptionLimit);
    // rfind takes the last V, so "V1 V2.3" gives 2.3.
    const size_t v = description.rfind('V');
    return v == std::string_view::npos ? 0 : readNumber(description.substr(v + 1));
}

std::optional<std::string> imageVersionText(std::span<const uint8_t> firmware) {
    const size_t at = versionTextOffset(firmware);
    if (at >= firmware.size()) return std::nullopt;
    const size_t width = std::min(kVersionTextSize, firmware.size() - at);
    std::string_view text = fieldText(
        std::string_view(reinterpret_cast<const char*>(firmware.data() + at), width), kVersionTextSize - 1);
    // The cut text must hold both a point and a space, or the image gives nothing.
    if (text.find('.') == std::string_view::npos || text.find(' ') == std::string_view::npos) return std::nullopt;
    // Only one leading letter is dropped, so "V1.23 x" gives "1.23".
    if (std::strchr("DVdv", text.front()) != nullptr) text.remove_prefix(1);
    return std::string(text.substr(0, kVersionDigits));
}

std::optional<std::string> accessPointVersionText(std::string_view description) {
    description = fieldText(description, kDescriptionLimit);
    const size_t model = description.find_first_of(kModelText);
    if (model == std::string_view::npos) return std::nullopt;
    size_t at = model + kModelToVersion;
    if (at < description.size() && description[at] == 'V') ++at;
    if (at >= description.size()) return std::string();
    return std::string(description.substr(at, kVersionDigits));
}

Comparison compareVersions(double accessPoint, double image) {
    if (accessPoint == image) return Comparison::kSame;
    return image > accessPoint ? Comparison::kImageNewer : Comparison::kAccessPointNewer;
}

}  // namespace fennick
