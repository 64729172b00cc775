// The about box's lines: the program's version and what the service library reads of the
// card driver, the card's firmware and the access point in use.
#pragma once

#include <string>

#include "src/kavrel/kavrel.h"
#include "ui/string_table.h"

namespace wlumora {

struct AboutLines {
    std::string program;
    std::string driver;
    std::string firmware;
    std::string accessPoint;
    std::string address;
};

// The lines for GetSystemVersion's result and what it filled: each line is its label and
// value when the result says that part was read, else a single space.
AboutLines aboutLines(int32_t result, const SystemVersionInfo& info, const ulvo::ui::StringTable& strings);

// "%d.%02d".
std::string versionText(int32_t major, int32_t minor);

}  // namespace wlumora
