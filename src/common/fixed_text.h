// The texts of fixed-size fields: records, datagrams and caller buffers keep a text in a
// field of a fixed number of bytes, which a full text fills without a NUL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace ulvo {

// The text of a field of room bytes: up to its first NUL, or all of it.
inline std::string_view fieldText(const char* field, size_t room) { return {field, strnlen(field, room)}; }

// Puts text into a field of room bytes with a NUL after it, cut to room - 1 bytes.
inline void putFieldText(char* field, size_t room, std::string_view text) {
    if (room == 0) return;
    const size_t length = std::min(text.size(), room - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace ulvo
