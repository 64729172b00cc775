// The version checks before an upgrade: the access point's versions from its description,
// the image's from its version text, and what the comparison asks of the user.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fennick {

// The model text the description names the access point by.
inline constexpr char kModelText[] = "TVRA-M470";

// A number as the standard text-to-number conversion reads it: leading blanks, an optional
// sign, digits with an optional fraction and exponent; reading stops at the first
// character that does not fit. A text without a number gives 0. Reads only the text.
double readNumber(std::string_view text);

// The number after the last "V" of the description; 0 when it holds none.
double baseVersion(std::string_view description);

// The image's version text (four characters after an optional D, V, d or v), or nothing
// when the text at its place holds no "." and no space (the image is not one this program
// can use).
std::optional<std::string> imageVersionText(std::span<const uint8_t> firmware);

// The access point's version text: the four characters 10 places after the first character
// of the description that is one of the model text's characters (11 when the tenth is
// "V"); cut where the description ends. Nothing when no such character exists.
std::optional<std::string> accessPointVersionText(std::string_view description);

enum class Comparison { kSame, kImageNewer, kAccessPointNewer };
Comparison compareVersions(double accessPoint, double image);

}  // namespace fennick
