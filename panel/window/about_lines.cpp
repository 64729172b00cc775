/*
 * Builds the about box's text lines from GetSystemVersion's result code and the version fields it
 * filled, each line being a string-table label followed by its value or the table's blank text.
 */
#include "panel/window/about_lines.h"

#include <cstdio>
#include <cstring>

#include "panel/window/texts.h"

namespace wlumora {

// Two ints with "%d.%02d" always fit in 32 bytes; major 1, minor 5 gives "1.05".
std::string versionText(int32_t major, int32_t minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", major, minor);
    return text;
}

// The result decides which parts were read: driver for r >= 0, firmware for 0 or 2 and above,
// access point for 0 or 3, address only for 0. For r = 2, driver and firmware show and the rest
// are blank; a negative r leaves only the program line.
AboutLines aboutLines(int32_t r, const SystemVersionInfo& info, const ulvo::ui::StringTable& strings) {
    const std::string blank = strings.text(text::kBlank);
    auto line = [&](bool shown, int label, const std::string& value) {
        return shown ? strings.text(label) + value : blank;
    };
    AboutLines lines;
    lines.program = strings.text(text::kProgramVersion);
    lines.driver = line(r >= 0, text::kDriverVersion, versionText(info.driverMajor, info.driverMinor));
    lines.firmware = line(r == 0 || r >= 2, text::kFirmwareVersion, versionText(info.firmwareMajor, info.firmwareMinor));
    lines.accessPoint = line(r == 0 || r == 3, text::kAccessPointVersion, versionText(info.apMajor, info.apMinor));
    // strnlen keeps the copy within apMacText even when it holds no terminating NUL.
    lines.address = line(r == 0, text::kAccessPointAddress,
                         std::string(info.apMacText, strnlen(info.apMacText, sizeof info.apMacText)));
    return lines;
}

}  // namespace wlumora
