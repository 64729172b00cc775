// The twelve values of the expanded panel's details, as texts of at most 31 characters.
#pragma once

#include <array>
#include <ctime>
#include <string>

#include "panel/core/panel_state.h"
#include "ui/string_table.h"

namespace wlumora {

constexpr size_t kSlotTextMax = 31;

// The rate in units of 100 kbit/s: "11 Mbps", "5.5 Mbps".
std::string rateText(int32_t txRate);
// The time since start as hours (within a day), minutes and seconds.
std::string elapsedText(time_t start, time_t now);
// The Speed/Status row.
std::string speedStatusText(const PanelState& state, const ulvo::ui::StringTable& strings);

std::array<std::string, 12> valueSlots(const PanelState& state, const ulvo::ui::StringTable& strings, time_t now);

}  // namespace wlumora
